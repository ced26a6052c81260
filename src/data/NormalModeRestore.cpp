#include "NormalModeRestore.h"

#include <iostream>

#include "FolderMove.h"
#include "platform/Registry.h"

namespace vexlo {

namespace {
std::function<void(const std::string&)>& Reporter() {
    static std::function<void(const std::string&)> reporter = [](const std::string& message) {
        std::cerr << "Vexlo: " << message << "\n";
    };
    return reporter;
}

// The archive's photo folder name comes from the settings file; it must name a
// folder directly inside the working folder.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
}  // namespace

void SetStartupErrorReporter(std::function<void(const std::string&)> reporter) { Reporter() = std::move(reporter); }

void ReportStartupError(const std::string& message) { Reporter()(message); }

void RestoreNormalModeAtStartup(const std::filesystem::path& workingFolder) {
    auto& registry = platform::Registry::Current();
    if (registry.ReadDword(platform::kZeltInfoKey, "IsBkMode").value_or(0) != 1) return;
    const std::string archiveImages = registry.ReadString(platform::kZeltInfoKey, "UserInfo").value_or("");

    std::error_code ec;
    if (!IsPlainFolderName(archiveImages)) ec = std::make_error_code(std::errc::invalid_argument);
    else MoveFolder(workingFolder / "images", workingFolder / archiveImages, ec);
    if (ec) {
        ReportStartupError("Failed to restore normal mode");
        return;
    }
    MoveFolder(workingFolder / "tmpBkImages", workingFolder / "images", ec);
    if (ec) return;
    registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", 0);
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", "");
}

}  // namespace vexlo
