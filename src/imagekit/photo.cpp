// Photos made ready to be stored; JPEG files kept as the camera compressed them.
#include "photo.h"

#include "codec_detail.h"
#include "handheld_bitmap.h"
#include "transform.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <utility>

namespace imagekit {
namespace {

constexpr const char* kName = "JPEG";

// One marker segment of a JPEG file: [begin, end) from its 0xFF; a scan's segment runs to the
// end of its entropy-coded data.
struct Segment {
    std::size_t begin, end;
    std::uint8_t marker;
};

struct Layout {
    std::vector<Segment> segments;  // SOI to EOI, in order
    int width = 0, height = 0, components = 0;
};

bool is_frame(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The end of entropy-coded data that starts at `at`: the next marker other than a stuffed
// zero or a restart marker.
std::size_t scan_end(std::span<const std::uint8_t> data, std::size_t at) {
    while (at + 1 < data.size()) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t next = data[at + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            at += 2;
            continue;
        }
        return at;
    }
    return data.size();
}

Result<Layout> read_layout(std::span<const std::uint8_t> data) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return detail::corrupt(kName, "not a JPEG file");
    Layout layout;
    layout.segments.push_back({0, 2, 0xD8});
    std::size_t at = 2;
    while (true) {
        // Stray bytes before a marker are skipped, as libjpeg skips them.
        while (at < data.size() && data[at] != 0xFF) ++at;
        if (at >= data.size()) return detail::corrupt(kName, "data ends early");
        while (at + 1 < data.size() && data[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 1 >= data.size()) return detail::corrupt(kName, "data ends early");
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xD9) {
            layout.segments.push_back({at, at + 2, marker});
            break;
        }
        if (marker == 0xD8 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return detail::corrupt(kName, "misplaced marker");
        if (at + 4 > data.size()) return detail::corrupt(kName, "data ends early");
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > data.size()) return detail::corrupt(kName, "segment runs past the end");
        std::size_t end = at + 2 + length;
        if (is_frame(marker)) {
            if (length < 8) return detail::corrupt(kName, "frame header too short");
            layout.height = data[at + 5] << 8 | data[at + 6];
            layout.width = data[at + 7] << 8 | data[at + 8];
            layout.components = data[at + 9];
        }
        if (marker == 0xDA) end = scan_end(data, end);
        layout.segments.push_back({at, end, marker});
        at = end;
    }
    if (layout.width == 0 || layout.height == 0) return detail::corrupt(kName, "no frame header");
    return layout;
}

bool starts_with(std::span<const std::uint8_t> data, const Segment& s, const char* tag, std::size_t size) {
    return s.end - s.begin >= 4 + size && std::memcmp(data.data() + s.begin + 4, tag, size) == 0;
}

bool is_icc(std::span<const std::uint8_t> data, const Segment& s) {
    return s.marker == 0xE2 && starts_with(data, s, "ICC_PROFILE\0", 12);
}

// Application segments kept: the JFIF header, the ICC profile and Adobe's colour transform
// flag, which decoders need to read the colours. Comments and every other application
// segment go.
bool kept(std::span<const std::uint8_t> data, const Segment& s) {
    if (s.marker == 0xFE) return false;
    if (s.marker < 0xE0 || s.marker > 0xEF) return true;
    return (s.marker == 0xE0 && starts_with(data, s, "JFIF\0", 5)) || is_icc(data, s) ||
           (s.marker == 0xEE && starts_with(data, s, "Adobe", 5));
}

// As the decoder reads it: the first EXIF segment with an orientation, before the first scan.
std::optional<int> orientation_of(std::span<const std::uint8_t> data, const Layout& layout) {
    for (const Segment& s : layout.segments) {
        if (s.marker == 0xDA) break;
        if (s.marker != 0xE1 || s.end - s.begin < 4) continue;
        if (auto o = detail::exif_orientation(data.subspan(s.begin + 4, s.end - s.begin - 4))) return o;
    }
    return std::nullopt;
}

// The ICC segments placed after the SOI marker and the JFIF segment of a JPEG of ours.
void insert_segments(std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& segments) {
    std::size_t at = 2;
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(std::min(at, jpeg.size())), segments.begin(), segments.end());
}

struct TransformFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// EXIF orientation to the lossless transform that makes the picture upright.
int transform_for(int orientation) {
    switch (orientation) {
        case 2: return TJXOP_HFLIP;
        case 3: return TJXOP_ROT180;
        case 4: return TJXOP_VFLIP;
        case 5: return TJXOP_TRANSPOSE;
        case 6: return TJXOP_ROT90;
        case 7: return TJXOP_TRANSVERSE;
        case 8: return TJXOP_ROT270;
        default: return TJXOP_NONE;
    }
}

// The picture turned in the DCT domain; nullopt when that is not possible without losing the
// partial MCUs at an edge (or the library refuses the data).
std::optional<std::vector<std::uint8_t>> turned_losslessly(std::span<const std::uint8_t> jpeg, int orientation) {
    std::unique_ptr<void, TransformFree> handle(tjInitTransform());
    if (!handle) return std::nullopt;
    tjtransform transform{};
    transform.op = transform_for(orientation);
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    const int failed = tjTransform(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1, &out,
                                   &out_size, &transform, TJFLAG_LIMITSCANS);
    std::optional<std::vector<std::uint8_t>> result;
    if (!failed && out) result.emplace(out, out + out_size);
    tjFree(out);
    return result;
}

}  // namespace

namespace {

// A picture decoded in the colours of its profile (which stays with it), turned upright, and
// saved again; the ICC segments are put back unless the picture was CMYK (and is RGB now).
Result<KeptJpeg> encoded_again(std::span<const std::uint8_t> jpeg, int orientation, const std::vector<std::uint8_t>& icc,
                               bool cmyk, const DecodeOptions& options) {
    DecodeOptions own_colours = options;
    own_colours.convert_to_srgb = false;
    own_colours.apply_orientation = false;
    own_colours.wanted_size = {};
    auto picture = decode(jpeg, Format::Jpeg, own_colours);
    if (!picture) return picture.error();
    auto upright = apply_exif_orientation(*picture, orientation);
    if (!upright) return upright.error();
    auto encoded = encode_jpeg(*upright, kTurnedJpegQuality);
    if (!encoded) return encoded.error();
    if (!cmyk) insert_segments(*encoded, icc);
    return KeptJpeg{std::move(*encoded), false};
}

}  // namespace

Result<KeptJpeg> keep_jpeg(std::vector<std::uint8_t> file, const DecodeOptions& options) {
    auto layout = read_layout(file);
    if (!layout) {
        // Markers the kept form cannot follow, which the decoder may still read past: the
        // decoded picture is saved again, upright, without the file's metadata.
        DecodeOptions whole = options;
        whole.wanted_size = {};
        auto picture = decode(file, Format::Jpeg, whole);
        if (!picture) return picture.error();
        auto encoded = encode_jpeg(*picture, kTurnedJpegQuality);
        if (!encoded) return encoded.error();
        return KeptJpeg{std::move(*encoded), false};
    }
    if (auto error = detail::check_size(kName, layout->width, layout->height, options)) return *error;
    const int orientation = orientation_of(file, *layout).value_or(1);

    // Dropped segments are squeezed out in place; what stays keeps its order and bytes.
    std::vector<std::uint8_t> icc;
    std::size_t written = 0;
    for (const Segment& s : layout->segments) {
        if (!kept(file, s)) continue;
        if (is_icc(file, s)) icc.insert(icc.end(), file.begin() + static_cast<std::ptrdiff_t>(s.begin),
                                        file.begin() + static_cast<std::ptrdiff_t>(s.end));
        std::memmove(file.data() + written, file.data() + s.begin, s.end - s.begin);
        written += s.end - s.begin;
    }
    file.resize(written);
    if (orientation == 1) return KeptJpeg{std::move(file), true};

    if (auto turned = turned_losslessly(file, orientation)) {
        insert_segments(*turned, icc);
        return KeptJpeg{std::move(*turned), true};
    }
    return encoded_again(file, orientation, icc, layout->components == 4, options);
}

Result<Photo> prepare_photo(std::vector<std::uint8_t> file, Format format, const DecodeOptions& options) {
    Photo photo;
    DecodeOptions reduced = options;
    reduced.wanted_size = [&photo](int width, int height) {
        photo.size = {width, height};
        const auto size = handheld_bitmap_size(width, height);
        return size ? *size : fit_to_handheld_screen(width, height);
    };
    if (format == Format::Heif) {
        // Decoded, reduced and saved as JPEG where the decoder runs.
        auto decoded = detail::prepare_heif(file, reduced, true);
        if (!decoded) return decoded.error();
        if (photo.size.width == 0) photo.size = {decoded->picture.width(), decoded->picture.height()};
        photo.picture = std::move(decoded->picture);
        photo.jpeg = std::move(decoded->jpeg);
        return photo;
    }
    auto picture = decode(file, format, reduced);
    if (!picture) return picture.error();
    if (photo.size.width == 0) photo.size = {picture->width(), picture->height()};
    if (format == Format::Jpeg) {
        auto kept = keep_jpeg(std::move(file), options);
        if (!kept) return kept.error();
        photo.jpeg = std::move(kept->bytes);
        photo.jpeg_as_written = kept->as_written;
    } else {
        std::vector<std::uint8_t>().swap(file);
        auto encoded = encode_jpeg(*picture);
        if (!encoded) return encoded.error();
        photo.jpeg = std::move(*encoded);
    }
    // Only what the handheld bitmap needs is kept: its reduction from here gives the same pixels.
    const auto wanted = reduced.wanted_size(photo.size.width, photo.size.height);
    auto small = prereduce(*picture, wanted.width, wanted.height);
    if (!small) return small.error();
    photo.picture = std::move(*small);
    return photo;
}

Result<Photo> load_photo(const std::filesystem::path& path, const DecodeOptions& options) {
    const std::optional<Format> format = format_from_extension(path);
    if (!format) return Error{ErrorCode::UnsupportedFormat, "unsupported extension: " + path.string()};
    auto bytes = read_file(path);
    if (!bytes) return bytes.error();
    return prepare_photo(std::move(*bytes), *format, options);
}

}  // namespace imagekit
