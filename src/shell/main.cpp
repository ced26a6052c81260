// Vexlo: prepares the working folder, registers the data source and opens
// the database.
#include <unistd.h>

#include <iostream>

#include "WorkingFolder.h"
#include "data/DataSource.h"
#include "data/DbSession.h"

int main() {
    using namespace vexlo;
    const auto folder = shell::DefaultWorkingFolder();
    const auto prepared = shell::PrepareWorkingFolder(folder, shell::DeliveryFolder());
    if (!prepared.ok) {
        std::cerr << "Vexlo: " << prepared.error << "\n";
        return 1;
    }
    for (const auto& file : prepared.copied) std::cout << "Vexlo: prepared " << (folder / file).string() << "\n";
    if (chdir(folder.c_str()) != 0) {
        std::cerr << "Vexlo: cannot enter the working folder " << folder << "\n";
        return 1;
    }
    RegisterDataSource(MainRegistrationAttributes(folder));
    DbSession db;
    const auto users = db.Count("Select count(*) from UserDB");
    const auto foods = db.Count("Select count(*) from USDADB");
    if (!db.IsConnected() || !users) {
        std::cerr << "Vexlo: cannot open the database " << DataSourceFile(kMainDataSource) << ": " << db.LastError()
                  << "\n";
        return 1;
    }
    std::cout << "Vexlo: working folder " << folder.string() << "\n"
              << "Vexlo: database " << DataSourceFile(kMainDataSource).string() << " is open (data source "
              << kMainDataSource << ", " << *users << " users, " << foods.value_or(0) << " reference foods)\n";
    return 0;
}
