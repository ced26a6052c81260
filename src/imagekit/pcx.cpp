// ZSoft PCX: 1 bit in 1 to 4 planes (monochrome, up to 16 colours), 4 bits in 1 plane,
// 8 bits in 1 plane (256-colour palette at the end of the file, grey without it) and
// 8 bits in 3 or 4 planes (red, green, blue and an ignored fourth plane).
#include "codec_detail.h"

#include <algorithm>
#include <cstring>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "PCX";
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769;  // a 0x0C marker and 256 red, green, blue triples

// Unpacks the run-length stream one scan line (all planes) at a time. A run may continue
// into the next line.
class Unpacker {
public:
    // Keeps a reference to the view, so the view must outlive the unpacker. With compressed false,
    // next_line takes each byte as a run of one, which lets both encodings share one loop.
    Unpacker(const ByteView& in, bool compressed) : in_(in), compressed_(compressed) {}

    // Fills the whole of line, or returns false when the data ends first. at_, run_ and value_
    // carry over between calls, so lines have to be asked for in file order: a run of 10 that
    // meets 4 free bytes writes 4 and leaves 6 for the next call.
    bool next_line(std::vector<std::uint8_t>& line) {
        for (std::size_t filled = 0; filled < line.size();) {
            if (run_ == 0) {
                if (!in_.has(at_, 1)) return false;
                const std::uint8_t b = in_.u8(at_++);
                // Two set top bits mark a count byte: 0xC5 0x20 gives five bytes of 0x20. A zero
                // count (0xC0) uses up its value byte and writes nothing, and the loop reads on.
                if (compressed_ && (b & 0xC0) == 0xC0) {
                    if (!in_.has(at_, 1)) return false;
                    run_ = b & 0x3Fu;
                    value_ = in_.u8(at_++);
                } else {
                    run_ = 1;
                    value_ = b;
                }
            }
            const std::size_t n = std::min<std::size_t>(run_, line.size() - filled);
            std::memset(line.data() + filled, value_, n);
            filled += n;
            run_ -= n;
        }
        return true;
    }

private:
    const ByteView& in_;
    bool compressed_;
    std::size_t at_ = kHeaderSize;
    std::size_t run_ = 0;
    std::uint8_t value_ = 0;
};

}  // namespace

Result<Image> decode_pcx(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    const ByteView in(data);
    if (!in.has(0, kHeaderSize) || in.u8(0) != 0x0A) return corrupt(kName, "not a PCX file");
    const std::uint8_t version = in.u8(1);
    const std::uint8_t encoding = in.u8(2);
    const int bits = in.u8(3);
    // The corners are inclusive, so 0 and 639 give 640 pixels. Signed arithmetic leaves reversed
    // corners zero or negative instead of wrapping to a huge size.
    const std::int64_t width = std::int64_t{in.u16(8)} - in.u16(4) + 1;
    const std::int64_t height = std::int64_t{in.u16(10)} - in.u16(6) + 1;
    const int planes = in.u8(65);
    const std::size_t bytes_per_line = in.u16(66);

    if (encoding > 1) return corrupt(kName, "unknown encoding");
    int depth = 0;
    if (bits == 1 && planes == 1) depth = 1;
    else if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 4 && planes == 1)) depth = 4;
    else if (bits == 8 && planes == 1) depth = 8;
    else if (bits == 8 && (planes == 3 || planes == 4)) depth = 24;
    else
        return unsupported(kName, std::to_string(bits) + " bits in " + std::to_string(planes) + " planes");
    if (auto error = check_size(kName, width, height, options); error) return *error;
    // Bytes that hold pixels in one plane, rounded up: 10 pixels of 1 bit need 2. Lines in the
    // file may be longer; the padding is unpacked with them but not used.
    const std::size_t plane_bytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    if (bytes_per_line < plane_bytes) return corrupt(kName, "lines are shorter than the picture");

    auto result = Image::create(static_cast<int>(width), static_cast<int>(height), depth,
                                options.max_pixels);
    if (!result) return result;
    Image& image = *result;

    std::vector<PaletteEntry> palette;
    if (depth == 1) {
        palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (depth == 4) {
        // File triples are red, green, blue while PaletteEntry starts with blue, hence the
        // reversed offsets. All 48 bytes lie inside the header checked above.
        for (std::size_t i = 0; i < 16; ++i)
            palette.push_back({in.u8(16 + 3 * i + 2), in.u8(16 + 3 * i + 1), in.u8(16 + 3 * i), 0});
    } else if (depth == 8) {
        // This wraps for data shorter than the palette, but the size test in the condition comes
        // before end is used to read.
        const std::size_t end = in.size() - kEndPaletteSize;
        if (version >= 5 && in.size() >= kHeaderSize + kEndPaletteSize && in.u8(end) == 0x0C) {
            for (std::size_t i = 0; i < 256; ++i)
                palette.push_back({in.u8(end + 3 * i + 3), in.u8(end + 3 * i + 2), in.u8(end + 3 * i + 1), 0});
        } else {
            palette = grey_palette();
        }
    }
    if (depth <= 8) (void)image.set_palette(std::move(palette));

    std::vector<std::uint8_t> line(bytes_per_line * static_cast<std::size_t>(planes));
    Unpacker unpacker(in, encoding == 1);
    for (int y = 0; y < image.height(); ++y) {
        if (!unpacker.next_line(line)) return corrupt(kName, "pixel data is cut short");
        std::uint8_t* out = image.row(y);
        if (depth == 24) {
            const std::uint8_t* r = line.data();
            const std::uint8_t* g = r + bytes_per_line;
            const std::uint8_t* b = g + bytes_per_line;
            for (int x = 0; x < image.width(); ++x, out += 3)
                out[0] = b[x], out[1] = g[x], out[2] = r[x];
        } else if (planes == 1) {
            std::memcpy(out, line.data(), plane_bytes);
        } else {  // one bit in each plane makes the index, plane 0 the lowest bit
            // Pixel 10 sits in byte 1, bit 5 of each plane; if it is set in planes 0 and 2 only,
            // the index is 5.
            for (int x = 0; x < image.width(); ++x) {
                unsigned index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((line[p * bytes_per_line + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                // Two pixels share a byte, the even one in the high half, so the other half is
                // kept.
                out[x >> 1] = static_cast<std::uint8_t>(
                    x & 1 ? (out[x >> 1] & 0xF0) | index : (out[x >> 1] & 0x0F) | index << 4);
            }
        }
    }
    return result;
}

}  // namespace imagekit::detail
