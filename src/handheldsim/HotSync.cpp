// Stand-in for the handheld's synchronisation manager. One instance runs per
// person (per state folder, HandheldState.h); a second start records
// "already running" and ends. It runs until asked to close (HotSync.close,
// which HsSetAppStatus(0, 0) writes), until its state folder or its own
// program folder goes away, or until it is terminated. On request
// (HotSync.sync) it synchronises: the queued files move to "installed", and
// the program is told that its data may have changed (window message 0xBEC4,
// wParam 2), as the real conduit's notifier does.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HandheldState.h"
#include "platform/WindowChannel.h"

namespace fs = std::filesystem;

namespace {
volatile std::sig_atomic_t g_stop = 0;
constexpr unsigned kDataChangedMessage = 0xBEC4;

void Log(const fs::path& home, const char* what) {
    std::ofstream(home / "HotSync.log", std::ios::app) << std::time(nullptr) << " " << getpid() << " " << what << "\n";
}

void Synchronise(const fs::path& home) {
    std::error_code ec;
    std::ofstream(home / "HotSync.syncing").put('\n');
    for (auto user = fs::directory_iterator(home / "install", ec); !ec && user != fs::directory_iterator();
         user.increment(ec)) {
        std::error_code fileError;
        const fs::path target = home / "installed" / user->path().filename();
        fs::create_directories(target, fileError);
        for (auto file = fs::directory_iterator(user->path(), fileError);
             !fileError && file != fs::directory_iterator(); file.increment(fileError)) {
            std::error_code moveError;
            fs::rename(file->path(), target / file->path().filename(), moveError);
        }
    }
    long count = 0;
    {
        std::ifstream in(home / "HotSync.synced");
        in >> count;
    }
    // The program learns of the change as from the conduit's notifier.
    vexlo::platform::SendMessage(vexlo::platform::kMainWindowClass, kDataChangedMessage, 2, 0);
    fs::remove(home / "HotSync.syncing", ec);
    std::ofstream(home / "HotSync.synced.part", std::ios::trunc) << count + 1 << "\n";
    fs::rename(home / "HotSync.synced.part", home / "HotSync.synced", ec);
    Log(home, "synchronised");
}
}  // namespace

int main(int, char** argv) {
    std::error_code ec;
    const fs::path programFolder = fs::absolute(argv[0], ec).parent_path();
    const fs::path home = vexlo::handheldsim::Home();
    fs::create_directories(home, ec);

    const int lock = ::open((home / "HotSync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return 1;
    if (!vexlo::handheldsim::TakeManagerLock(lock)) {
        Log(home, "already running");
        return 0;
    }
    // A close request left from before this start is not meant for it.
    fs::remove(home / "HotSync.close", ec);
    Log(home, "started");
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    while (!g_stop) {
        if (fs::exists(home / "HotSync.close", ec)) {
            fs::remove(home / "HotSync.close", ec);
            break;
        }
        if (!fs::exists(home, ec) || !fs::exists(programFolder, ec)) break;  // its folders were removed
        if (fs::exists(home / "HotSync.sync", ec)) {
            fs::remove(home / "HotSync.sync", ec);
            Synchronise(home);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Log(home, "stopped");
    return 0;
}
