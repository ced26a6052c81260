// Internal to the image kit: the decoders behind decode(), and bounded little-endian reads.
#pragma once

#include "codecs.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imagekit::detail {

Result<Image> decode_bmp(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_jpeg(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_png(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_tiff(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_tga(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_pcx(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_heif(std::span<const std::uint8_t> data, const DecodeOptions& options);
Result<Image> decode_webp(std::span<const std::uint8_t> data, const DecodeOptions& options);
// A HEIF picture decoded (in the child process when there is a time limit), block-averaged to
// options.wanted_size there and, with_jpeg, also saved there as a full-size JPEG, so that only
// the small picture and the JPEG cross to this process.
struct HeifDecoded {
    Image picture;
    std::vector<std::uint8_t> jpeg;
};
Result<HeifDecoded> prepare_heif(std::span<const std::uint8_t> data, const DecodeOptions& options, bool with_jpeg);
// The main function of the HEIF helper program (vexlo-heif-decoder).
int serve_heif_decoder(int argc, char** argv);

// The EXIF orientation (1 to 8) of EXIF data (with or without the "Exif\0\0" start of a JPEG
// APP1 segment); nullopt when there is none or the data is malformed.
std::optional<int> exif_orientation(std::span<const std::uint8_t> data);
// Converts a picture described by an embedded ICC profile, or by a PNG gamma, to sRGB in
// place. False (the picture untouched) when the profile cannot be used or nothing is needed.
bool convert_profile_to_srgb(Image& image, std::span<const std::uint8_t> icc);
bool convert_gamma_to_srgb(Image& image, double file_gamma);
// Converts a picture whose colours use other primaries (with the sRGB transfer curve, as a
// HEIF nclx description gives them: Display P3, BT.2020) to sRGB in place.
struct Chromaticities {
    double red_x, red_y, green_x, green_y, blue_x, blue_y, white_x, white_y;
};
bool convert_primaries_to_srgb(Image& image, const Chromaticities& primaries);

inline Error corrupt(const char* format, const std::string& what) {
    return Error{ErrorCode::Corrupt, std::string(format) + ": " + what};
}
inline Error unsupported(const char* format, const std::string& what) {
    return Error{ErrorCode::UnsupportedFormat, std::string(format) + ": " + what};
}

// Refuses sizes the kit will not allocate, before any decoder allocates them.
inline std::optional<Error> check_size(const char* format, std::int64_t width, std::int64_t height,
                                       const DecodeOptions& options) {
    if (width <= 0 || height <= 0) return corrupt(format, "picture size is zero or negative");
    if (width > options.max_pixels || height > options.max_pixels ||
        width * height > options.max_pixels)
        return Error{ErrorCode::TooLarge, std::string(format) + ": picture is too large"};
    return std::nullopt;
}

// Little-endian reads at given offsets; each checks that the bytes exist.
class ByteView {
public:
    explicit ByteView(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t size() const { return data_.size(); }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    std::uint8_t u8(std::size_t offset) const { return data_[offset]; }
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(data_[offset]) |
               static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(data_[offset + 3]) << 24;
    }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t count) const {
        return data_.subspan(offset, count);
    }

private:
    std::span<const std::uint8_t> data_;
};

// Scales a channel of the given bit count to 0..255.
inline std::uint8_t scale_to_8_bits(std::uint32_t value, int bits) {
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// Colour over a white background, for straight (not premultiplied) alpha.
inline std::uint8_t over_white(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace imagekit::detail
