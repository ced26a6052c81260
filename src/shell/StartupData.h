#pragma once
// The data side of a start, on a thread of its own while the main thread
// shows the splash and brings up the main window and its page engine: the
// data source registered and the photo folders back in normal mode (when the
// last run ended in backup mode), then the delivered files filled in, the
// database checked, and the page controllers connected, in that order.
// Nothing here shows anything: what the start has to say is kept for the
// main thread, which shows it once the work is done (Wait). So the controller
// constructors run on this thread: they touch the database only, never a
// window, the page or the main loop (none of which waits for them).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::shell {

class PageControllers;

class StartupData {
public:
    struct Result {
        // Photo folders that could not be restored: said, and the start goes on.
        std::vector<std::string> messages;
        // Why the start ends (status 1); no controllers then.
        std::optional<std::string> failure;
        // The start stopped after a failed restore, as asked (failure is empty).
        bool stopped = false;
        std::unique_ptr<PageControllers> controllers;
    };

    // Begins in `folder`, which is the working folder already (the current
    // directory). With `stopAfterFailedRestore` nothing follows a restore that
    // failed (a picture run would show the wrong photos).
    StartupData(std::filesystem::path folder, bool stopAfterFailedRestore);
    ~StartupData();
    StartupData(const StartupData&) = delete;
    StartupData& operator=(const StartupData&) = delete;

    // Waits for the work to end and hands over what it came to (once).
    Result Wait();

private:
    void Run(const std::filesystem::path& folder, bool stopAfterFailedRestore);

    Result result_;
    std::thread thread_;
};

}  // namespace vexlo::shell
