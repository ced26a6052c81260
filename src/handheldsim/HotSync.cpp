// Stand-in for the handheld's synchronisation manager. One instance runs per
// folder; every start is recorded in HotSync.log beside the program. It runs
// until the file HotSync.close appears in its folder, the folder goes away or
// it is terminated.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
volatile std::sig_atomic_t g_stop = 0;

void Log(const fs::path& folder, const char* what) {
    std::ofstream(folder / "HotSync.log", std::ios::app) << std::time(nullptr) << " " << getpid() << " " << what
                                                         << "\n";
}
}  // namespace

int main(int, char** argv) {
    std::error_code ec;
    const fs::path self = fs::absolute(argv[0], ec);
    const fs::path folder = self.parent_path();

    const int lock = ::open((folder / "HotSync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return 1;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        Log(folder, "already running");
        return 0;
    }
    Log(folder, "started");
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    const fs::path closeRequest = folder / "HotSync.close";
    while (!g_stop) {
        if (fs::exists(closeRequest, ec)) {
            fs::remove(closeRequest, ec);
            break;
        }
        if (!fs::exists(folder, ec)) break;  // its installation was removed
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Log(folder, "stopped");
    return 0;
}
