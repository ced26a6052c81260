#pragma once
// Registration of the program's ODBC data source and the connection settings
// every connection of the program shares.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr const char* kMainDataSource = "KorvaneDB";
inline constexpr const char* kBackupDataSource = "KorvaneDB_temp";
inline constexpr const char* kDatabaseFileName = "KorvaneDB.mdb";
// The driver name the program asks for; DriverFor() maps it to the driver
// this platform has.
inline constexpr const char* kAccessDriverName = "Microsoft Access Driver (*.mdb)";

// The driver (registered name or library file) that serves a driver name of the program.
std::string DriverFor(const std::string& driverName);

// Registers (or re-points) a user data source on the given database file.
// The attributes are "DSN=name;DBQ=path" as the program has always written them.
bool RegisterDataSource(const std::string& attributes);
bool RegisterDataSource(const std::string& dsn, const std::filesystem::path& databaseFile);
// "DSN=KorvaneDB;DBQ=<working folder>/res/KorvaneDB.mdb"
std::string MainRegistrationAttributes(const std::filesystem::path& workingFolder);
bool RemoveDataSource(const std::string& dsn);
// The database file a registered data source points at (empty when none).
std::filesystem::path DataSourceFile(const std::string& dsn);

// --- the data source chosen instead of the working database -------------------
// The setting `DataSource` under the program's registry key holds an ODBC
// connection string to a database server (the driver "PostgreSQL Unicode");
// `--data-source "CONNECTION STRING"` chooses one for a single run. Without
// either the program uses the working folder's database as it always has.
inline constexpr const char* kDataSourceSetting = "DataSource";
// The server the program uses, if any: the one given for this run, else the
// setting (an empty or blank one is no choice).
std::optional<std::string> ServerConnectionString();
bool IsServerMode();
// Chooses a server for this run only (the command-line option); an empty
// string goes back to the setting.
void SetServerForThisRun(std::string connectionString);
// Whether a data source is given as a connection string ("KEY=value;...")
// rather than by a registered name.
bool IsConnectionString(std::string_view dataSource);

// The password of the database file: a setting of the installation.
std::string DatabasePassword();
inline constexpr const char* kDefaultDatabasePassword = "qorvitles";

}  // namespace vexlo
