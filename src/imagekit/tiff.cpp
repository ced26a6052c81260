// TIFF through libtiff's RGBA interface, which covers the photometric interpretations,
// sample layouts and compressions libtiff knows. The first picture of the file is read;
// alpha (associated, as the interface returns it) is flattened onto white.
#include "codec_detail.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "TIFF";

// What the callbacks share through their handle: the memory being read, the position and the first
// error text.
struct Source {
    std::span<const std::uint8_t> data;
    toff_t at = 0;
    std::string message;
};

// Copies as much as is left and returns that count; 0 means the end. seek_proc can set the
// position past the end, which the first test catches before the subtraction could wrap.
tmsize_t read_proc(thandle_t handle, void* out, tmsize_t count) {
    auto* s = static_cast<Source*>(handle);
    if (count < 0 || s->at >= s->data.size()) return 0;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), s->data.size() - s->at);
    std::memcpy(out, s->data.data() + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }

// offset is unsigned, and a sum that would not fit in 64 bits is refused with the position
// unchanged. SEEK_SET keeps base at 0.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = s->at;
    if (whence == SEEK_END) base = s->data.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    s->at = base + offset;
    return s->at;
}

// Nothing to release: the data belongs to the caller of decode_tiff.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<Source*>(handle)->data.size(); }
// The data is already in memory: libtiff reads it in place, as it would a mapped file.
int map_proc(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<std::uint8_t*>(s->data.data());
    *size = s->data.size();
    return 1;
}
void unmap_proc(thandle_t, void*, toff_t) {}

// Keeps the first message and ignores later ones; text is cut to 511 characters. Returning 1 tells
// libtiff the error is handled, so its global handler is not called as well.
int on_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->message.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        s->message = text;
    }
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

Result<Image> decode_tiff(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    // Declared before open_options and tif, so it is destroyed after them: TIFFClose may still
    // call the callbacks.
    Source source{data, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> open_options(TIFFOpenOptionsAlloc());
    if (!open_options) return Error{ErrorCode::TooLarge, "TIFF: out of memory"};
    TIFFOpenOptionsSetErrorHandlerExtR(open_options.get(), on_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(open_options.get(), on_warning, &source);
    // No single buffer of libtiff (a strip or tile of up to 8 bytes a pixel) may exceed this.
    TIFFOpenOptionsSetMaxSingleMemAlloc(open_options.get(),
                                        static_cast<tmsize_t>(options.max_pixels * 8 + (1 << 20)));

    std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("memory", "r", &source, read_proc, write_proc, seek_proc, close_proc,
                          size_proc, map_proc, unmap_proc, open_options.get()));
    if (!tif) return corrupt(kName, source.message.empty() ? "not a TIFF file" : source.message);

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return corrupt(kName, "picture size is missing");
    // Has to come before the casts to int and the raster allocation below.
    if (auto error = check_size(kName, width, height, options); error) return *error;

    char reason[1024] = "";
    if (!TIFFRGBAImageOK(tif.get(), reason)) return unsupported(kName, reason);

    auto result = Image::create(static_cast<int>(width), static_cast<int>(height), 24,
                                options.max_pixels);
    if (!result) return result;
    std::vector<std::uint32_t> raster;
    try {
        // Four bytes a pixel on top of the image itself; failure to get them becomes an error
        // result instead of an exception.
        raster.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return Error{ErrorCode::TooLarge, "TIFF: not enough memory"};
    }
    // Asks for the top row first, the order in which the image is filled below. The final 1 stops
    // at the first read error, so a damaged picture fails rather than coming back partly filled.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return corrupt(kName, source.message.empty() ? "cannot read pixels" : source.message);

    Image& image = *result;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = image.row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            const std::uint32_t p = in[x];
            const unsigned behind = 255 - TIFFGetA(p);  // white shows through the uncovered part
            // Colour is already multiplied by alpha, so only the white share is added: blue 64 at
            // alpha 128 gives 64 + 127 = 191. The minimum is for files whose colour exceeds its
            // alpha: 200 at alpha 100 would reach 355.
            out[0] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(p) + behind));
            out[1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(p) + behind));
            out[2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(p) + behind));
        }
    }
    return result;
}

}  // namespace imagekit::detail
