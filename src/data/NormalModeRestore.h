#pragma once
// Brings the photo folders back to normal mode when the previous run ended
// while an archived cycle was being viewed.
#include <filesystem>
#include <functional>
#include <string>

namespace vexlo {

// Where the start-up shows a failure ("Failed to restore normal mode"); the
// shell installs a message box, the default writes to standard error.
void SetStartupErrorReporter(std::function<void(const std::string&)> reporter);
void ReportStartupError(const std::string& message);

// Runs the restore in `workingFolder` if the settings say backup mode was on:
// `images` goes back to the archive's name (the setting "UserInfo", taken
// only when it names an existing archive of res/),
// "tmpBkImages" back to `images`, then the settings say normal mode. A move
// whose folder is gone already is skipped, so a restore (or a switch to an
// archive) that stopped between its moves is completed and no photo folder
// is lost. A move that fails shows "Failed to restore normal mode" and leaves
// the settings as they are. Run it before anything creates `images` anew.
void RestoreNormalModeAtStartup(const std::filesystem::path& workingFolder);

}  // namespace vexlo
