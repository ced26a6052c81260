/*
 * Replaces a file by writing a temporary beside it, flushing that to disk and renaming it over the
 * target, so a reader finds either the old content or the complete new one. Callers write any
 * number of times and then call Commit, which runs Finish itself; an object destroyed before a
 * successful Commit removes its temporary. The first error is the one kept and reported. The free
 * functions wrap this sequence for whole buffers and for file copies, and one clears temporaries
 * that an interrupted run left behind.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace vexlo::platform {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// An empty hook refuses nothing. A set hook gets the folder and returns 0 to allow the write or an
// errno value to refuse it.
WriteRefusalHook& RefusalHook() {
    static WriteRefusalHook hook;
    return hook;
}

// A name for the temporary of `target` that no other write uses: the prefix,
// the target's name (cut so the whole stays a valid name) and a number.
fs::path TemporaryNameFor(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::string name = target.filename().string();
    // The suffix adds at most 29 characters, so 200 leaves room for it and the prefix within the
    // usual limit of 255 bytes.
    if (name.size() > 200) name.resize(200);
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx", static_cast<int>(::getpid()), counter++ + attempt,
                  now & 0xffffffULL);
    // In the target's own folder, because rename cannot move a file to another file system.
    return target.parent_path() / (std::string(kTemporaryPrefix) + name + suffix);
}

// write may take only part of the data: if 4096 of 10000 bytes are taken, the loop goes on with
// the other 5904. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::uint8_t* data, size_t size, int& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // No progress without an error would loop forever, so it is reported as a full disk.
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) {
        error_ = "no file name in " + target_.string();
        return;
    }
    if (RefusalHook()) {
        if (const int refused = RefusalHook()(target_.parent_path())) {
            Fail("cannot create a file in " + target_.parent_path().string(), refused);
            return;
        }
    }
    // The mode of the file being replaced, else 0666 less the umask.
    struct stat old {};
    // lstat does not follow links, so a symbolic link at the target lends no mode, and the rename
    // replaces the link itself.
    const bool replacing = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryNameFor(target_, attempt);
        // O_EXCL makes open fail with EEXIST rather than reuse an existing file; only that error
        // leads to another name, up to 100 times.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        Fail("cannot create a file in " + target_.parent_path().string(), error);
        return;
    }
    // Set explicitly because open applies the umask to its mode. The mask keeps the permission
    // bits and drops the file type.
    if (replacing && ::fchmod(fd_, old.st_mode & 07777) != 0) Fail("cannot set the mode of " + target_.string(), errno);
}

AtomicFile::~AtomicFile() {
    if (!committed_) Abandon();
}

// Returns false so that callers can report and return in one statement. Later errors do not
// overwrite the first, and an error of 0 adds no system text.
bool AtomicFile::Fail(const std::string& what, int error) {
    if (error_.empty()) error_ = what + (error ? ": " + ErrorText(error) : std::string());
    return false;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
    if (!ok()) return false;
    if (fd_ < 0) return Fail("the file " + target_.string() + " is already finished", 0);
    int error = 0;
    if (!WriteAll(fd_, bytes.data(), bytes.size(), error)) return Fail("cannot write " + target_.string(), error);
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    return Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The data must reach the disk before Commit renames, or a crash could leave the target's name on
// incomplete content. Each errno is saved at once because the next call may change it. Calling
// this again after success does nothing.
bool AtomicFile::Finish() {
    if (!ok()) return false;
    if (finished_) return true;
    const bool synced = ::fsync(fd_) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd_) == 0;
    const int closeError = errno;
    // Cleared even when close failed: the number may already belong to another file, so Abandon
    // must not close it again.
    fd_ = -1;
    if (!synced) return Fail("cannot write " + target_.string(), syncError);
    if (!closed) return Fail("cannot write " + target_.string(), closeError);
    finished_ = true;
    return true;
}

bool AtomicFile::Commit() {
    if (!Finish()) return false;
    if (committed_) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_.string(), errno);
    // The temporary's name is gone after the rename; this flag keeps the destructor from
    // abandoning a file that is in place.
    committed_ = true;
    SyncFolder(target_.parent_path());
    return true;
}

// Closes and removes whatever is there, also after Finish. After a Commit it changes nothing.
void AtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && !committed_) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (error_.empty() && !committed_) error_ = "the new " + target_.string() + " was abandoned";
}

void SetWriteRefusalHook(WriteRefusalHook hook) { RefusalHook() = std::move(hook); }

bool WriteFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes, std::string* error) {
    AtomicFile file(target);
    // A failed write skips Commit, and the destructor then removes the temporary.
    const bool done = file.Write(bytes) && file.Commit();
    if (!done && error) *error = file.Error();
    return done;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    return WriteFileAtomically(
        target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        error);
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to, std::string* error) {
    // Opened before the AtomicFile exists, so an unreadable source creates no temporary.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = "cannot read " + from.string() + ": " + ErrorText(errno);
        return false;
    }
    AtomicFile file(to);
    std::uint8_t buffer[1 << 16];
    bool readFailed = false;
    int readError = 0;
    while (file.ok()) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readFailed = true;
            readError = errno;
            break;
        }
        if (n == 0) break;
        // The result is not needed here: a failed write ends the loop through ok(), and Commit
        // then reports it.
        file.Write(std::span<const std::uint8_t>(buffer, static_cast<size_t>(n)));
    }
    ::close(in);
    // Without this, the part read before the error would be committed as if it were the whole
    // file.
    if (readFailed) {
        file.Abandon();
        if (error) *error = "cannot read " + from.string() + ": " + ErrorText(readError);
        return false;
    }
    const bool done = file.Commit();
    if (!done && error) *error = file.Error();
    return done;
}

bool SyncFolder(const fs::path& folder) {
    // The parent path of a bare name such as "a.txt" is empty and means the current folder.
    // Flushing the folder is what makes the rename itself last through a crash.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot flush a folder (EINVAL); their renames are as safe as they get.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// Goes by the name prefix alone, so a temporary still being written would match too: call it while
// no write is under way in the folder. A folder that cannot be read gives 0.
int RemoveLeftoverTemporaries(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) != 0) continue;
        struct stat st {};
        // Folders and links that carry the prefix are left alone.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    if (removed > 0) SyncFolder(folder);
    return removed;
}

}  // namespace vexlo::platform
