// HEIF and HEIC photos through libheif: the primary image, with the
// transformations the file carries (rotation, mirroring, cropping) applied.
#include "codec_detail.h"
#include "transform.h"

#include <fcntl.h>
#include <libheif/heif.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace imagekit::detail {
namespace {

constexpr const char* kName = "HEIF";
constexpr const char* kHelperName = "vexlo-heif-decoder";
constexpr int kHelperSocket = 3, kHelperData = 4;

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

// Sends on the socket to the helper; a helper that has gone raises no SIGPIPE.
bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool answer(int fd, bool size_told, const Result<HeifDecoded>& result) {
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
    return ok;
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
        // The helper waits for the size the caller wants.
        if (options.wanted_size) {
            const imagekit::Size wanted = options.wanted_size(size.width, size.height);
            const Told reply{wanted.width, wanted.height};
            if (!write_all(fd, &reply, sizeof reply)) return cannot_read("the decoder failed");
        }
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

// The helper program, installed beside the program's private files or, in the build tree,
// where it was built.
std::string helper_program() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = self.parent_path() / VEXLO_HEIF_DECODER_FROM_PROGRAM / kHelperName;
        if (access(installed.c_str(), X_OK) == 0) return installed.string();
    }
    return VEXLO_HEIF_DECODER_BUILD_PATH;
}

// A sealed in-memory file of the data, for the helper to map.
int data_file(std::span<const std::uint8_t> data) {
    const int fd = memfd_create("vexlo-heif", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    const auto* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

// The descriptor moved above the helper's fixed ones: a dup2 onto itself would keep its
// close-on-exec flag, and the helper would find nothing there.
int above_helper_descriptors(int fd) {
    if (fd < 0 || fd > kHelperData) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kHelperData + 1);
    close(fd);
    return moved;
}

// The helper is a small program of its own started with posix_spawn: no copy of this
// process (whose threads may hold locks a forked copy would wait for), and a start that does
// not grow with this process's size. It gets the data as an in-memory file (descriptor 4)
// and talks over a socket (descriptor 3).
Result<HeifDecoded> decode_in_child(std::span<const std::uint8_t> data, const DecodeOptions& options, bool with_jpeg) {
    const std::int64_t start = now_ms();
    const int file = above_helper_descriptors(data_file(data));
    if (file < 0) return cannot_read("no memory for the decoder's data");
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        close(file);
        return cannot_read("no socket for the decoder");
    }
    sockets[1] = above_helper_descriptors(sockets[1]);
    if (sockets[1] < 0) {
        close(file);
        close(sockets[0]);
        return cannot_read("no socket for the decoder");
    }
    const std::string program = helper_program();
    const std::string max_pixels = std::to_string(options.max_pixels);
    std::vector<std::string> args = {kHelperName, "--max-pixels", max_pixels};
    if (!options.convert_to_srgb) args.push_back("--keep-colours");
    if (options.wanted_size) args.push_back("--reduce");
    if (with_jpeg) args.push_back("--jpeg");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* no_environment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kHelperSocket);
    posix_spawn_file_actions_adddup2(&actions, file, kHelperData);
    posix_spawn_file_actions_addclosefrom_np(&actions, kHelperData + 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), no_environment);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    close(file);
    if (spawned != 0) {
        close(sockets[0]);
        return cannot_read("no decoder program");
    }
    auto result = read_answer(sockets[0], start, options);
    close(sockets[0]);
    // A helper that is still at work (or answered nonsense) is ended; one that answered is
    // on its way out.
    if (!result) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (result && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return cannot_read("the decoder failed");
    return result;
}

}  // namespace

// The helper's address space once the picture's size is known: what it has mapped (its
// libraries, the data, the threads' arenas), room for every copy a decode makes (libheif's
// planes and interleaved picture, the kit's picture, the JPEG; at most 16 bytes a pixel) and
// a margin of 2 GiB (libde265 sizes its frames from the HEVC stream, which may describe a
// larger picture than the file). A file whose inner structures ask for far more (an overlay
// canvas thousands of pixels wider than the picture) makes the allocation fail instead of
// taking the machine's memory.
void limit_memory(int width, int height) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const auto mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlim_t bytes = mapped + static_cast<rlim_t>(width) * static_cast<rlim_t>(height) * 16 + (rlim_t{2048} << 20);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

int serve_heif_decoder(int argc, char** argv) {
    DecodeOptions options;
    options.time_limit_ms = 0;
    bool reduce = false, with_jpeg = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--max-pixels" && i + 1 < argc) options.max_pixels = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--keep-colours") options.convert_to_srgb = false;
        else if (arg == "--reduce") reduce = true;
        else if (arg == "--jpeg") with_jpeg = true;
        else return 2;
    }
    struct stat st{};
    if (options.max_pixels <= 0 || fstat(kHelperData, &st) != 0 || st.st_size < 0) return 2;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kHelperData, 0) : nullptr;
    if (size > 0 && mapped == MAP_FAILED) return 1;
    const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(mapped), size);
    bool size_told = false;
    std::optional<imagekit::Size> wanted;
    auto full = decode_here(data, options, [&](int width, int height) {
        const Told told{width, height};
        size_told = write_all(kHelperSocket, &told, sizeof told);
        if (!size_told) _exit(1);
        limit_memory(width, height);
        if (!reduce) return;
        Told reply{};
        if (read_until(kHelperSocket, &reply, sizeof reply, now_ms() + 60000) != Read::Done) _exit(1);
        if (reply.width > 0 && reply.height > 0) wanted = imagekit::Size{reply.width, reply.height};
    });
    const bool ok = answer(kHelperSocket, size_told, finish(std::move(full), wanted, with_jpeg));
    return ok ? 0 : 1;
}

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
