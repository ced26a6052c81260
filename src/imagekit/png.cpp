// PNG through libpng: every colour type and depth, interlaced or not, becomes 24 bits per
// pixel; transparency is flattened onto white. Errors end in a longjmp back to
// decode_png, whose C++ objects all exist before setjmp.
#include "codec_detail.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "PNG";

// State shared with the libpng callbacks through their user pointers: the reading position and the
// error text. at stays within data, so the subtraction in read_bytes cannot wrap.
struct Source {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
    std::string message;
};

// Hands libpng exactly count bytes or jumps out; there is no short read, because libpng takes the
// buffer as filled on return.
void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (count > source->data.size() - source->at) {
        source->message = "data ends early";
        png_longjmp(png, 1);
    }
    std::memcpy(out, source->data.data() + source->at, count);
    source->at += count;
}

// libpng requires that an error handler does not return. The text is copied before the jump, as it
// may live in a buffer of the call being abandoned.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    source->message = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    Source source{data, 0, {}};
    Result<Image> result = Error{ErrorCode::Corrupt, ""};
    std::vector<std::uint8_t> rgba;           // the whole picture, when it has transparency
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> icc;            // an embedded colour profile
    double file_gamma = 0.0;                  // a gamma without a profile (0: none)

    // The check leaves source.at at 0, so png_read_info reads the signature again as part of the
    // stream.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0)
        return corrupt(kName, "not a PNG file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (!png) return Error{ErrorCode::TooLarge, "PNG: out of memory"};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Error{ErrorCode::TooLarge, "PNG: out of memory"};
    }
    // setjmp returns 0 on the way in; a later failure in libpng arrives here a second time with 1.
    // The explicit returns further down free the structs themselves, since no destructor does it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return corrupt(kName, source.message);
    }
    png_set_read_fn(png, &source, read_bytes);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Lets mutated inputs past the checksums, to the code behind them.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    // With the other side at least 1, neither side can exceed the pixel limit, so libpng can turn
    // down such a header early.
    const auto side_limit = static_cast<png_uint_32>(
        std::min<std::int64_t>(options.max_pixels, PNG_UINT_31_MAX));
    png_set_user_limits(png, side_limit, side_limit);
    png_set_chunk_malloc_max(png, 8u << 20);  // ancillary chunks (text, profiles) up to 8 MiB
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (auto error = check_size(kName, width, height, options); error) {
        png_destroy_read_struct(&png, &info, nullptr);
        return *error;
    }
    // A declared sRGB picture needs no conversion. Otherwise a profile is preferred to a gamma
    // value, and it is copied because its memory belongs to info, which is destroyed before the
    // conversion.
    if (options.convert_to_srgb && !png_get_valid(png, info, PNG_INFO_sRGB)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_valid(png, info, PNG_INFO_iCCP) &&
            png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
            icc.assign(profile, profile + length);
        else if (png_get_valid(png, info, PNG_INFO_gAMA))
            png_get_gAMA(png, info, &file_gamma);
    }
    const png_byte colour_type = png_get_color_type(png, info);
    const bool alpha = (colour_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);

    png_set_expand(png);        // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Applies the requests above to info, so that the row size read next is that of the converted
    // pixels.
    png_read_update_info(png, info);
    // The buffers are sized for 3 or 4 bytes a pixel, and libpng writes whole rows without knowing
    // their size: a 100-pixel row must be 300 or 400 bytes.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * (alpha ? 4 : 3)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return corrupt(kName, "unexpected row layout");
    }

    result = Image::create(static_cast<int>(width), static_cast<int>(height), 24, options.max_pixels);
    if (!result) {
        png_destroy_read_struct(&png, &info, nullptr);
        return result;
    }
    Image& image = *result;
    // Without alpha libpng writes straight into the image; with it, into rgba, because the image
    // has no room for a fourth byte.
    rows.resize(height);
    if (alpha) rgba.resize(static_cast<std::size_t>(width) * 4 * height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = alpha ? rgba.data() + static_cast<std::size_t>(y) * width * 4
                        : image.row(static_cast<int>(y));
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so data cut off after the last pixel row is still rejected.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    if (alpha) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const std::uint8_t* in = rows[y];
            std::uint8_t* out = image.row(static_cast<int>(y));
            for (png_uint_32 x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = over_white(in[0], in[3]);
                out[1] = over_white(in[1], in[3]);
                out[2] = over_white(in[2], in[3]);
            }
        }
    }
    if (!icc.empty()) convert_profile_to_srgb(image, icc);
    else if (file_gamma > 0.0) convert_gamma_to_srgb(image, file_gamma);
    return result;
}

}  // namespace imagekit::detail
