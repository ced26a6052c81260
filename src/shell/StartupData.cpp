#include "StartupData.h"

#include "PageControllers.h"
#include "StartupTimes.h"
#include "WorkingFolder.h"
#include "data/DataSource.h"
#include "data/DatabaseCheck.h"
#include "data/NormalModeRestore.h"
#include "data/QuenbyDB.h"
#include "platform/Printing.h"
#include "platform/Registry.h"

namespace vexlo::shell {

StartupData::StartupData(std::filesystem::path folder, bool stopAfterFailedRestore) {
    // The restore reports a photo folder it could not bring back; the main
    // thread says so once the work is done. Only this thread reports until then.
    SetStartupErrorReporter([this](const std::string& message) { result_.messages.push_back(message); });
    thread_ = std::thread([this, folder = std::move(folder), stopAfterFailedRestore] {
        Run(folder, stopAfterFailedRestore);
    });
}

StartupData::~StartupData() {
    if (thread_.joinable()) thread_.join();
}

StartupData::Result StartupData::Wait() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
}

void StartupData::Run(const std::filesystem::path& folder, bool stopAfterFailedRestore) {
    // The data source, and the photo folders back in normal mode when the
    // last run ended in backup mode: before the delivered files fill in what
    // is missing, so that a half-done restore finds its folders as they were.
    CQuenbyDB::PrepareProcess();
    MarkStartupStep("prepare");
    if (stopAfterFailedRestore && !result_.messages.empty()) {
        result_.stopped = true;
        return;
    }
    const auto prepared = PrepareWorkingFolder(folder, DeliveryFolder());
    if (!prepared.ok) {
        result_.failure = prepared.error;
        return;
    }
    MarkStartupStep("folder");
    // Every page reads the database: one that cannot be used is named, and
    // the run ends, instead of showing empty pages. The file is never
    // replaced (the delivered database fills in only a missing one).
    const auto database = folder / "res" / kDatabaseFileName;
    if (const auto reason = CheckDatabase(kMainDataSource, database)) {
        result_.failure = DatabaseUnusableMessage(database, *reason);
        return;
    }
    MarkStartupStep("check");
    // Printing reads the page-setup keys; on a first start there are none yet.
    platform::CreatePrintSettingKeys(platform::Registry::Current());
    result_.controllers = std::make_unique<PageControllers>();
    MarkStartupStep("controllers");
}

}  // namespace vexlo::shell
