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

// Runs the restore in `workingFolder` if the settings say backup mode was on.
void RestoreNormalModeAtStartup(const std::filesystem::path& workingFolder);

}  // namespace vexlo
