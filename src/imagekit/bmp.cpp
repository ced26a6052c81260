// Windows bitmap: reads the core (12-byte), info (40-byte) and later (52 to 124-byte)
// headers at 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, run-length (RLE8, RLE4)
// and bit-field encoded, bottom-up and top-down. Writes uncompressed info-header bitmaps.
#include "codec_detail.h"

#include <array>
#include <bit>
#include <cstring>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "BMP";
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// The different header forms reduced to one set of fields, so the pixel readers need not know
// which form the file had.
struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive; see top_down
    bool top_down = false;
    int bits_per_pixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
    std::size_t palette_offset = 0;
    // The core header's palette has 3-byte entries; the later forms use 4.
    std::size_t palette_entry_size = 4;
    // Filled for 16 and 32 bits per pixel only; other depths leave them zero.
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

// One channel of a bit-field pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        // A zero mask keeps shift and bits at 0. countr_zero would give 32 for it, and shifting a
        // 32-bit value by 32 is undefined.
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask);
    }
    // With mask 0x7C00 the shift is 10 and the width 5 bits, so pixel 0x7FFF yields 31, which is
    // then scaled to the 8-bit range.
    std::uint8_t operator()(std::uint32_t pixel) const {
        return scale_to_8_bits((pixel & mask) >> shift, bits);
    }
};

Result<Header> read_header(const ByteView& in) {
    Header h;
    // The four bytes beyond the file header are the next header's size field, read just below.
    if (!in.has(0, kFileHeaderSize + 4) || in.u8(0) != 'B' || in.u8(1) != 'M')
        return corrupt(kName, "not a Windows bitmap");
    const std::uint32_t header_size = in.u32(kFileHeaderSize);
    // The size comes from the file. Once this holds, the fixed offsets read below lie inside the
    // data for either header form.
    if (!in.has(kFileHeaderSize, header_size)) return corrupt(kName, "header is cut short");

    std::uint16_t planes = 0;
    if (header_size == 12) {
        // Offsets count from the start of the file: 18 is the 14-byte file header plus the 4-byte
        // size field. The core form has 16-bit dimensions and neither compression nor colour
        // count, so those keep their defaults.
        h.width = in.u16(18);
        h.height = in.u16(20);
        planes = in.u16(22);
        h.bits_per_pixel = in.u16(24);
        h.palette_entry_size = 3;
    } else if (header_size >= kInfoHeaderSize) {
        h.width = in.i32(18);
        // Held in 64 bits so that negating the lowest 32-bit value, -2147483648, does not
        // overflow.
        const std::int64_t height = in.i32(22);
        h.top_down = height < 0;
        h.height = h.top_down ? -height : height;
        planes = in.u16(26);
        h.bits_per_pixel = in.u16(28);
        h.compression = in.u32(30);
        h.colours_used = in.u32(46);
    } else {
        return unsupported(kName, "unknown header size " + std::to_string(header_size));
    }
    if (planes != 1) return corrupt(kName, "planes must be 1");

    const int bpp = h.bits_per_pixel;
    std::size_t mask_bytes = 0;
    switch (h.compression) {
        case kRgb:
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
                return unsupported(kName, "bits per pixel " + std::to_string(bpp));
            // Without masks in the file, 16-bit pixels have five bits a channel and the top bit is
            // ignored; 32-bit pixels have eight bits a channel and the top byte is ignored.
            if (bpp == 16) h.masks = {0x7C00, 0x03E0, 0x001F};
            if (bpp == 32) h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
            break;
        case kRle8:
        case kRle4:
            if (bpp != (h.compression == kRle8 ? 8 : 4))
                return corrupt(kName, "run-length coding does not match bits per pixel");
            // read_run_length counts its rows from the bottom.
            if (h.top_down) return corrupt(kName, "run-length bitmaps cannot be top-down");
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (bpp != 16 && bpp != 32) return corrupt(kName, "bit fields need 16 or 32 bits");
            // After a 40-byte header the masks follow as separate data, three or four of them.
            // Longer headers hold them within their own size, but at the same file offset, 54, so
            // the one read below serves both.
            if (header_size == kInfoHeaderSize)
                mask_bytes = h.compression == kBitFields ? 12 : 16;
            if (!in.has(kFileHeaderSize + kInfoHeaderSize, 12))
                return corrupt(kName, "bit-field masks are cut short");
            for (std::size_t i = 0; i < 3; ++i) {
                const std::uint32_t mask = in.u32(kFileHeaderSize + kInfoHeaderSize + 4 * i);
                // Shifting out the trailing zeros and adding 1 turns an unbroken run of ones into
                // a power of two: 0x07E0 becomes 0x3F, then 0x40. A mask with a gap fails: 0x0500
                // becomes 5, then 6. Channel depends on this, as it takes the number of set bits
                // as the channel's width.
                if (mask != 0 && !std::has_single_bit((mask >> std::countr_zero(mask)) + 1))
                    return corrupt(kName, "bit-field mask is not contiguous");
                h.masks[i] = mask;
            }
            break;
        default:
            return unsupported(kName, "compression " + std::to_string(h.compression));
    }
    // The palette follows the header directly: at 54 for the 40-byte form and at 26 for the core
    // form.
    h.palette_offset = kFileHeaderSize + header_size + mask_bytes;
    return h;
}

// Called only for depths up to 8 bits, which bounds the capacity at 256 entries.
Status read_palette(const ByteView& in, const Header& h, Image& image) {
    const std::size_t capacity = std::size_t{1} << h.bits_per_pixel;
    // A count of zero stands for the full palette, 16 entries at 4 bits. A larger count than the
    // depth can address is cut down, so 300 at 8 bits becomes 256.
    std::size_t count = h.colours_used == 0 ? capacity : h.colours_used;
    if (count > capacity) count = capacity;
    if (!in.has(h.palette_offset, count * h.palette_entry_size))
        return corrupt(kName, "palette is cut short");
    std::vector<PaletteEntry> palette(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = h.palette_offset + i * h.palette_entry_size;
        // Entries are stored blue, green, red; the fourth byte is set to zero where the file has
        // none.
        palette[i] = {in.u8(at), in.u8(at + 1), in.u8(at + 2),
                      h.palette_entry_size == 4 ? in.u8(at + 3) : std::uint8_t{0}};
    }
    return image.set_palette(std::move(palette));
}

Status read_uncompressed(const ByteView& in, std::size_t offset, const Header& h, Image& image) {
    const auto width = static_cast<int>(h.width);
    const auto height = static_cast<int>(h.height);
    const std::size_t source_stride = row_stride(h.width, h.bits_per_pixel);
    // The bytes of a row that carry pixels, without its padding. Three pixels at 24 bits take 9
    // bytes, while the stride is 12.
    const std::size_t last_row = (static_cast<std::size_t>(h.width) * h.bits_per_pixel + 7) / 8;
    // The final row may lack its padding, so only its pixel bytes are required: two rows of the
    // size above need 12 + 9 = 21 bytes. The height must be at least 1 here, or the unsigned
    // subtraction wraps around.
    if (!in.has(offset, source_stride * (static_cast<std::size_t>(height) - 1) + last_row))
        return corrupt(kName, "pixel data is cut short");

    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the lowest row first: with height 5, file row 0 goes to image row
        // 4.
        const int target_row = h.top_down ? y : height - 1 - y;
        const std::size_t source = offset + static_cast<std::size_t>(y) * source_stride;
        std::uint8_t* out = image.row(target_row);
        switch (h.bits_per_pixel) {
            case 1:
            case 4:
            case 8:
            // These depths have the same row layout in the image as in the file, so the pixel
            // bytes are copied without conversion.
            case 24: std::memcpy(out, in.bytes(source, last_row).data(), last_row); break;
            case 16:
                for (int x = 0; x < width; ++x, out += 3) {
                    // 16-bit and 32-bit pixels are both expanded to three bytes in blue, green,
                    // red order, matching the 24-bit image that decode_bmp creates for them.
                    const std::uint32_t pixel = in.u16(source + 2 * static_cast<std::size_t>(x));
                    out[0] = blue(pixel), out[1] = green(pixel), out[2] = red(pixel);
                }
                break;
            case 32:
                for (int x = 0; x < width; ++x, out += 3) {
                    const std::uint32_t pixel = in.u32(source + 4 * static_cast<std::size_t>(x));
                    out[0] = blue(pixel), out[1] = green(pixel), out[2] = red(pixel);
                }
                break;
        }
    }
    return {};
}

// Does no bounds check; the caller must pass a position inside the picture. At 4 bits two pixels
// share a byte, the even x in the high half, and the neighbour's half is preserved: x = 5 changes
// the low half of byte 2.
void put_index(Image& image, int x, int y, std::uint8_t index) {
    std::uint8_t* row = image.row(y);
    if (image.bits_per_pixel() == 8) {
        row[x] = index;
    } else if (x & 1) {
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
    } else {
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
    }
}

// Run-length coded pixels. Pixels the data never reaches keep index 0; runs beyond the
// right edge are clipped.
Status read_run_length(const ByteView& in, std::size_t offset, const Header& h, Image& image) {
    const bool four_bits = h.compression == kRle4;
    const auto width = static_cast<std::int64_t>(h.width);
    const auto height = static_cast<std::int64_t>(h.height);
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    std::size_t at = offset;
    auto put = [&](std::uint8_t index) {
        if (x < width && y < height)
            put_index(image, static_cast<int>(x), static_cast<int>(height - 1 - y), index);
        // The position moves on even when the pixel was clipped, so a literal block that crosses
        // the right edge does not wrap into the next row.
        ++x;
    };
    // Each pass consumes at least two bytes or fails, so damaged data cannot keep the loop going.
    // Reaching the top row's end of line finishes the picture even without an end-of-bitmap code.
    while (y < height) {
        if (!in.has(at, 2)) return corrupt(kName, "run-length data is cut short");
        const std::uint8_t count = in.u8(at), value = in.u8(at + 1);
        at += 2;
        if (count > 0) {
            // At 4 bits the value holds two indices used in turn, high half first: count 5 with
            // value 0x12 draws 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count && x < width; ++i)
                put(four_bits ? static_cast<std::uint8_t>(i & 1 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
            // A row changes only through this code or a move; a run that fills the row stays on
            // it.
            case 0: x = 0, ++y; break;     // end of line
            case 1: return {};             // end of bitmap
            case 2:                        // move right and up
                if (!in.has(at, 2)) return corrupt(kName, "run-length data is cut short");
                // The move may leave the picture. Too far right, `put` drops the pixels until the
                // next end of line; too far up, the loop ends.
                x += in.u8(at), y += in.u8(at + 1);
                at += 2;
                break;
            default: {                     // literal pixels, padded to a 2-byte boundary
                // Values from 3 up give the number of pixels, not bytes. Five 4-bit pixels take (5
                // + 1) / 2 = 3 bytes, and the step after the loop adds one for padding, so 4 are
                // consumed.
                const std::size_t bytes = four_bits ? (value + 1u) / 2 : value;
                if (!in.has(at, bytes)) return corrupt(kName, "run-length data is cut short");
                for (unsigned i = 0; i < value; ++i) {
                    const std::uint8_t b = in.u8(at + (four_bits ? i / 2 : i));
                    put(four_bits ? static_cast<std::uint8_t>(i & 1 ? b & 0x0F : b >> 4) : b);
                }
                at += bytes + (bytes & 1);
            }
        }
    }
    return {};
}

}  // namespace

Result<Image> decode_bmp(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    const ByteView in(data);
    auto header = read_header(in);
    if (!header) return header.error();
    const Header& h = *header;
    // Must come before the image is created: the dimensions are still raw 64-bit values from the
    // file, and the casts to int below rely on this check.
    if (auto error = check_size(kName, h.width, h.height, options); error) return *error;

    // Indexed depths are kept; 16, 24 and 32 bits all become a 24-bit image.
    const int depth = h.bits_per_pixel <= 8 ? h.bits_per_pixel : 24;
    auto image = Image::create(static_cast<int>(h.width), static_cast<int>(h.height), depth,
                               options.max_pixels);
    if (!image) return image.error();
    if (depth <= 8) {
        if (Status s = read_palette(in, h, *image); !s) return s.error();
    }

    // The file header states where the pixels start. That offset is used rather than the palette's
    // end, so a gap between the two does no harm.
    const std::size_t offset = in.u32(10);
    if (!in.has(offset, 1)) return corrupt(kName, "pixel data offset lies beyond the file");
    const Status s = h.compression == kRle8 || h.compression == kRle4
                         ? read_run_length(in, offset, h, *image)
                         : read_uncompressed(in, offset, h, *image);
    if (!s) return s.error();
    return image;
}

}  // namespace imagekit::detail

namespace imagekit {

Result<std::vector<std::uint8_t>> encode_bmp(const Image& image) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture to save"};
    const std::size_t palette_bytes = 4 * image.palette().size();
    // An 8-bit picture with 256 palette entries has its pixels at 14 + 40 + 1024 = 1078.
    const std::size_t pixel_offset = 14 + 40 + palette_bytes;
    const std::size_t pixel_bytes = image.stride() * static_cast<std::size_t>(image.height());
    const std::size_t total = pixel_offset + pixel_bytes;
    // The file stores its size in 32 bits. The pixel size and offset are parts of the total, so
    // this one check covers them too.
    if (total > 0xFFFFFFFFu) return Error{ErrorCode::TooLarge, "picture is too large for BMP"};

    std::vector<std::uint8_t> out(total, 0);
    std::size_t at = 0;
    // Writes the low byte first whatever the machine's own byte order: 0x1234 becomes 34 12. Both
    // helpers advance `at`, so the calls below must stay in the order of the header's fields.
    auto put16 = [&](std::uint32_t v) {
        out[at++] = static_cast<std::uint8_t>(v);
        out[at++] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out[at++] = 'B';
    out[at++] = 'M';
    put32(static_cast<std::uint32_t>(total));
    put32(0);
    put32(static_cast<std::uint32_t>(pixel_offset));
    put32(40);
    put32(static_cast<std::uint32_t>(image.width()));
    // A positive height declares the rows bottom-up, which the row loop at the end must match.
    put32(static_cast<std::uint32_t>(image.height()));
    put16(1);  // planes
    put16(static_cast<std::uint32_t>(image.bits_per_pixel()));
    put32(0);  // uncompressed
    put32(static_cast<std::uint32_t>(pixel_bytes));
    put32(2835);  // 72 dots per inch
    put32(2835);
    // The actual entry count lets a reader find a palette shorter than the depth allows;
    // read_palette would take zero as a full one.
    put32(static_cast<std::uint32_t>(image.palette().size()));
    put32(0);
    for (const PaletteEntry& e : image.palette()) {
        out[at++] = e.blue;
        out[at++] = e.green;
        out[at++] = e.red;
        out[at++] = e.reserved;
    }
    // Rows go out from the last to the first, each with its whole stride. This needs the image's
    // stride to equal the format's, rows padded to a multiple of four bytes.
    for (int y = image.height() - 1; y >= 0; --y, at += image.stride())
        std::memcpy(out.data() + at, image.row(y), image.stride());
    return out;
}

}  // namespace imagekit
