// Truevision TGA: colour-mapped (8-bit indices), true-colour (15, 16, 24, 32 bits) and grey
// (8 bits) pictures, uncompressed or run-length coded, in any of the four origins.
#include "codec_detail.h"

#include <algorithm>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "TGA";
constexpr std::size_t kHeaderSize = 18;

enum ImageType : std::uint8_t {
    kColourMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    kRunLength = 8,  // added to the three above
};

// Reads one map entry or pixel without a range test of its own, so callers test the range first.
// In the 16-bit form blue is in the low five bits, then green, then red: 0x7C00 has red 31 and no
// green or blue. The top bit is ignored.
PaletteEntry colour_of(const ByteView& in, std::size_t at, int bits) {
    if (bits == 15 || bits == 16) {
        const std::uint16_t v = in.u16(at);
        return {scale_to_8_bits(v & 0x1F, 5), scale_to_8_bits((v >> 5) & 0x1F, 5),
                scale_to_8_bits((v >> 10) & 0x1F, 5), 0};
    }
    return {in.u8(at), in.u8(at + 1), in.u8(at + 2), 0};  // 24 or 32 bits: alpha ignored
}

}  // namespace

Result<Image> decode_tga(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    const ByteView in(data);
    if (!in.has(0, kHeaderSize)) return corrupt(kName, "header is cut short");
    const std::uint8_t id_length = in.u8(0);
    const std::uint8_t map_type = in.u8(1);
    const std::uint8_t image_type = in.u8(2);
    const std::uint16_t map_first = in.u16(3);
    const std::uint16_t map_length = in.u16(5);
    const std::uint8_t map_bits = in.u8(7);
    const std::uint16_t width = in.u16(12);
    const std::uint16_t height = in.u16(14);
    const std::uint8_t pixel_bits = in.u8(16);
    const std::uint8_t descriptor = in.u8(17);

    // Type 10 is 8 + 2, run-length coded true colour: the flag is split off and kind keeps 2.
    const bool run_length = image_type & kRunLength;
    const std::uint8_t kind = image_type & ~kRunLength;
    if (image_type > 11 || kind < kColourMapped || kind > kGrey)
        return unsupported(kName, "picture type " + std::to_string(image_type));
    if (map_type > 1) return corrupt(kName, "unknown colour map type");
    if (kind == kColourMapped && (map_type != 1 || pixel_bits != 8))
        return unsupported(kName, "colour-mapped pictures need a map and 8-bit indices");
    if (kind == kTrueColour && pixel_bits != 15 && pixel_bits != 16 && pixel_bits != 24 &&
        pixel_bits != 32)
        return unsupported(kName, "true-colour depth " + std::to_string(pixel_bits));
    if (kind == kGrey && pixel_bits != 8)
        return unsupported(kName, "grey depth " + std::to_string(pixel_bits));
    if (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32)
        return corrupt(kName, "colour map entry size " + std::to_string(map_bits));
    if (auto error = check_size(kName, width, height, options); error) return *error;

    // Zero without a map, so a stray map_length then moves nothing. A map in front of true-colour
    // or grey pixels is still measured, because the pixels start after it.
    const std::size_t map_entry_bytes = map_type == 1 ? (map_bits + 7u) / 8 : 0;
    const std::size_t map_offset = kHeaderSize + id_length;
    const std::size_t pixel_offset = map_offset + map_length * map_entry_bytes;
    if (!in.has(map_offset, map_length * map_entry_bytes))
        return corrupt(kName, "colour map is cut short");

    const int depth = kind == kTrueColour ? 24 : 8;
    auto result = Image::create(width, height, depth, options.max_pixels);
    if (!result) return result;
    Image& image = *result;
    if (kind == kGrey) (void)image.set_palette(grey_palette());
    if (kind == kColourMapped) {
        // An index selects entry (index - first); indices outside the map read as black.
        std::vector<PaletteEntry> palette(256);
        // With map_first 16 and map_length 4, entries 16 to 19 are filled from the first four in
        // the file. The limit of 256 drops entries an 8-bit index cannot reach.
        for (unsigned index = map_first; index < 256u && index - map_first < map_length; ++index)
            palette[index] = colour_of(in, map_offset + (index - map_first) * map_entry_bytes, map_bits);
        (void)image.set_palette(std::move(palette));
    }

    // Pixels arrive in file order; the descriptor says where the first one lies.
    const bool top_down = descriptor & 0x20;
    const bool right_to_left = descriptor & 0x10;
    const std::size_t pixel_bytes = (pixel_bits + 7u) / 8;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::size_t at = pixel_offset;
    std::size_t done = 0;
    // Places the pixel whose bytes start at from, using done as its number in file order; the
    // caller has already tested that the bytes exist. In a picture 4 wide and 3 high stored
    // bottom-up, number 0 lands on y = 2, and number 5, in file row 1, column 1, lands on y = 1.
    auto store = [&](std::size_t from) {
        const std::size_t file_row = done / width, file_column = done % width;
        const int y = static_cast<int>(top_down ? file_row : height - 1 - file_row);
        const int x = static_cast<int>(right_to_left ? width - 1 - file_column : file_column);
        if (depth == 8) {
            image.row(y)[x] = in.u8(from);
        } else {
            const PaletteEntry c = colour_of(in, from, pixel_bits);
            std::uint8_t* out = image.row(y) + 3 * static_cast<std::size_t>(x);
            out[0] = c.blue, out[1] = c.green, out[2] = c.red;
        }
        ++done;
    };

    if (!run_length) {
        // One test covers all the pixels, so the loop needs none.
        if (!in.has(at, count * pixel_bytes)) return corrupt(kName, "pixel data is cut short");
        for (; done < count; at += pixel_bytes) store(at);
        return result;
    }
    // done counts over the whole picture, so a packet may run across the end of a row.
    while (done < count) {
        if (!in.has(at, 1)) return corrupt(kName, "run-length data is cut short");
        const std::uint8_t packet = in.u8(at++);
        // The low seven bits hold the length less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 pixels. The cap stops a last packet that is too long from storing beyond
        // the picture.
        const std::size_t n = std::min<std::size_t>((packet & 0x7F) + 1u, count - done);
        const bool repeat = packet & 0x80;
        // A repeat packet carries a single pixel; a raw one at 24 bits with n = 4 needs 12 bytes.
        if (!in.has(at, (repeat ? 1 : n) * pixel_bytes))
            return corrupt(kName, "run-length data is cut short");
        for (std::size_t i = 0; i < n; ++i) store(repeat ? at : at + i * pixel_bytes);
        at += (repeat ? 1 : n) * pixel_bytes;
    }
    return result;
}

}  // namespace imagekit::detail
