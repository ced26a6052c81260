/*
 * Creates pixel buffers and gives access to single pixels at the four supported depths.
 * Image::create checks the request before it allocates, so a picture it returns has a stride,
 * buffer and palette that match its size and depth. index_at unpacks palette indices, and
 * colour_at builds on it to give a colour at any depth. Neither checks x and y, which must lie
 * inside the picture.
 */
#include "image.h"

#include <new>

namespace imagekit {

Result<Image> Image::create(int width, int height, int bits_per_pixel, std::int64_t max_pixels) {
    if (width <= 0 || height <= 0)
        return Error{ErrorCode::InvalidArgument, "picture size must be positive"};
    if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8 && bits_per_pixel != 24)
        return Error{ErrorCode::InvalidArgument, "unsupported bits per pixel"};
    // The product is formed in 64 bits: 100,000 x 100,000 would overflow an int and could slip
    // under the limit.
    if (std::int64_t{width} * height > max_pixels)
        return Error{ErrorCode::TooLarge, "picture has more pixels than allowed"};

    Image image;
    image.width_ = width;
    image.height_ = height;
    image.bits_per_pixel_ = bits_per_pixel;
    image.stride_ = row_stride(width, bits_per_pixel);
    try {
        image.pixels_.assign(image.stride_ * static_cast<std::size_t>(height), 0);
        // A depth of 4 gives 16 entries; 24-bit pictures keep an empty palette.
        if (bits_per_pixel <= 8)
            image.palette_.assign(std::size_t{1} << bits_per_pixel, PaletteEntry{});
    } catch (const std::bad_alloc&) {
        return Error{ErrorCode::TooLarge, "not enough memory for the picture"};
    }
    return image;
}

Status Image::set_palette(std::vector<PaletteEntry> palette) {
    if (bits_per_pixel_ > 8 || palette.empty() ||
        palette.size() > (std::size_t{1} << bits_per_pixel_))
        return Error{ErrorCode::InvalidArgument, "palette does not fit the picture depth"};
    palette_ = std::move(palette);
    return {};
}

std::uint8_t Image::index_at(int x, int y) const {
    const std::uint8_t* r = row(y);
    switch (bits_per_pixel_) {
        // The leftmost pixel is in the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        case 1: return static_cast<std::uint8_t>((r[x >> 3] >> (7 - (x & 7))) & 1);
        // Even x is in the high half of the byte, odd x in the low half: x = 3 is the low half of
        // byte 1.
        case 4: return static_cast<std::uint8_t>((x & 1) ? r[x >> 1] & 0x0F : r[x >> 1] >> 4);
        default: return r[x];
    }
}

PaletteEntry Image::colour_at(int x, int y) const {
    if (bits_per_pixel_ == 24) {
        const std::uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
        return {p[0], p[1], p[2], 0};
    }
    const std::uint8_t index = index_at(x, y);
    // set_palette accepts fewer than 2^depth entries, so a stored index can lie past the end.
    return index < palette_.size() ? palette_[index] : PaletteEntry{};
}

std::vector<PaletteEntry> grey_palette() {
    std::vector<PaletteEntry> palette(256);
    for (unsigned i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette[i] = {v, v, v, 0};
    }
    return palette;
}

}  // namespace imagekit
