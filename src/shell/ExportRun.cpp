#include "ExportRun.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "WorkingFolder.h"
#include "controllers/reports/CsvExport.h"
#include "data/DataSource.h"
#include "data/DatabaseCheck.h"
#include "data/DbSession.h"

namespace vexlo::shell {

int RunCsvExport(const platform::CommandLine& commandLine) {
    // A relative folder is relative to where the program was started.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(*commandLine.exportCsvFolder, ec);
    if (ec) folder = *commandLine.exportCsvFolder;

    std::filesystem::path database;
    if (IsServerMode()) {
        // The server's data: the working folder and its file are not used.
        if (const auto reason = CheckDatabase(kMainDataSource, {})) {
            std::cerr << "vexlo: " << ServerUnusableMessage(*reason) << "\n";
            return 1;
        }
    } else {
        const auto working = DefaultWorkingFolder();
        std::filesystem::create_directories(working, ec);
        if (ec || chdir(working.c_str()) != 0) {
            std::cerr << "vexlo: cannot enter the working folder " << working.string() << "\n";
            return 1;
        }
        // Only what reading needs: the delivered database where there is none,
        // and the data source on it. Nothing a running program relies on (its
        // backup mode, its photo folders) is touched.
        const auto prepared = PrepareWorkingFolder(working, DeliveryFolder());
        if (!prepared.ok) {
            std::cerr << "vexlo: " << prepared.error << "\n";
            return 1;
        }
        database = working / "res" / kDatabaseFileName;
        RegisterDataSource(MainRegistrationAttributes(working));
        if (const auto reason = CheckDatabase(kMainDataSource, database)) {
            std::cerr << "vexlo: " << DatabaseUnusableMessage(database, *reason) << "\n";
            return 1;
        }
    }

    DbSession db;  // the process-wide data source: the server in server mode
    if (!db.IsConnected()) {
        std::cerr << "vexlo: "
                  << (IsServerMode() ? ServerUnusableMessage(db.LastError())
                                     : "the database " + database.string() + " cannot be opened")
                  << "\n";
        return 1;
    }
    if (commandLine.exportUser && !db.UserExists(static_cast<std::uint8_t>(*commandLine.exportUser))) {
        std::cerr << "vexlo: --user " << *commandLine.exportUser << ": there is no user with this id\n";
        return 2;
    }
    const auto result = reports::ExportCsv(db, folder, commandLine.exportUser);
    const std::string text = reports::DescribeExport(result, folder);
    if (!result.ok) {
        std::cerr << "vexlo: " << text << "\n";
        return 1;
    }
    std::cout << text << "\n";
    return 0;
}

}  // namespace vexlo::shell
