// The orientation tag of EXIF data (a TIFF structure), read with bounded reads.
#include "codec_detail.h"

#include <cstring>

namespace imagekit::detail {

std::optional<int> exif_orientation(std::span<const std::uint8_t> data) {
    // A JPEG APP1 segment starts with "Exif\0\0"; the TIFF structure follows.
    if (data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) data = data.subspan(6);
    if (data.size() < 8) return std::nullopt;
    bool big_endian = false;
    if (data[0] == 'I' && data[1] == 'I') big_endian = false;
    else if (data[0] == 'M' && data[1] == 'M') big_endian = true;
    else return std::nullopt;
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return big_endian ? (data[at] << 8 | data[at + 1]) : (data[at] | data[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return big_endian ? (std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                             std::uint32_t{data[at + 2]} << 8 | data[at + 3])
                          : (std::uint32_t{data[at + 3]} << 24 | std::uint32_t{data[at + 2]} << 16 |
                             std::uint32_t{data[at + 1]} << 8 | data[at]);
    };
    if (u16(2) != 42) return std::nullopt;
    const std::uint32_t ifd = u32(4);
    if (ifd > data.size() || data.size() - ifd < 2) return std::nullopt;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (at > data.size() || data.size() - at < 12) return std::nullopt;
        if (u16(at) != 0x0112) continue;
        // SHORT, one value, kept in the first two bytes of the value field.
        if (u16(at + 2) != 3 || u32(at + 4) != 1) return std::nullopt;
        const int value = static_cast<int>(u16(at + 8));
        if (value < 1 || value > 8) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace imagekit::detail
