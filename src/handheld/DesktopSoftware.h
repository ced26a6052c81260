#pragma once
// Access to the handheld's desktop software: its libraries are loaded at run
// time from a folder and their functions resolved by name.
#include <filesystem>
#include <string>
#include <string_view>

namespace vexlo::handheld {

// The file name this platform gives a library the program knows by its
// desktop name: "CondMgr.dll" -> "libCondMgr.so".
std::string PlatformLibraryName(std::string_view desktopName);

// A library loaded from a folder, its file name matched without regard to
// case ("Instaide.dll" and "InstAide.dll" are the same library); empty when
// it could not be loaded.
class Library {
public:
    Library(const std::filesystem::path& folder, std::string_view desktopName);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
    // The named function, or nullptr.
    template <typename Fn>
    Fn* Function(const char* name) const {
        return reinterpret_cast<Fn*>(Symbol(name));
    }

private:
    [[nodiscard]] void* Symbol(const char* name) const;
    void* handle_ = nullptr;
};

// The functions of the handheld desktop software, as the callers resolve them.
// Creator ids are four-character texts ("Zelt"); 0 is success.
// CondMgr: the HotSync manager's path into a buffer, its size in, the length out.
using CmGetHotSyncExecPathFn = long(char* path, int* size);
using CmInstallCreatorFn = long(const char* creator, int type);
using CmSetCreatorNameFn = long(const char* creator, const char* conduitPath);
using CmSetCreatorDirectoryFn = long(const char* creator, const char* directory);
using CmSetCreatorPriorityFn = long(const char* creator, unsigned long priority);
using CmSetCreatorInfoFn = long(const char* creator, const char* info);
using CmSetCreatorIntegrateFn = long(const char* creator, unsigned long integrate);
using CmRemoveConduitByCreatorIDFn = long(const char* creator);
using NmRegisterFn = long(const char* notifierPath);
using NmUnregisterFn = long(const char* notifierPath);
// HsApi: 0 while the manager runs; the synchronisation status (0: none runs);
// (0, 0) closes the manager, (1, 0) starts it.
using HsCheckApiStatusFn = long();
using HsGetSyncStatusFn = long(unsigned long* status);
using HsSetAppStatusFn = long(int status, unsigned long flags);
// Instaide: the HotSync users and the install queue of each.
using PltGetUserCountFn = int();
using PltGetUserFn = int(unsigned int index, char* name, short* size);
using PltInstallFileFn = int(const char* user, const char* filePath);

// The conduit manager's own error codes the callers rely on.
inline constexpr long kCmErrNotInstalled = -1003;
inline constexpr long kCmErrCreatorInUse = -1005;

// Starts the synchronisation manager named by CondMgr in `resFolder`, without
// waiting for it. Nothing happens when the library or the function is
// missing. Returns true when a program was started.
bool StartHotSyncManager(const std::filesystem::path& resFolder);
// Whether StartHotSyncManager starts anything in this process (a run that
// only renders a page and ends starts no resident manager).
void SetHotSyncManagerStarts(bool enabled);

}  // namespace vexlo::handheld
