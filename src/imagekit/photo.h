// A chosen photo made ready to be stored: the full-size JPEG that is kept and a picture for the
// handheld bitmap and the thumbnail, decoded no larger than they need.
#pragma once

#include "codecs.h"
#include "image.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace imagekit {

struct Photo {
    Size size;                       // the upright photo's full size
    Image picture;                   // upright, in sRGB; each side at least that of
                                     // handheld_bitmap_size(size), the full picture when the
                                     // format cannot decode smaller at little cost
    std::vector<std::uint8_t> jpeg;  // the full-size, upright JPEG to keep
    bool jpeg_as_written = false;    // jpeg holds the file's own compressed picture (untouched,
                                     // or turned in the DCT domain)
};

// JPEG files keep their compressed picture (keep_jpeg); other formats are decoded and saved
// at kDefaultJpegQuality, as encode_jpeg does.
Result<Photo> prepare_photo(std::vector<std::uint8_t> file, Format format, const DecodeOptions& options = {});
// The file read and prepared by its extension's format.
Result<Photo> load_photo(const std::filesystem::path& path, const DecodeOptions& options = {});

// Quality of a JPEG that has to be encoded again because it cannot be turned losslessly.
inline constexpr int kTurnedJpegQuality = 95;

// The JPEG a phone wrote, as it is kept: the same compressed picture (quantisation and Huffman
// tables, frame, scans) without being decoded and encoded again, keeping its JFIF and Adobe
// segments and its ICC colour profile (APP2 "ICC_PROFILE"), and dropping everything that can
// tell where or with what it was taken: EXIF (with the GPS position), XMP, maker notes, MPF and
// other application segments, comments, and any data after the end of the picture (further
// pictures, depth maps). An EXIF orientation other than 1 is carried out in the DCT domain
// (libjpeg-turbo's lossless transform, only when it is perfect: no partial MCU at an edge that
// moves), so the kept picture is upright without one; when it is not perfect the picture is
// decoded, turned and saved at kTurnedJpegQuality, with its ICC profile. The bytes are
// rewritten in place. Stray bytes before a marker are skipped, as libjpeg skips them; a file
// whose markers cannot be followed otherwise (a restart marker outside a scan, no end
// marker) but that decodes is decoded, made upright and sRGB, and saved at
// kTurnedJpegQuality. Corrupt when it does not decode; TooLarge above options.max_pixels.
struct KeptJpeg {
    std::vector<std::uint8_t> bytes;
    bool as_written = false;  // the compressed picture is the file's own
};
Result<KeptJpeg> keep_jpeg(std::vector<std::uint8_t> file, const DecodeOptions& options = {});

}  // namespace imagekit
