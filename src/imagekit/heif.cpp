// HEIF and HEIC photos: decoded by a helper program (vexlo-heif-decoder, heif_here.cpp) that
// this side starts for each picture and ends when it takes too long.
#include "heif_helper.h"
#include "transform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace imagekit::detail {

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

// The monotonic clock is not moved by changes to the system time, so a deadline built on it stays
// correct. 5 s and 250,000,000 ns give 5250.
std::int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Reads exactly `size` bytes before `deadline` (CLOCK_MONOTONIC milliseconds).
Read read_until(int fd, void* data, std::size_t size, std::int64_t deadline) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        // The time left is worked out anew on each pass, so a child that sends a few bytes at a
        // time cannot stretch the deadline.
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return Read::TimedOut;
        pollfd waiting{fd, POLLIN, 0};
        // Waiting in slices of at most one second keeps the value within poll's int, however
        // distant the deadline is.
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
        if (ready < 0 && errno != EINTR) return Read::Failed;
        // Nothing has arrived yet, or a signal interrupted the wait; the loop goes back to check
        // the deadline.
        if (ready <= 0) continue;
        // After poll reports data, read returns what is there without waiting for the full amount,
        // so the loop collects the rest.
        const ssize_t n = read(fd, p, std::min<std::size_t>(size, std::size_t{1} << 20));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read::Failed;
        // Zero bytes mean that no write end is open any more: the child is gone and nothing else
        // will come.
        if (n == 0) return Read::Ended;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return Read::Done;
}

Result<HeifDecoded> finish_heif(Result<Image> full, std::optional<imagekit::Size> wanted, bool with_jpeg) {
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

namespace {

constexpr const char* kHelperName = "vexlo-heif-decoder";

Error cannot_read(const std::string& why) { return corrupt(kHeifName, "cannot read this picture (" + why + ")"); }

Error failed(Read r) {
    return cannot_read(r == Read::TimedOut ? "decoding it takes too long" : "the decoder failed");
}

Result<HeifDecoded> read_answer(int fd, std::int64_t start, const DecodeOptions& options) {
    // Reading the file's structure is quick; decoding takes longer the more pixels there are.
    // Without a limit (a time limit of 0 where libheif is not linked), about a century.
    const bool limited = options.time_limit_ms > 0;
    std::int64_t deadline = limited ? start + options.time_limit_ms : start + (std::int64_t{1} << 41);
    Told size{};
    Read r = read_until(fd, &size, sizeof size, deadline);
    if (r != Read::Done) return failed(r);
    if (size.width > 0 && size.height > 0) {
        if (limited)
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

Result<HeifDecoded> prepare_heif(std::span<const std::uint8_t> data, const DecodeOptions& options, bool with_jpeg) {
    if (options.time_limit_ms > 0) return decode_in_child(data, options, with_jpeg);
    if (!decode_heif_here) return decode_in_child(data, options, with_jpeg);  // no libheif here: no limit
    std::optional<imagekit::Size> wanted;
    auto full = decode_heif_here(data, options, [&](int width, int height) {
        if (options.wanted_size) wanted = options.wanted_size(width, height);
    });
    return finish_heif(std::move(full), wanted, with_jpeg);
}

Result<Image> decode_heif(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    auto decoded = prepare_heif(data, options, false);
    if (!decoded) return decoded.error();
    return std::move(decoded->picture);
}

}  // namespace imagekit::detail
