#pragma once
// The exports of Tessaly (libtessaly.so), the library the setup program uses
// to register and remove the product's conduit with the handheld's desktop
// software, queue the handheld package for a HotSync user, prepare the
// database and end a running program at uninstall. All texts are narrow
// (one byte a character, as the setup program passes them). Each export has a
// function type here for callers that load the library at run time.
#include <cstdint>

extern "C" {
// Registers the conduit from the setup folder (removing an older
// registration first); `owner` is the setup program's window (a GtkWindow),
// which owns the "Select User" dialog. Always 1.
typedef int TessalyInstallShieldInstallConduitFn(void* owner, const char* ignored, const char* setupFolder);
// Does nothing; always true (1).
typedef int TessalyInstallShieldUninstallConduitFn(const char*, const char*, const char*, const char*, const char*);
typedef int TessalyInstallConduitFn(const char* librariesFolder, const char* conduitFolder, const char* creator,
                                    const char* conduitFile, const char* packageFile, const char* directoryName,
                                    const char* displayName, int priority, const char* information);
typedef int TessalyUninstallConduitFn(const char* librariesFolder, const char* creator);
typedef int TessalyCloseHotsyncFn(const char*, const char*, const char* hsApiFolder);
typedef int TessalyDecodePCIErrorCodeFn(int code);
typedef void* TessalyUninstInitializeFn(void*, void*, long);
typedef int TessalyUninstUnInitializeFn(void*, void*, long);
}

namespace tessaly {

inline constexpr int kErrCondMgrMissing = -1201;
inline constexpr int kErrCondMgrInvalid = -1202;
inline constexpr int kErrHsApiMissing = -1203;
inline constexpr int kErrConduitMissing = -1204;
inline constexpr int kErrHotSyncRunning = -1205;
// Nobody was chosen in the "Select User" dialog (or no dialog could be shown):
// the conduit is registered, but nothing is queued and the database is not prepared.
inline constexpr int kErrNoUserChosen = -1206;

}  // namespace tessaly
