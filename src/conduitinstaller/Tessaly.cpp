// Tessaly: the conduit installer library used by the setup program.
#include "Tessaly.h"

#include <odbcinst.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "SelectUser.h"
#include "data/DataSource.h"
#include "data/DbSession.h"
#include "data/Value.h"
#include "handheld/DesktopSoftware.h"
#include "pagehost/PageHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"

namespace fs = std::filesystem;
using namespace vexlo;

namespace {

// The creator id under which the conduit is registered. Installing, the removal before a new
// installation and the final uninstall all use it, so a changed value would leave a conduit
// registered earlier under the old id behind.
constexpr const char* kCreator = "Zelt";
constexpr const char* kConduitFile = "VexloDB.dll";
constexpr const char* kNotifierFile = "VexloNotify.dll";
constexpr const char* kPackageFile = "Vexlo.prc";
constexpr const char* kConduitDirectory = "Vexlo";
constexpr int kConduitPriority = 2;
constexpr const char* kConduitInformation = "Conduit for Vexlo Version 2.0c";
constexpr const char* kProgramFile = "Vexlo.exe";
// Ends in a backslash because the program's file name is appended directly to form the key.
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
// WM_COMMAND, with the command's number sent beside it as the first message parameter.
constexpr unsigned kWmCommand = 0x0111;
constexpr unsigned long kExitCommand = 32772;

// The library's own state.
bool g_loaded = false;  // its module handle is known once it is loaded
// The setup folder and owner window are set by InstallShieldInstallConduit and read further down
// in InstallConduit. They reach it through these globals because its parameters have no place for
// them.
fs::path g_setupFolder;
void* g_owner = nullptr;
std::string g_userName;

// Runs when the shared library is loaded, before a caller can reach an exported function.
__attribute__((constructor)) void OnLoad() { g_loaded = true; }

// Constructing a path from a null pointer is undefined, and the folders come from callers across a
// C interface. Null becomes the empty path, so a file name joined to it is relative to the current
// directory.
fs::path Folder(const char* text) { return text ? fs::path(text) : fs::path(); }

// Stopping and starting the HotSync manager, polling its state every 500 ms
// for at most 30 seconds.
class HotSync {
public:
    // Looks the three functions up once; one that is not found stays null and is tested before
    // use. The destructor may still call them, so a HotSync object must be declared after its
    // Library, as the functions below do, to be destroyed before it.
    explicit HotSync(const handheld::Library& hsApi)
        : check_(hsApi.Function<handheld::HsCheckApiStatusFn>("HsCheckApiStatus")),
          set_(hsApi.Function<handheld::HsSetAppStatusFn>("HsSetAppStatus")),
          status_(hsApi.Function<handheld::HsGetSyncStatusFn>("HsGetSyncStatus")) {}

    // A status of 0 means the manager is running. Without the function it counts as not running.
    [[nodiscard]] bool Running() const { return check_ && check_() == 0; }
    // The call's own result and the status it fills in are separate: only a successful call with a
    // nonzero status counts as a synchronisation, and a failed query counts as none.
    [[nodiscard]] bool Synchronising() const {
        unsigned long status = 0;
        return status_ && status_(&status) == 0 && status != 0;
    }
    // Does nothing when the manager is not running, so the destructor will not start one that was
    // closed beforehand. Otherwise the stop is remembered even if the wait runs out; the later
    // Start then checks the real state again.
    void Stop() {
        if (!check_ || !Running()) return;
        if (set_) set_(0, 0);
        stopped_ = true;
        Wait(false);
    }
    // Clears the mark first, so the destructor does not start the manager a second time. It does
    // not ask whether Stop was ever called: an explicit call also starts a manager that was closed
    // from the beginning.
    void Start() {
        stopped_ = false;
        if (!check_ || Running()) return;
        if (set_) set_(1, 0);
        Wait(true);
    }
    // Leaves the manager closed at the end.
    void LeaveStopped() { stopped_ = false; }
    // Started again when it was stopped here and is still stopped.
    ~HotSync() {
        // Covers the early returns between Stop and the explicit Start, such as a failed setter in
        // InstallConduit.
        if (stopped_) Start();
    }

private:
    // Returns as soon as the wanted state is seen, and also silently when the time is up, so the
    // callers cannot tell the two apart.
    void Wait(bool running) const {
        for (int i = 0; i < 60 && Running() != running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    handheld::HsCheckApiStatusFn* check_;
    handheld::HsSetAppStatusFn* set_;
    handheld::HsGetSyncStatusFn* status_;
    bool stopped_ = false;
};

// The HotSync manager's path from the conduit manager; 0 or its error code.
long HotSyncManagerPath(const handheld::Library& condMgr, std::string& path) {
    // Both callers ask this before they touch HotSync, so an error here leaves the manager as it
    // was. On an error `path` is not changed.
    auto* getPath = condMgr.Function<handheld::CmGetHotSyncExecPathFn>("CmGetHotSyncExecPath");
    if (!getPath) return tessaly::kErrCondMgrInvalid;
    char buffer[260] = {0};
    int size = sizeof buffer;
    const long rc = getPath(buffer, &size);
    if (rc != 0) return rc;
    // Ends the text even if the call filled all 260 bytes.
    buffer[sizeof buffer - 1] = '\0';
    path = buffer;
    return 0;
}

// Registers the data source on the delivered database and makes the chosen
// HotSync user its first user (the name passed as a parameter, as it stands).
void PrepareDatabase(const fs::path& conduitFolder, const std::string& userName) {
    if (RegisterDataSource(kMainDataSource, conduitFolder / kDatabaseFileName)) {
        DbSession db(kMainDataSource);
        // A second installation does not add a second user 1.
        if (db.IsConnected() && !db.UserExists(1))
            db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (1, ?, ?, 0, 32)",
                       {userName, std::string(DefaultUserGoal())});
    }
    // Written whether or not the data source could be registered.
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kZeltInfoKey);
    registry.WriteString(platform::kZeltInfoKey, "HotSyncName", userName);
}

// The ODBC driver manager and the driver the program asks for must be
// known; the driver is the engine's, registered by its package.
void CheckOdbcDrivers() {
    char folder[512] = {0};
    WORD length = 0;
    if (!SQLInstallDriverManager(folder, sizeof folder, &length)) return;
    // "Microsoft Access Driver (*.mdb)" is served by the SQLite 3 driver
    // (DriverFor); nothing is installed system-wide from here.
    (void)DriverFor(kAccessDriverName);
}

// The codes from -1000 to -1017 are the conduit manager's, which InstallConduit and
// UninstallConduit pass on unchanged; the named ones are this library's own. The map is built on
// the first call and kept.
const std::map<int, const char*>& ErrorTexts() {
    static const std::map<int, const char*> texts = {
        {-1000, "Error: Unknown Conduit Manager error!\n"},
        {-1001, "Error: Conduit Manager, index out of range!\n"},
        {-1002, "Error: Conduit Manager, unable to delete conduit!\n"},
        {-1003, "Error: Conduit Manager, conduit not previously installed!\n"},
        {-1004, "Error: Conduit Manager, out of memory!\n"},
        {-1005, "Error: Conduit Manager, creator id already in use!\n"},
        {-1006, "Error: Conduit Manager, unable to access registry!\n"},
        {-1007, "Error: Conduit Manager, unable to create conduit!\n"},
        {-1008, "Error: Conduit Manager, unable to set conduit value!\n"},
        {-1009, "Error: Conduit Manager, invalid handle passed!\n"},
        {-1010, "Error: Conduit Manager, buffer too small!\n"},
        {-1011, "Error: Conduit Manager, value not found!\n"},
        {-1012, "Error: Conduit Manager, invalid creator id!\n"},
        {-1013, "Error: Conduit Manager, invalid pointer passed!\n"},
        {-1014, "Error: Conduit Manager, unable to install conduit!\n"},
        {-1015, "Error: Conduit Manager, invalid conduit type!\n"},
        {-1016, "Error: Conduit Manager, invalid COM port type!\n"},
        {-1017, "Error: Conduit Manager, function no longer supported!\n"},
        {tessaly::kErrCondMgrMissing, "Error: CondMgr.dll not included with installer!\n"},
        {tessaly::kErrCondMgrInvalid, "Error: invalid CondMgr.dll!\n"},
        {tessaly::kErrHsApiMissing, "Error: HSAPI.dll not found!\n"},
        {tessaly::kErrConduitMissing, "Error: conduit dll not found!\n"},
        {tessaly::kErrHotSyncRunning, "Error: HotSync in progress!\n"},
        {tessaly::kErrNoUserChosen, "Error: no handheld user chosen!\n"},
    };
    return texts;
}

}  // namespace

// C linkage keeps the plain names, so a caller can look the functions up by them; the visibility
// exports them even when the library is built with hidden symbols.
#define TESSALY_EXPORT extern "C" __attribute__((visibility("default")))

// Works in two stages. The files, libraries, functions and manager path are checked first, while
// nothing has been changed. Then HotSync is stopped, the conduit and notifier are registered, the
// user is chosen, HotSync is started, and the package and database follow. An error in the second
// stage does not undo the registrations already made.
TESSALY_EXPORT int InstallConduit(const char* librariesFolder, const char* conduitFolder, const char* creator,
                                  const char* conduitFile, const char* packageFile, const char* directoryName,
                                  const char* /*displayName*/, int priority, const char* information) {
    const fs::path libraries = Folder(librariesFolder), conduits = Folder(conduitFolder);
    if (!creator || !conduitFile || !packageFile || !directoryName || !information) return tessaly::kErrConduitMissing;
    const fs::path conduit = conduits / conduitFile;
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be read counts as a
    // missing conduit and no exception crosses the C interface.
    if (!fs::exists(conduit, ec)) return tessaly::kErrConduitMissing;

    const handheld::Library condMgr(libraries, "CondMgr.dll");
    if (!condMgr.Loaded()) return tessaly::kErrCondMgrMissing;
    auto* install = condMgr.Function<handheld::CmInstallCreatorFn>("CmInstallCreator");
    auto* setName = condMgr.Function<handheld::CmSetCreatorNameFn>("CmSetCreatorName");
    auto* setDirectory = condMgr.Function<handheld::CmSetCreatorDirectoryFn>("CmSetCreatorDirectory");
    auto* setPriority = condMgr.Function<handheld::CmSetCreatorPriorityFn>("CmSetCreatorPriority");
    auto* setInfo = condMgr.Function<handheld::CmSetCreatorInfoFn>("CmSetCreatorInfo");
    auto* setIntegrate = condMgr.Function<handheld::CmSetCreatorIntegrateFn>("CmSetCreatorIntegrate");
    // CmSetCreatorDirectory is left out of this test because it is optional: without it the
    // directory name is simply not set.
    if (!install || !setName || !setPriority || !setInfo || !setIntegrate) return tessaly::kErrCondMgrInvalid;
    std::string managerPath;
    if (const long rc = HotSyncManagerPath(condMgr, managerPath); rc != 0) return static_cast<int>(rc);

    const handheld::Library hsApi(libraries, "HsApi.dll");
    if (!hsApi.Loaded()) return tessaly::kErrHsApiMissing;
    // Stopped for the change; every return from here on starts it again.
    HotSync hotSync(hsApi);
    if (hotSync.Running()) {
        // Tested before Stop, so a synchronisation under way is not cut off. Nothing was stopped
        // yet, so the destructor leaves the manager alone.
        if (hotSync.Synchronising()) return tessaly::kErrHotSyncRunning;
        hotSync.Stop();
    }

    // A nonzero result is not returned: the settings are skipped, and the notifier, user and
    // package steps still follow. A failing setter, in contrast, ends the installation with its
    // code.
    if (install(creator, 1) == 0) {
        if (const long rc = setName(creator, conduit.c_str()); rc != 0) return static_cast<int>(rc);
        if (setDirectory)
            if (const long rc = setDirectory(creator, directoryName); rc != 0) return static_cast<int>(rc);
        if (const long rc = setPriority(creator, static_cast<unsigned long>(priority)); rc != 0)
            return static_cast<int>(rc);
        if (const long rc = setInfo(creator, information); rc != 0) return static_cast<int>(rc);
        setIntegrate(creator, 0);
    }
    if (auto* registerNotifier = condMgr.Function<handheld::NmRegisterFn>("NmRegister"))
        registerNotifier((conduits / kNotifierFile).c_str());

    {
        // Loaded only to learn whether it is there before the person is asked for a user. The
        // block ends its use at once; it is loaded again below for the package.
        const handheld::Library instaide(libraries, "Instaide.dll");
        if (!instaide.Loaded()) return tessaly::kErrHsApiMissing;
    }
    // The globals live as long as the library, so without this a name from an earlier call could
    // be installed for again.
    g_userName.clear();
    // Without an owner window, as when InstallConduit is called without
    // InstallShieldInstallConduit before it, nobody is asked and the name stays empty.
    if (g_loaded && g_owner) g_userName = tessaly::SelectHotSyncUser(static_cast<GtkWindow*>(g_owner), g_setupFolder);
    hotSync.Start();

    // Without a HotSync user there is nobody to install for: the package,
    // the first user and the setting are left out (the person was told), and
    // the caller hears that the installation is not complete.
    if (g_userName.empty()) return tessaly::kErrNoUserChosen;
    // Stays -1 when PltInstallFile is not found. The database is prepared in either case, so the
    // value returned speaks of the package alone.
    int result = -1;
    {
        const handheld::Library instaide(libraries, "Instaide.dll");
        if (auto* installFile = instaide.Function<handheld::PltInstallFileFn>("PltInstallFile"))
            result = installFile(g_userName.c_str(), (conduits / packageFile).c_str());
    }
    PrepareDatabase(conduits, g_userName);
    CheckOdbcDrivers();
    return result;
}

// Returns 0 or a negative code. A null creator gives -1012, the invalid creator id, but HotSync is
// still stopped and started and the notifier unregistered.
TESSALY_EXPORT int UninstallConduit(const char* librariesFolder, const char* creator) {
    const fs::path libraries = Folder(librariesFolder);
    const handheld::Library condMgr(libraries, "CondMgr.dll");
    if (!condMgr.Loaded()) return tessaly::kErrCondMgrMissing;
    auto* remove = condMgr.Function<handheld::CmRemoveConduitByCreatorIDFn>("CmRemoveConduitByCreatorID");
    if (!remove) return tessaly::kErrCondMgrInvalid;
    auto* unregisterNotifier = condMgr.Function<handheld::NmUnregisterFn>("NmUnregister");
    std::string managerPath;
    if (const long rc = HotSyncManagerPath(condMgr, managerPath); rc != 0) return static_cast<int>(rc);
    const handheld::Library hsApi(libraries, "HsApi.dll");
    if (!hsApi.Loaded()) return tessaly::kErrHsApiMissing;
    HotSync hotSync(hsApi);
    hotSync.Stop();
    const long r = creator ? remove(creator) : -1012;
    // Built from the libraries folder, whereas InstallConduit registers the notifier from the
    // conduit folder. InstallShieldInstallConduit passes one folder for both, so there the two
    // paths agree.
    if (unregisterNotifier) unregisterNotifier((libraries / kNotifierFile).c_str());
    hotSync.Start();
    // Results that are not negative all become 0: 2 gives 0, while -1006 stays -1006.
    return r < 0 ? static_cast<int>(r) : 0;
}

// Removes an earlier registration, then installs afresh with the setup folder serving as both
// libraries and conduit folder. It returns 1 whatever happened, so the caller does not learn of a
// failure from the result.
TESSALY_EXPORT int InstallShieldInstallConduit(void* owner, const char* /*ignored*/, const char* setupFolder) {
    g_setupFolder = Folder(setupFolder);
    g_owner = owner;
    std::error_code ec;
    fs::current_path(g_setupFolder, ec);
    // Moves on to the folder above: for /media/disk/res the current directory becomes /media/disk.
    // If the setup folder could not be entered, the directory stays as it was and the installation
    // goes on.
    if (!ec) fs::current_path(g_setupFolder.parent_path().empty() ? g_setupFolder : g_setupFolder.parent_path(), ec);
    const std::string folder = g_setupFolder.string();
    const int removed = UninstallConduit(folder.c_str(), kCreator);
    // Not being installed is the normal case of a first installation. After another error nothing
    // is installed.
    if (removed == 0 || removed == handheld::kCmErrNotInstalled)
        InstallConduit(folder.c_str(), folder.c_str(), kCreator, kConduitFile, kPackageFile, kConduitDirectory,
                       "Vexlo (Version 2.0c)", kConduitPriority, kConduitInformation);
    return 1;
}

// Does nothing but report 1; the conduit is removed in UninstInitialize.
TESSALY_EXPORT int InstallShieldUninstallConduit(const char*, const char*, const char*, const char*, const char*) {
    return 1;
}

// Returns 0 even if the manager had not closed by the end of the wait; only a missing HsApi.dll is
// reported.
TESSALY_EXPORT int CloseHotsync(const char*, const char*, const char* hsApiFolder) {
    const handheld::Library hsApi(Folder(hsApiFolder), "HsApi.dll");
    if (!hsApi.Loaded()) return tessaly::kErrHsApiMissing;
    HotSync hotSync(hsApi);
    hotSync.Stop();
    hotSync.LeaveStopped();  // the caller goes on without it
    return 0;
}

TESSALY_EXPORT int DecodePCIErrorCode(int code) {
    const auto& texts = ErrorTexts();
    const auto it = texts.find(code);
    // A code without a text shows no message and is shifted instead: -1 returns 1204. For a listed
    // code the result is the button pressed.
    if (it == texts.end()) return code + 1205;
    return tessaly::ShowMessage(it->second, platform::MB_OK | platform::MB_ICONWARNING, "Tessaly.dll");
}

// Undoes the installation before the files are removed, finding the program's folder through its
// App Paths entry. Without that entry nothing is undone. The result is null on every path.
TESSALY_EXPORT void* UninstInitialize(void*, void*, long) {
    const auto program =
        platform::Registry::Current().ReadString(std::string(kAppPathsKey) + kProgramFile, "Path");
    if (!program || program->empty()) return nullptr;
    // A running program is asked to end as its tray menu's Exit would.
    platform::SendMessage(platform::kMainWindowClass, kWmCommand, kExitCommand, 0);
    const fs::path folder = *program;
    // Comes after the request to exit, since the running program may still be using the data
    // source.
    RemoveDataSource(kMainDataSource);
    // The handheld libraries are looked for in the res folder below the program's own.
    const std::string res = (folder / "res").string();
    UninstallConduit(res.c_str(), kCreator);
    return nullptr;
}

TESSALY_EXPORT int UninstUnInitialize(void*, void*, long) { return 0; }
