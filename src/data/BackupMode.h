#pragma once
// Backup mode: the whole program works on an archived cycle (its database
// through the temporary data source, its photos as the images folder) until
// normal mode is restored. These routines switch the data source name, the
// photo folders and the settings; the caller reconnects the controllers
// (through `reconnectAll`) and tells the person.
#include <filesystem>
#include <functional>
#include <string>

namespace vexlo::cycles {

inline constexpr const char* kParkedImages = "tmpBkImages";

enum class SwitchResult {
    Done,
    NoArchive,   // the value names no existing archive
    MoveFailed,  // a folder move failed; nothing was changed
    SettingsNotWritten,  // the settings could not record the switch; nothing was changed
};

// Switches to the archive `baseName` (a value of the backup list). The
// settings record backup mode (`IsBkMode` 1, `UserInfo` the archive) before
// any folder moves, and are read back: a start after any interruption then
// knows where the photos belong. When they cannot be written nothing moves.
SwitchResult EnterBackupMode(const std::filesystem::path& workingFolder, const std::string& baseName,
                             const std::function<void()>& reconnectAll);
// Completes what a View interrupted between its folder moves left (the
// program ended in between): the working photos go back to `images`, the
// archive's back to their folder. Run at start-up before the restore of
// normal mode; does nothing unless a View was under way.
void RecoverInterruptedView(const std::filesystem::path& workingFolder);
// Back to the working database and photos. NoArchive when the settings do not
// name the archive being viewed.
SwitchResult LeaveBackupMode(const std::filesystem::path& workingFolder, const std::function<void()>& reconnectAll);

}  // namespace vexlo::cycles
