// HEIF and HEIC photos through libheif: the primary image, with the
// transformations the file carries (rotation, mirroring, cropping) applied.
#include "codec_detail.h"
#include "transform.h"

#include <fcntl.h>
#include <libheif/heif.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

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

// `on_size` hears the picture's size once it is known and accepted, before the decoding.
Result<Image> decode_here(std::span<const std::uint8_t> data, const DecodeOptions& options,
                          const std::function<void(int, int)>& on_size = {}) {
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
    if (on_size) on_size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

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

// The decoded picture made what the caller asked for: reduced to what it wants (the block
// averaging of resample_reduce, so the caller's resample_reduce gives the full picture's
// pixels) and, for a store, the full-size JPEG as encode_jpeg makes it.
Result<HeifDecoded> finish(Result<Image> full, std::optional<imagekit::Size> wanted, bool with_jpeg) {
    if (!full) return full.error();
    HeifDecoded decoded;
    if (with_jpeg) {
        auto jpeg = encode_jpeg(*full);
        if (!jpeg) return jpeg.error();
        decoded.jpeg = std::move(*jpeg);
    }
    if (!wanted) {
        decoded.picture = std::move(*full);
        return decoded;
    }
    auto small = prereduce(*full, std::max(1, wanted->width), std::max(1, wanted->height));
    if (!small) return small.error();
    decoded.picture = std::move(*small);
    return decoded;
}

// --- decoding in a child process that can be ended --------------------------------------

// The child first tells the picture's size (0 x 0 when it fails before knowing it), which
// sets the time the decoding may take.
struct Told {
    std::int32_t width, height;
};

// Then the child's answer: a header, then the pixels of a picture (every byte of
// Image::pixels()) and its JPEG, or the error's message.
struct Answer {
    std::uint32_t ok;
    std::int32_t width, height;  // ok: the picture's size
    std::int32_t code;           // not ok: the ErrorCode
    std::uint64_t size;          // bytes that follow: the pixels or the message
    std::uint64_t jpeg_size;     // then the JPEG's bytes
};

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void answer_and_exit(int fd, bool size_told, const Result<HeifDecoded>& result) {
    Answer answer{};
    const Told unknown{0, 0};
    bool ok = size_told || write_all(fd, &unknown, sizeof unknown);
    if (result) {
        const auto pixels = result->picture.pixels();
        const std::vector<std::uint8_t>& jpeg = result->jpeg;
        answer = {1, result->picture.width(), result->picture.height(), 0, pixels.size(), jpeg.size()};
        ok = ok && write_all(fd, &answer, sizeof answer) && write_all(fd, pixels.data(), pixels.size()) &&
             write_all(fd, jpeg.data(), jpeg.size());
    } else {
        const std::string& message = result.error().message;
        answer = {0, 0, 0, static_cast<std::int32_t>(result.error().code), message.size(), 0};
        ok = ok && write_all(fd, &answer, sizeof answer) && write_all(fd, message.data(), message.size());
    }
    _exit(ok ? 0 : 1);
}

std::int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

Error cannot_read(const std::string& why) { return corrupt(kName, "cannot read this picture (" + why + ")"); }

enum class Read { Done, Ended, TimedOut, Failed };

// Reads exactly `size` bytes before `deadline` (CLOCK_MONOTONIC milliseconds).
Read read_until(int fd, void* data, std::size_t size, std::int64_t deadline) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return Read::TimedOut;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
        if (ready < 0 && errno != EINTR) return Read::Failed;
        if (ready <= 0) continue;
        const ssize_t n = read(fd, p, std::min<std::size_t>(size, std::size_t{1} << 20));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read::Failed;
        if (n == 0) return Read::Ended;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return Read::Done;
}

Error failed(Read r) {
    return cannot_read(r == Read::TimedOut ? "decoding it takes too long" : "the decoder failed");
}

Result<HeifDecoded> read_answer(int fd, std::int64_t start, const DecodeOptions& options) {
    // Reading the file's structure is quick; decoding takes longer the more pixels there are.
    std::int64_t deadline = start + options.time_limit_ms;
    Told size{};
    Read r = read_until(fd, &size, sizeof size, deadline);
    if (r != Read::Done) return failed(r);
    if (size.width > 0 && size.height > 0) {
        deadline += std::int64_t{size.width} * size.height * std::max(options.time_per_megapixel_ms, 0) / 1000000;
        if (options.wanted_size) options.wanted_size(size.width, size.height);  // the caller hears it here
    }
    Answer answer{};
    r = read_until(fd, &answer, sizeof answer, deadline);
    if (r != Read::Done) return failed(r);
    if (answer.ok != 1) {
        if (answer.code < static_cast<std::int32_t>(ErrorCode::InvalidArgument) ||
            answer.code > static_cast<std::int32_t>(ErrorCode::WriteFailed) || answer.size > 4096)
            return cannot_read("the decoder failed");
        std::string message(answer.size, '\0');
        r = read_until(fd, message.data(), message.size(), deadline);
        if (r != Read::Done) return failed(r);
        return Error{static_cast<ErrorCode>(answer.code), message};
    }
    auto image = Image::create(answer.width, answer.height, 24, options.max_pixels);
    if (!image) return image.error();
    if (image->pixels().size() != answer.size || answer.jpeg_size > kMaxFileBytes) return cannot_read("the decoder failed");
    r = read_until(fd, image->pixels().data(), answer.size, deadline);
    if (r != Read::Done) return failed(r);
    HeifDecoded decoded{std::move(*image), std::vector<std::uint8_t>(answer.jpeg_size)};
    r = read_until(fd, decoded.jpeg.data(), decoded.jpeg.size(), deadline);
    if (r != Read::Done) return failed(r);
    return decoded;
}

Result<HeifDecoded> decode_in_child(std::span<const std::uint8_t> data, const DecodeOptions& options, bool with_jpeg) {
    const std::int64_t start = now_ms();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return cannot_read("no pipe for the decoder");
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return cannot_read("no process for the decoder");
    }
    if (pid == 0) {
        // The child: only the decoder runs here; nothing of the caller's is flushed or
        // destroyed on the way out.
        close(fds[0]);
        signal(SIGPIPE, SIG_DFL);
        bool size_told = false;
        std::optional<imagekit::Size> wanted;
        auto full = decode_here(data, options, [&](int width, int height) {
            const Told size{width, height};
            size_told = write_all(fds[1], &size, sizeof size);
            if (!size_told) _exit(1);
            // The caller's own call is the one in its process, when it reads the size.
            if (options.wanted_size) wanted = options.wanted_size(width, height);
        });
        auto result = finish(std::move(full), wanted, with_jpeg);
        answer_and_exit(fds[1], size_told, result);
    }
    close(fds[1]);
    auto result = read_answer(fds[0], start, options);
    close(fds[0]);
    // A child that is still at work (or answered nonsense) is ended; one that answered is
    // on its way out.
    if (!result) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (result && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return cannot_read("the decoder failed");
    return result;
}

}  // namespace

Result<HeifDecoded> prepare_heif(std::span<const std::uint8_t> data, const DecodeOptions& options, bool with_jpeg) {
    if (options.time_limit_ms > 0) return decode_in_child(data, options, with_jpeg);
    std::optional<imagekit::Size> wanted;
    auto full = decode_here(data, options, [&](int width, int height) {
        if (options.wanted_size) wanted = options.wanted_size(width, height);
    });
    return finish(std::move(full), wanted, with_jpeg);
}

Result<Image> decode_heif(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    auto decoded = prepare_heif(data, options, false);
    if (!decoded) return decoded.error();
    return std::move(decoded->picture);
}

}  // namespace imagekit::detail
