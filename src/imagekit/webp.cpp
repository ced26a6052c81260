// WebP pictures through libwebp (a still picture; animations are not photos).
#include "codec_detail.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <vector>

namespace imagekit::detail {
namespace {
// Passed to each error helper below, so that the messages say which format failed.
constexpr const char* kName = "WebP";
}  // namespace

// The header is read first, so animated pictures and sizes that check_size refuses are turned away
// before pixel memory is allocated. The result holds blue, green, red bytes, whether or not the
// file has alpha.
Result<Image> decode_webp(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    WebPBitstreamFeatures features{};
    if (data.empty() || WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return corrupt(kName, "not a WebP file");
    if (features.has_animation) return unsupported(kName, "animated pictures are not read");
    if (auto error = check_size(kName, features.width, features.height, options)) return *error;

    auto result = Image::create(features.width, features.height, 24, options.max_pixels);
    if (!result) return result;
    Image& image = *result;
    if (!features.has_alpha) {
        // libwebp writes straight into the picture; the stride tells it where each row starts, so
        // padding at row ends is left alone.
        if (!WebPDecodeBGRInto(data.data(), data.size(), image.pixels().data(), image.pixels().size(),
                               static_cast<int>(image.stride())))
            return corrupt(kName, "cannot decode");
    } else {
        // Four bytes per pixel without padding: 100 pixels make a 400-byte row. The casts keep the
        // products out of int.
        const std::size_t stride = static_cast<std::size_t>(features.width) * 4;
        std::vector<std::uint8_t> bgra(stride * static_cast<std::size_t>(features.height));
        if (!WebPDecodeBGRAInto(data.data(), data.size(), bgra.data(), bgra.size(), static_cast<int>(stride)))
            return corrupt(kName, "cannot decode");
        // The two buffers have different strides, so both pointers are set anew for each row.
        for (int y = 0; y < features.height; ++y) {
            const std::uint8_t* in = bgra.data() + static_cast<std::size_t>(y) * stride;
            std::uint8_t* out = image.row(y);
            for (int x = 0; x < features.width; ++x, in += 4, out += 3) {
                out[0] = over_white(in[0], in[3]);
                out[1] = over_white(in[1], in[3]);
                out[2] = over_white(in[2], in[3]);
            }
        }
    }
    // A file without an ICCP chunk, or one the demuxer refuses, is returned unconverted rather
    // than as an error. The chunk is used before its iterator and the demuxer are released.
    if (options.convert_to_srgb) {
        const WebPData whole{data.data(), data.size()};
        if (WebPDemuxer* demux = WebPDemux(&whole)) {
            WebPChunkIterator chunk{};
            if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
                convert_profile_to_srgb(image, {chunk.chunk.bytes, chunk.chunk.size});
                WebPDemuxReleaseChunkIterator(&chunk);
            }
            WebPDemuxDelete(demux);
        }
    }
    return result;
}

}  // namespace imagekit::detail
