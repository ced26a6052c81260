// libFuzzer target for one decoder, chosen at build time with FUZZ_FORMAT (Bmp, Jpeg, Png,
// Tiff, Tga, Pcx, Heif or Webp). A picture that decodes is also taken through the handheld path: fitted
// to the screen when it is too large for a handheld record, reduced to 256 colours, written
// as BMP and read back, which must give the same pixels.
#include "codecs.h"
#include "handheld_bitmap.h"
#include "photo.h"
#include "transform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    imagekit::DecodeOptions options;
    options.max_pixels = std::int64_t{1} << 20;  // keeps every run quick; the checks are the same
    options.time_limit_ms = 0;  // the libraries themselves, in this process: slow inputs show as timeouts
    auto image = imagekit::decode({data, size}, imagekit::Format::FUZZ_FORMAT, options);
    if (imagekit::Format::FUZZ_FORMAT == imagekit::Format::Jpeg) {
        // The JPEG as a store keeps it: when both succeed, it is the same upright picture.
        auto kept = imagekit::keep_jpeg({data, data + size}, options);
        if (kept && image) {
            auto again = imagekit::decode(kept->bytes, imagekit::Format::Jpeg, options);
            if (!again || again->width() != image->width() || again->height() != image->height()) std::abort();
        }
    }
    if (!image) return 0;

    imagekit::Result<imagekit::Image> small = *image;
    if (static_cast<std::int64_t>(imagekit::row_stride(image->width(), 8)) * image->height() >
        imagekit::kMaxHandheldBitsSize) {
        const imagekit::Size fitted = imagekit::fit_to_handheld_screen(image->width(), image->height());
        if (fitted.width <= 0 || fitted.height <= 0) std::abort();  // a fit always keeps a pixel
        small = imagekit::resample_reduce(*image, fitted.width, fitted.height);
        if (!small) std::abort();
    }
    auto reduced = imagekit::reduce_to_handheld_palette(*small);
    if (!reduced) std::abort();
    auto bytes = imagekit::encode_bmp(*reduced);
    if (!bytes) std::abort();
    auto back = imagekit::decode(*bytes, imagekit::Format::Bmp);
    if (!back || back->palette() != reduced->palette() || back->pixels().size() != reduced->pixels().size() ||
        std::memcmp(back->pixels().data(), reduced->pixels().data(), reduced->pixels().size()) != 0)
        std::abort();
    return 0;
}
