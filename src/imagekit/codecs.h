// Reading and writing picture files.
//
// Decoders: BMP, JPEG, PNG, TIFF, TGA, PCX, HEIF (libheif) and WebP (libwebp). Encoders: JPEG
// and BMP.
// Every decoder works on bytes in memory, checks each length and offset against the data it
// was given, and refuses pictures above DecodeOptions::max_pixels before allocating them.
// Transparency is not kept: PNG and TIFF alpha is flattened onto white; the fourth byte of
// 32-bit BMP, TGA and PCX pixels is ignored.
#pragma once

#include "image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace imagekit {

enum class Format { Bmp, Jpeg, Png, Tiff, Tga, Pcx, Heif, Webp };

// The decoder chosen by a file name's extension, compared without regard to case:
// BMP; JPG, JPEG, JPE, JFIF; PNG; TIF, TIFF; TGA; PCX; HEIC, HEIF; WEBP. Anything else has none.
std::optional<Format> format_from_extension(const std::filesystem::path& path);

struct DecodeOptions {
    std::int64_t max_pixels = kMaxPixels;
    // Turns the picture upright as the camera recorded it (EXIF orientation of JPEG files;
    // HEIF files carry their own transformations, which are always applied).
    bool apply_orientation = true;
    // Converts the colours of an embedded ICC profile (JPEG, PNG, HEIF, WebP) or of a PNG
    // gamma to sRGB.
    bool convert_to_srgb = true;
    // How long a HEIF decode may take, in milliseconds: `time_limit_ms`, plus
    // `time_per_megapixel_ms` for each million pixels of the picture (a large photo takes
    // longer). The HEVC and AV1 decoders have no bound of their own (a crafted file of a few
    // hundred bytes can keep them busy for minutes), so with a limit the picture is decoded
    // in a child process that is ended when the time is up, and the picture fails with
    // "cannot read this picture". A `time_limit_ms` of 0 decodes without a limit: in this
    // process where it links the kit's own HEIF decoding (vexlo_imagekit_heif: the kit's tests,
    // benchmark and fuzz targets), else in the child process (the program, which does not load
    // libheif).
    int time_limit_ms = 5000;
    int time_per_megapixel_ms = 500;
    // A picture that is only wanted smaller. The JPEG and HEIF decoders call it (in this
    // process, once) with the picture's upright size as soon as the file's header is read; it
    // returns the smallest size wanted, and they return a reduced picture whose sides are
    // each at least that size. The other decoders neither call it nor reduce. JPEG: libjpeg's DCT scaling by 1/2, 1/4 or 1/8 (a scaled decode
    // skips most of the inverse DCT and the chroma upsampling). HEIF: the picture is decoded
    // whole in its child process, which sends only its block average (the first step of
    // resample_reduce to the wanted size), so that resample_reduce of the answer to the wanted
    // size gives exactly the pixels it gives from the full picture.
    std::function<Size(int width, int height)> wanted_size = {};
};

// Files larger than this are refused without being read.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

Result<Image> decode(std::span<const std::uint8_t> data, Format format,
                     const DecodeOptions& options = {});

// Reads the file and decodes it with the decoder its extension selects.
Result<Image> load(const std::filesystem::path& path, const DecodeOptions& options = {});
// Reads the file and decodes it as the given format, whatever its name.
Result<Image> load(const std::filesystem::path& path, Format format,
                   const DecodeOptions& options = {});

// The whole content of a file of at most kMaxFileBytes bytes.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);

inline constexpr int kDefaultJpegQuality = 90;

// Baseline JPEG; 24-bit pictures as colour, pictures whose palette is grey as greyscale,
// other paletted pictures as colour.
Result<std::vector<std::uint8_t>> encode_jpeg(const Image& image, int quality = kDefaultJpegQuality);
Status save_jpeg(const Image& image, const std::filesystem::path& path,
                 int quality = kDefaultJpegQuality);

// Uncompressed Windows bitmap (BITMAPINFOHEADER) at the picture's own depth, rows stored
// bottom row first as the format wants; paletted pictures carry their whole palette.
Result<std::vector<std::uint8_t>> encode_bmp(const Image& image);
Status save_bmp(const Image& image, const std::filesystem::path& path);

// Writes bytes to a file, replacing it: written under a temporary name in the
// same folder, flushed and renamed into place, so the previous file stays
// whole until the new one is complete.
Status write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace imagekit
