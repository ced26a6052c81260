// Stand-in for the HotSync interface library: whether the manager of the
// per-person state folder runs, whether it is synchronising, and closing or
// starting it.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

#include "HandheldState.h"

extern char** environ;

namespace {
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool StartManager() {
    std::string path = OwnFolder() + "/HotSync";
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// 0 while the HotSync manager runs, -1 otherwise.
EXPORT long HsCheckApiStatus() { return vexlo::handheldsim::ManagerRunning(vexlo::handheldsim::Home()) ? 0 : -1; }

// `status` receives 1 while a synchronisation runs, else 0.
EXPORT long HsGetSyncStatus(unsigned long* status) {
    if (!status) return -1;
    std::error_code ec;
    *status = std::filesystem::exists(vexlo::handheldsim::Home() / "HotSync.syncing", ec) ? 1 : 0;
    return 0;
}

// (0, 0) asks the manager to close; (1, 0) starts it.
EXPORT long HsSetAppStatus(int status, unsigned long) {
    const auto home = vexlo::handheldsim::Home();
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    if (status == 0) {
        std::ofstream(home / "HotSync.close").put('\n');
        return 0;
    }
    if (status == 1) return StartManager() ? 0 : -1;
    return -1;
}
