#include "DesktopSoftware.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <thread>

extern char** environ;

namespace vexlo::handheld {

std::string PlatformLibraryName(std::string_view desktopName) {
    std::string base(desktopName);
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") base.resize(base.size() - 4);
    }
    return "lib" + base + ".so";
}

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The file of a library in a folder: the exact name, else a name that differs
// only in case.
std::filesystem::path FindLibraryFile(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exact = folder / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    const std::string wanted = Lower(name);
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (Lower(it->path().filename().string()) == wanted) return it->path();
    return exact;
}
}  // namespace

Library::Library(const std::filesystem::path& folder, std::string_view desktopName) {
    const std::filesystem::path file = FindLibraryFile(folder, PlatformLibraryName(desktopName));
    // A path with a slash: dlopen never searches the system's folders for it.
    handle_ = dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

void* Library::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

namespace {
bool g_managerStarts = true;
}  // namespace

void SetHotSyncManagerStarts(bool enabled) { g_managerStarts = enabled; }

bool StartHotSyncManager(const std::filesystem::path& resFolder) {
    if (!g_managerStarts) return false;
    const Library condMgr(resFolder, "CondMgr.dll");
    auto* getPath = condMgr.Function<CmGetHotSyncExecPathFn>("CmGetHotSyncExecPath");
    if (!getPath) return false;
    char path[260] = {0};
    int size = 100;
    if (getPath(path, &size) != 0 || path[0] == '\0') return false;
    path[sizeof path - 1] = '\0';

    char* argv[] = {path, nullptr};
    pid_t pid = 0;
    // The manager outlives the program: it gets no share of its terminal or pipes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // none of the program's files or sockets
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int rc = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return false;
    // The program is not waited for; a watcher reaps it so it leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace vexlo::handheld
