/*
 * Chooses the per-user runtime folder and hands it out only once it is private to its owner.
 * PrivateRuntimeFolder picks the path from the environment and has MakePrivateFolder create or
 * repair it; the override variable skips that step. The result carries either a path or an error
 * text.
 */
#include "RuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vexlo::platform {

bool MakePrivateFolder(const std::string& dir, std::string& error) {
    // EEXIST is no failure yet, as mkdir also reports it for a file or a link, which the steps
    // below sort out. Only the last level is created, so the parent must exist.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "the folder " + dir + " cannot be created: " + std::strerror(errno);
        return false;
    }
    // Opened without following a link, so the checks and the repair below act
    // on the folder itself.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP || errno == ENOTDIR ? "the folder " + dir + " is a link or not a folder"
                                                   : "the folder " + dir + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        error = "the folder " + dir + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        error = dir + " is not a folder";
    } else if (st.st_uid != ::geteuid()) {
        error = "the folder " + dir + " belongs to another user";
    } else if ((st.st_mode & 0022) != 0) {
        // Mode 0755 passes this test and is tightened by the next branch, while 0775 is refused: a
        // repair would not undo what others had already put inside.
        error = "the folder " + dir + " may be changed by other users";
    } else if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
        error = "the folder " + dir + " cannot be made private: " + std::strerror(errno);
    } else {
        ok = true;
    }
    ::close(fd);
    return ok;
}

RuntimeFolder PrivateRuntimeFolder() {
    if (const char* dir = std::getenv("VEXLO_CHANNEL_DIR"); dir != nullptr && *dir != '\0') return {dir, {}};
    std::string dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        dir = std::string(runtime) + "/vexlo";
    else
        dir = "/tmp/vexlo-" + std::to_string(::geteuid());
    std::string error;
    if (!MakePrivateFolder(dir, error)) return {{}, error};
    return {dir, {}};
}

}  // namespace vexlo::platform
