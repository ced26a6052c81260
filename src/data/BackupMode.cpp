#include "BackupMode.h"

#include "CycleArchive.h"
#include "DataSource.h"
#include "FolderMove.h"
#include "ProcessState.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace vexlo::cycles {

namespace {
// True when both values were written.
bool WriteMode(bool backup, const std::string& archive) {
    auto& registry = platform::Registry::Current();
    return registry.CreateKey(platform::kZeltInfoKey) &&
           registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", backup ? 1 : 0) &&
           registry.WriteString(platform::kZeltInfoKey, "UserInfo", archive);
}
}  // namespace

SwitchResult EnterBackupMode(const fs::path& workingFolder, const std::string& baseName,
                             const std::function<void()>& reconnectAll) {
    if (!IsExistingArchive(workingFolder, baseName)) return SwitchResult::NoArchive;
    const fs::path archive = ArchiveDatabaseFile(workingFolder, baseName);
    // The temporary data source must reach this archive and nothing else.
    if (!RegisterDataSource(kBackupDataSource, archive) || DataSourceFile(kBackupDataSource) != archive) {
        RemoveDataSource(kBackupDataSource);
        return SwitchResult::MoveFailed;
    }
    const fs::path images = workingFolder / "images";
    const fs::path parked = workingFolder / kParkedImages;
    const fs::path photos = ArchivePhotoFolder(workingFolder, baseName);
    std::error_code ec;

    // The settings first: the switch is recorded before anything moves, so
    // that the next start puts the photo folders back whatever happens from
    // here (RestoreNormalModeAtStartup). A failed switch puts them back as
    // they were.
    auto& registry = platform::Registry::Current();
    const auto previousMode = registry.ReadDword(platform::kZeltInfoKey, "IsBkMode");
    const auto previousArchive = registry.ReadString(platform::kZeltInfoKey, "UserInfo");
    const auto putBack = [&] {
        if (previousMode) registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", *previousMode);
        else registry.DeleteValue(platform::kZeltInfoKey, "IsBkMode");
        if (previousArchive) registry.WriteString(platform::kZeltInfoKey, "UserInfo", *previousArchive);
        else registry.DeleteValue(platform::kZeltInfoKey, "UserInfo");
    };
    const bool recorded = WriteMode(true, baseName) &&
                          registry.ReadDword(platform::kZeltInfoKey, "IsBkMode") == 1u &&
                          registry.ReadString(platform::kZeltInfoKey, "UserInfo") == baseName;
    if (!recorded) {
        putBack();
        RemoveDataSource(kBackupDataSource);
        return SwitchResult::SettingsNotWritten;
    }
    if (!MoveFolder(images, parked, ec)) {
        putBack();
        RemoveDataSource(kBackupDataSource);
        return SwitchResult::MoveFailed;
    }
    bool shown = false;
    if (fs::exists(fs::symlink_status(photos, ec))) {
        shown = MoveFolder(photos, images, ec);
    } else {
        // An archive without photos shows none, and restoring gives it an
        // (empty) photo folder instead of failing.
        shown = fs::create_directory(images, ec) && !ec;
    }
    if (!shown) {
        std::error_code undo;
        MoveFolder(parked, images, undo);
        putBack();
        RemoveDataSource(kBackupDataSource);
        return SwitchResult::MoveFailed;
    }
    DataSourceName = kBackupDataSource;
    BackupMode = true;
    if (reconnectAll) reconnectAll();
    return SwitchResult::Done;
}

// Works while the mode flag is not set. A parked folder and a valid archive name must both be
// there, otherwise nothing is moved.
void RecoverInterruptedView(const fs::path& workingFolder) {
    auto& registry = platform::Registry::Current();
    if (registry.ReadDword(platform::kZeltInfoKey, "IsBkMode").value_or(0) == 1) return;
    const fs::path images = workingFolder / "images";
    const fs::path parked = workingFolder / kParkedImages;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(parked, ec))) return;
    const std::string archive = registry.ReadString(platform::kZeltInfoKey, "UserInfo").value_or("");
    if (!ParseArchiveBaseName(archive)) return;  // no View was under way: nothing is known
    // If the interruption came after the first move alone, no images folder exists and this step
    // is skipped. If the archive's photos were already in place, they go back to the archive
    // first.
    if (fs::exists(fs::symlink_status(images, ec)) &&
        !MoveFolder(images, ArchivePhotoFolder(workingFolder, archive), ec))
        return;  // both names taken: left for a person to sort out
    // The name is cleared once the parked images are back. If that move fails, it stays, and a
    // later call can try again.
    if (MoveFolder(parked, images, ec)) registry.WriteString(platform::kZeltInfoKey, "UserInfo", "");
}

SwitchResult LeaveBackupMode(const fs::path& workingFolder, const std::function<void()>& reconnectAll) {
    const auto archive = platform::Registry::Current().ReadString(platform::kZeltInfoKey, "UserInfo");
    // The name becomes part of a folder path, so a missing or malformed one stops the switch
    // before anything moves.
    if (!archive || !ParseArchiveBaseName(*archive)) return SwitchResult::NoArchive;
    const fs::path images = workingFolder / "images";
    const fs::path parked = workingFolder / kParkedImages;
    const fs::path photos = ArchivePhotoFolder(workingFolder, *archive);
    std::error_code ec;
    if (!MoveFolder(images, photos, ec)) return SwitchResult::MoveFailed;
    // If the parked images cannot return, the archive's photos go back into view. The flag, the
    // name and the data source are still untouched then, so backup mode simply continues.
    if (!MoveFolder(parked, images, ec)) {
        std::error_code undo;
        MoveFolder(photos, images, undo);
        return SwitchResult::MoveFailed;
    }
    RemoveDataSource(kBackupDataSource);
    DataSourceName = kMainDataSource;
    BackupMode = false;
    // The folders are back already. Settings that cannot say so any more are
    // harmless: a start that finds backup mode recorded without the working
    // photos set aside only clears them.
    WriteMode(false, "");
    if (reconnectAll) reconnectAll();
    return SwitchResult::Done;
}

}  // namespace vexlo::cycles
