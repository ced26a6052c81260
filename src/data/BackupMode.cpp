#include "BackupMode.h"

#include "CycleArchive.h"
#include "DataSource.h"
#include "FolderMove.h"
#include "ProcessState.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace vexlo::cycles {

namespace {
void WriteMode(bool backup, const std::string& archive) {
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kZeltInfoKey);
    registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", backup ? 1 : 0);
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
    if (!MoveFolder(images, parked, ec)) {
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
        RemoveDataSource(kBackupDataSource);
        return SwitchResult::MoveFailed;
    }
    DataSourceName = kBackupDataSource;
    BackupMode = true;
    WriteMode(true, baseName);
    if (reconnectAll) reconnectAll();
    return SwitchResult::Done;
}

SwitchResult LeaveBackupMode(const fs::path& workingFolder, const std::function<void()>& reconnectAll) {
    const auto archive = platform::Registry::Current().ReadString(platform::kZeltInfoKey, "UserInfo");
    if (!archive || !ParseArchiveBaseName(*archive)) return SwitchResult::NoArchive;
    const fs::path images = workingFolder / "images";
    const fs::path parked = workingFolder / kParkedImages;
    const fs::path photos = ArchivePhotoFolder(workingFolder, *archive);
    std::error_code ec;
    if (!MoveFolder(images, photos, ec)) return SwitchResult::MoveFailed;
    if (!MoveFolder(parked, images, ec)) {
        std::error_code undo;
        MoveFolder(photos, images, undo);
        return SwitchResult::MoveFailed;
    }
    RemoveDataSource(kBackupDataSource);
    DataSourceName = kMainDataSource;
    BackupMode = false;
    WriteMode(false, "");
    if (reconnectAll) reconnectAll();
    return SwitchResult::Done;
}

}  // namespace vexlo::cycles
