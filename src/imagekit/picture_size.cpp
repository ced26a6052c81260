#include "picture_size.h"

#include <fstream>
#include <vector>

#include "codec_detail.h"

namespace imagekit {

namespace {
// Where a phone's EXIF block (at most 64 KiB), colour profile and thumbnails end
// and the frame header begins, with room to spare.
constexpr std::size_t kHeaderBytes = 1 << 20;

bool is_frame_header(std::uint8_t marker) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int be16(std::span<const std::uint8_t> d, std::size_t at) { return (d[at] << 8) | d[at + 1]; }
}  // namespace

std::optional<PictureSize> jpeg_header_size(std::span<const std::uint8_t> data) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    std::optional<int> orientation;  // the first EXIF block that gives one counts, as for decode()
    std::size_t at = 2;
    while (at + 4 <= data.size()) {
        if (data[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or the scan before any frame
        const std::size_t length = static_cast<std::size_t>(be16(data, at + 2));
        if (length < 2 || at + 2 + length > data.size()) return std::nullopt;
        const auto segment = data.subspan(at + 4, length - 2);
        if (marker == 0xE1) {
            if (!orientation) orientation = detail::exif_orientation(segment);
        } else if (is_frame_header(marker)) {
            if (segment.size() < 6) return std::nullopt;
            const int height = be16(segment, 1);
            const int width = be16(segment, 3);
            if (width == 0 || height == 0) return std::nullopt;
            // Orientations 5 to 8 turn the picture by a quarter.
            if (orientation && *orientation >= 5 && *orientation <= 8) return PictureSize{height, width};
            return PictureSize{width, height};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PictureSize> read_jpeg_header_size(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> head(kHeaderBytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return jpeg_header_size(head);
}

}  // namespace imagekit
