// The 8-bit palette bitmap a photo is reduced to for the handheld organiser.
//
// The handheld screen is 160 x 160 pixels and a handheld record holds at most 64,000 bytes of
// pixels. A photo is first tried at its full size; when its pixels take more than that, it is
// fitted into 160 x 160 (keeping the aspect ratio) and tried again.
#pragma once

#include "image.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imagekit {

inline constexpr int kHandheldScreenSide = 160;
inline constexpr std::int64_t kMaxHandheldBitsSize = 64000;
// Quantiser settings for the handheld bitmap.
inline constexpr unsigned kHandheldColours = 256;
inline constexpr unsigned kHandheldColourBits = 7;

struct HandheldBitmap {
    int width = 0;
    int height = 0;
    int width_bytes = 0;      // bytes per pixel row, padded to a multiple of 4
    int planes = 1;
    int bits_per_pixel = 8;
    std::vector<std::uint8_t> bits;  // width_bytes * height * planes bytes, top row first
    std::string palette;             // "%d,%d,%d," (red, green, blue) per palette entry, in order

    std::int64_t bits_size() const { return std::int64_t{width_bytes} * height * planes; }
};

// The size a picture is given on the second attempt, in integer arithmetic:
// w' = 160 * w / h; if w' > 160 then h' = 160 * 160 / w' and w' = 160, otherwise h' = 160.
// A side that this gives as 0 (extreme shapes such as 1 x 16,001) is 1.
Size fit_to_handheld_screen(int width, int height);

// The picture at 24 bits per pixel, quantised to at most 256 colours with 7 significant bits
// per channel, the colour table set into a 256-entry table whose unused entries are all 0xFF
// bytes, and the picture reduced to 8 bits per pixel by error diffusion against that table.
Result<Image> reduce_to_handheld_palette(const Image& picture);

// The palette text of a picture: "%d,%d,%d," (red, green, blue) for each entry, in order.
std::string palette_text(std::span<const PaletteEntry> palette);

// Makes the handheld bitmap of a picture. The first attempt keeps the full size; when its
// pixels would take more than 64,000 bytes (the size alone decides that, so the attempt is
// not carried out), the picture is resampled to fit_to_handheld_screen (resample_reduce: a
// large reduction averages whole blocks before the bilinear step) and tried again. The 8-bit picture is written as a Windows bitmap to scratch_bmp and the layout is
// read back from that file, which stays in place. Errors: TooLarge when even the fitted
// picture would need more than 64,000 bytes; WriteFailed or OpenFailed when the scratch bitmap cannot be written or read.
Result<HandheldBitmap> make_handheld_bitmap(const Image& picture,
                                            const std::filesystem::path& scratch_bmp);

// The size of the handheld bitmap of a width x height photo: its own when its pixels fit a
// record, otherwise fit_to_handheld_screen. TooLarge when neither fits.
Result<Size> handheld_bitmap_size(int width, int height);

// The handheld bitmap of a photo of photo_size pixels from a picture of it decoded at reduced
// size (DecodeOptions::wanted_size returning handheld_bitmap_size): the bitmap has the size
// the full picture would give it, and the picture is reduced to it as above. With the full
// picture (photo_size its size) it is the bitmap make_handheld_bitmap makes.
Result<HandheldBitmap> make_handheld_bitmap(const Image& picture, Size photo_size,
                                            const std::filesystem::path& scratch_bmp);

}  // namespace imagekit
