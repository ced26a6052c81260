// Pictures and picture files made by the tests themselves: generated pictures, and writers
// for the file layouts the image kit reads but does not write (built on libpng and libtiff,
// or byte by byte for BMP, TGA and PCX).
#pragma once

#include "image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace samples {

using imagekit::Image;
using imagekit::PaletteEntry;
using Bytes = std::vector<std::uint8_t>;

// A 24-bit picture whose every pixel differs from its neighbours.
Image photo(int width, int height);
// A smooth 24-bit picture (gradients), as lossy coding likes it.
Image smooth_photo(int width, int height);
// A paletted picture at 1, 4 or 8 bits with 2^bits distinct colours, every index used.
Image paletted(int width, int height, int bits);
// A 24-bit picture of grey levels.
Image grey(int width, int height);
// A 24-bit picture of one colour.
Image filled(int width, int height, PaletteEntry colour);

PaletteEntry rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Same size and the same colour at every pixel (whatever the depths).
::testing::AssertionResult same_colours(const Image& expected, const Image& actual);
// Same size and no channel further apart than the tolerance.
::testing::AssertionResult close_colours(const Image& expected, const Image& actual, int tolerance);
// Mean of |difference| over all channels of all pixels; pictures of the same size.
double mean_difference(const Image& a, const Image& b);

struct PngLayout {
    int colour_type;          // PNG_COLOR_TYPE_...
    int bit_depth;            // 1 to 16
    bool interlaced = false;
    std::vector<std::uint8_t> alpha = {};  // per pixel (RGBA, grey+alpha) or per palette entry (tRNS)
};
// Grey layouts take the red channel; palette layouts need a paletted picture.
Bytes png_file(const Image& picture, const PngLayout& layout);

struct TiffLayout {
    int photometric;          // PHOTOMETRIC_RGB, _MINISBLACK or _PALETTE
    int bits = 8;             // per sample
    int compression = 1;      // COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE, ...
    bool separate_planes = false;
    bool tiled = false;
    std::vector<std::uint8_t> alpha = {};  // per pixel, unassociated; RGB only
};
Bytes tiff_file(const Image& picture, const TiffLayout& layout);

struct TgaLayout {
    int kind;                 // 1 colour-mapped, 2 true-colour, 3 grey
    int bits = 24;            // pixel bits for true colour (16, 24, 32)
    bool run_length = false;
    bool top_down = false;
    bool right_to_left = false;
};
Bytes tga_file(const Image& picture, const TgaLayout& layout);

struct PcxLayout {
    int bits;                 // per plane: 1, 4 or 8
    int planes;               // 1, 3 or 4
    bool end_palette = true;  // 8-bit single plane only
};
// 24-bit layouts take a 24-bit picture; the others a paletted picture of matching depth.
Bytes pcx_file(const Image& picture, const PcxLayout& layout);

struct BmpLayout {
    int header_size = 40;     // 12, 40 or 124
    int bits = 24;            // 1, 4, 8 (paletted picture), 16, 24, 32
    int compression = 0;      // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool top_down = false;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bit fields
};
Bytes bmp_file(const Image& picture, const BmpLayout& layout);

// A JPEG whose pixels are stored as CMYK (Adobe's inverted convention), from a 24-bit picture.
Bytes cmyk_jpeg_file(const Image& picture);
// A WebP file of a 24-bit picture (lossless keeps the pixels exactly).
Bytes webp_file(const Image& picture, bool lossless);
// A HEIF file (HEVC) of a 24-bit picture; empty when libheif has no HEVC encoder here.
Bytes heif_file(const Image& picture);
// The same with an nclx colour description of Display P3 primaries and the sRGB transfer.
Bytes heif_file_display_p3(const Image& picture);
// A JPEG with an EXIF segment holding this orientation (little- or big-endian).
Bytes jpeg_with_orientation(const Image& picture, int orientation, bool big_endian);

// A file that is removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& name);
    ~TempFile();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace samples
