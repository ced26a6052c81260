// Stand-in for the HotSync interface library: whether the manager of the
// per-person state folder runs, whether it is synchronising, and closing or
// starting it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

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

// Starts the manager detached from the caller: a short-lived child starts it
// and ends at once, so the manager belongs to no one and leaves no zombie,
// and nothing of this library keeps running once the caller unloads it.
bool StartManager() {
    const std::string path = OwnFolder() + "/HotSync";
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setsid();
        const pid_t manager = fork();
        if (manager == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            close_range(3, ~0U, 0);  // none of the caller's files
            execve(path.c_str(), argv, environ);
            _exit(127);
        }
        _exit(manager < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
