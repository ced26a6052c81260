/*
 * Settles the size of the handheld bitmap from width and height alone, resamples the picture to it
 * when needed, builds a colour table from the pixels and diffuses the error against that table.
 * The 8-bit result is saved to a bitmap file and loaded again, so stride, bits and palette come
 * from one loaded image and agree with one another. The first step that returns an error ends the
 * work with that error.
 */
#include "handheld_bitmap.h"

#include "codecs.h"
#include "colour_reducer.h"
#include "transform.h"

#include <algorithm>

namespace imagekit {

// The height must not be 0. A 640 x 480 photo gives w = 213, over 160, so h = 25600 / 213 = 120
// and the result is 160 x 120; 480 x 640 gives 120 x 160 directly.
Size fit_to_handheld_screen(int width, int height) {
    const std::int64_t side = kHandheldScreenSide;
    std::int64_t w = side * width / height;
    std::int64_t h = side;
    if (w > side) {
        h = side * side / w;
        w = side;
    }
    // Extreme shapes keep one pixel rather than none.
    return {static_cast<int>(std::max<std::int64_t>(w, 1)), static_cast<int>(std::max<std::int64_t>(h, 1))};
}

Result<Image> reduce_to_handheld_palette(const Image& picture) {
    auto rgb = to_rgb24(picture);
    if (!rgb) return rgb;
    CColourReducer reducer(kHandheldColours, kHandheldColourBits);
    reducer.process_image(*rgb);
    std::vector<PaletteEntry> table(256, PaletteEntry{0xFF, 0xFF, 0xFF, 0xFF});
    const std::vector<PaletteEntry> colours = reducer.colour_table();
    // The reducer keeps at most 256 leaves, so the copy stays inside the table.
    std::copy(colours.begin(), colours.end(), table.begin());
    return diffuse_to_palette(*rgb, table);
}

std::string palette_text(std::span<const PaletteEntry> palette) {
    std::string text;
    // The longest entry, "255,255,255,", has 12 characters.
    text.reserve(palette.size() * 12);
    for (const PaletteEntry& e : palette) {
        text += std::to_string(e.red) + ',';
        text += std::to_string(e.green) + ',';
        text += std::to_string(e.blue) + ',';
    }
    return text;
}

namespace {

// Row padding counts: 253 pixels take 256 bytes, so 253 x 250 needs exactly 64,000 bytes and still
// fits, while 253 x 251 does not.
std::int64_t bits_size_at_8_bits(const Size& size) {
    return static_cast<std::int64_t>(row_stride(size.width, 8)) * size.height;
}

}  // namespace

Result<Size> handheld_bitmap_size(int width, int height) {
    if (width < 1 || height < 1) return Error{ErrorCode::InvalidArgument, "no picture"};
    // First attempt at full size; the second, fitted to the screen, only when the first
    // would need too many bytes.
    if (bits_size_at_8_bits({width, height}) <= kMaxHandheldBitsSize) return Size{width, height};
    const Size fitted = fit_to_handheld_screen(width, height);
    if (bits_size_at_8_bits(fitted) > kMaxHandheldBitsSize)
        return Error{ErrorCode::TooLarge, "picture does not fit a handheld record"};
    return fitted;
}

Result<HandheldBitmap> make_handheld_bitmap(const Image& picture,
                                            const std::filesystem::path& scratch_bmp) {
    return make_handheld_bitmap(picture, {picture.width(), picture.height()}, scratch_bmp);
}

Result<HandheldBitmap> make_handheld_bitmap(const Image& picture, Size photo_size,
                                            const std::filesystem::path& scratch_bmp) {
    if (picture.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    // The target follows from the photo's size, so a smaller decode of a 4000 x 3000 photo still
    // becomes 160 x 120.
    const auto size = handheld_bitmap_size(photo_size.width, photo_size.height);
    if (!size) return size.error();
    Result<Image> reduced = Error{ErrorCode::InvalidArgument, "no picture"};
    // A picture already at the target size is still resampled when the photo itself was larger.
    if (*size == Size{picture.width(), picture.height()} && photo_size == *size) {
        reduced = reduce_to_handheld_palette(picture);
    } else {
        auto small = resample_reduce(picture, size->width, size->height);
        if (!small) return small.error();
        reduced = reduce_to_handheld_palette(*small);
    }
    if (!reduced) return reduced.error();

    // The row layout is the one of the bitmap file as written and read back.
    if (Status s = save_bmp(*reduced, scratch_bmp); !s) return s.error();
    auto stored = load(scratch_bmp, Format::Bmp);
    if (!stored) return stored.error();
    const Image& image = *stored;
    HandheldBitmap bitmap;
    bitmap.width = image.width();
    bitmap.height = image.height();
    bitmap.width_bytes = static_cast<int>(image.stride());
    bitmap.bits_per_pixel = image.bits_per_pixel();
    bitmap.bits.assign(image.pixels().begin(), image.pixels().end());
    bitmap.palette = palette_text(image.palette());
    return bitmap;
}

}  // namespace imagekit
