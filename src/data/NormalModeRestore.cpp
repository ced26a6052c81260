#include "NormalModeRestore.h"

#include <iostream>

#include "CycleArchive.h"
#include "FolderMove.h"
#include "platform/Registry.h"

namespace vexlo {

namespace fs = std::filesystem;

namespace {
std::function<void(const std::string&)>& Reporter() {
    static std::function<void(const std::string&)> reporter = [](const std::string& message) {
        std::cerr << "Vexlo: " << message << "\n";
    };
    return reporter;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

constexpr const char* kFailed = "Failed to restore normal mode";
}  // namespace

void SetStartupErrorReporter(std::function<void(const std::string&)> reporter) { Reporter() = std::move(reporter); }

void ReportStartupError(const std::string& message) { Reporter()(message); }

void RestoreNormalModeAtStartup(const fs::path& workingFolder) {
    auto& registry = platform::Registry::Current();
    const fs::path images = workingFolder / "images";
    const fs::path setAside = workingFolder / "tmpBkImages";
    std::error_code ec;

    if (registry.ReadDword(platform::kZeltInfoKey, "IsBkMode").value_or(0) != 1) {
        // A switch to an archive that stopped after setting the working photos
        // aside, before it was recorded: they go back.
        if (!Exists(images) && fs::is_directory(setAside, ec)) MoveFolder(setAside, images, ec);
        return;
    }

    // Backup mode: `images` holds the archive's photos, "tmpBkImages" the
    // working ones. Each move is done only when its folder is still there, so
    // a restore that stopped between the moves is completed now.
    if (Exists(setAside)) {
        if (Exists(images)) {
            const std::string archive = registry.ReadString(platform::kZeltInfoKey, "UserInfo").value_or("");
            // The setting is outside input: the photos go back only under the
            // name of an archive that exists.
            if (!cycles::IsExistingArchive(workingFolder, archive))
                ec = std::make_error_code(std::errc::invalid_argument);
            else
                MoveFolder(images, cycles::ArchivePhotoFolder(workingFolder, archive), ec);  // never over a folder
            if (ec) {
                ReportStartupError(kFailed);
                return;
            }
        }
        MoveFolder(setAside, images, ec);
        if (ec) {
            // The archive's photos are back under their name; the next start
            // brings the working ones back.
            ReportStartupError(kFailed);
            return;
        }
    }
    // Without set-aside photos the working ones are in `images` already.
    registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", 0);
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", "");
}

}  // namespace vexlo
