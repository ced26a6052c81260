#include "FolderMove.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vexlo {

namespace {
bool IsFolder(const std::filesystem::path& path, std::error_code& ec) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}
}  // namespace

bool MoveFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    ec.clear();
    if (!IsFolder(from, ec)) return false;
    struct stat info {};
    // rename(2) silently replaces an empty folder; renameat2 with
    // RENAME_NOREPLACE refuses any existing target in one step, so no other
    // process can slip a folder in between a check and the move.
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        ec = std::error_code(error, std::generic_category());
        return false;
    }
    // A file system without the flag: check, then move.
    if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}

bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b, std::error_code& ec) {
    ec.clear();
    if (!IsFolder(a, ec) || !IsFolder(b, ec)) return false;
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        ec = std::error_code(error, std::generic_category());
        return false;
    }
    // A file system without the flag: three moves through a third name, each
    // undone when a later one fails.
    const std::filesystem::path between = a.string() + ".exchange";
    if (!MoveFolder(a, between, ec)) return false;
    if (!MoveFolder(b, a, ec)) {
        std::error_code undo;
        MoveFolder(between, a, undo);
        return false;
    }
    if (!MoveFolder(between, b, ec)) {
        std::error_code undo;
        MoveFolder(a, b, undo);
        MoveFolder(between, a, undo);
        return false;
    }
    return true;
}

}  // namespace vexlo
