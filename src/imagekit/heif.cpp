// HEIF and HEIC photos through libheif: the primary image, with the
// transformations the file carries (rotation, mirroring, cropping) applied.
#include "codec_detail.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "HEIF";

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

}  // namespace

Result<Image> decode_heif(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    if (data.size() < 12) return corrupt(kName, "file is too short");
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return Error{ErrorCode::TooLarge, "HEIF: out of memory"};
    // Sides beyond the pixel limit are refused by the library before it allocates.
    const auto side_limit = static_cast<int>(std::min<std::int64_t>(options.max_pixels, 1 << 30));
    heif_context_set_maximum_image_size_limit(context.get(), side_limit);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
    if (error.code != heif_error_Ok) return corrupt(kName, error.message ? error.message : "unreadable");
    heif_image_handle* raw_handle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw_handle);
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);
    if (error.code != heif_error_Ok || !handle) return corrupt(kName, "no primary image");
    if (auto size_error = check_size(kName, heif_image_handle_get_width(handle.get()),
                                     heif_image_handle_get_height(handle.get()), options))
        return *size_error;

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    std::unique_ptr<heif_decoding_options, OptionsFree> decoding(heif_decoding_options_alloc());
    heif_image* raw_image = nullptr;
    error = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding.get());
    std::unique_ptr<heif_image, ImageFree> decoded(raw_image);
    if (error.code != heif_error_Ok || !decoded) {
        if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
            return unsupported(kName, error.message ? error.message : "unsupported");
        return corrupt(kName, error.message ? error.message : "cannot decode");
    }
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (auto size_error = check_size(kName, width, height, options)) return *size_error;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (!plane || stride < width * channels) return corrupt(kName, "unexpected pixel layout");

    auto result = Image::create(width, height, 24, options.max_pixels);
    if (!result) return result;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* out = result->row(y);
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            if (alpha) {
                out[0] = over_white(in[2], in[3]), out[1] = over_white(in[1], in[3]), out[2] = over_white(in[0], in[3]);
            } else {
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            }
        }
    }
    if (options.convert_to_srgb) {
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle.get());
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
            if (size > 0 && size <= (std::size_t{64} << 20)) {
                std::vector<std::uint8_t> icc(size);
                if (heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
                    convert_profile_to_srgb(*result, icc);
            }
        } else if (type == heif_color_profile_type_nclx) {
            // Wide-gamut primaries described by code points (Display P3 and others) with the
            // sRGB or BT.709 transfer; other transfers (PQ, HLG) are left as they are.
            heif_color_profile_nclx* nclx = nullptr;
            if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
                const auto transfer = nclx->transfer_characteristics;
                const bool srgb_like = transfer == heif_transfer_characteristic_IEC_61966_2_1 ||
                                       transfer == heif_transfer_characteristic_ITU_R_BT_709_5 ||
                                       transfer == heif_transfer_characteristic_ITU_R_BT_601_6 ||
                                       transfer == heif_transfer_characteristic_unspecified;
                if (srgb_like && nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 &&
                    nclx->color_primaries != heif_color_primaries_unspecified)
                    convert_primaries_to_srgb(*result, {nclx->color_primary_red_x, nclx->color_primary_red_y,
                                                        nclx->color_primary_green_x, nclx->color_primary_green_y,
                                                        nclx->color_primary_blue_x, nclx->color_primary_blue_y,
                                                        nclx->color_primary_white_x, nclx->color_primary_white_y});
                heif_nclx_color_profile_free(nclx);
            }
        }
    }
    return result;
}

}  // namespace imagekit::detail
