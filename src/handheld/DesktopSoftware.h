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

// A library loaded from a folder; empty when it could not be loaded.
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

// Signature of CondMgr's CmGetHotSyncExecPath: a path buffer and its size in/out.
using CmGetHotSyncExecPathFn = long(char* path, int* size);

// Starts the synchronisation manager named by CondMgr in `resFolder`, without
// waiting for it. Nothing happens when the library or the function is
// missing. Returns true when a program was started.
bool StartHotSyncManager(const std::filesystem::path& resFolder);

}  // namespace vexlo::handheld
