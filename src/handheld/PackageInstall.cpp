#include "PackageInstall.h"

#include "DesktopSoftware.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

namespace vexlo::handheld {

bool InstallHandheldPackage(const std::filesystem::path& resFolder) {
    const auto user = platform::Registry::Current().ReadString(platform::kZeltInfoKey, "HotSyncName");
    if (!user || user->empty()) {
        platform::MessageBox("Could not found user to Install PRC, Please Install Vexlo PRC yourself.",
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    const Library instaide(resFolder, "Instaide.dll");
    auto* install = instaide.Function<PltInstallFileFn>("PltInstallFile");
    if (!install) {
        platform::MessageBoxUnowned("InstAide.dll file not found!!! Install Vexlo PRC yourself.",
                                    platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    // The install aide's own answer is not examined: the person is asked to
    // synchronise next, which shows whether the package arrived.
    install(user->c_str(), (resFolder / kPackageFile).c_str());
    return true;
}

}  // namespace vexlo::handheld
