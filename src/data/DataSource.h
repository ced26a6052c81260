#pragma once
// Registration of the program's ODBC data source and the connection settings
// every connection of the program shares.
#include <filesystem>
#include <optional>
#include <string>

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

// Whether the program works on a shared database server instead of the
// working folder's database: the setting "DataSource" (an ODBC connection
// string) of the program's key names one.
bool IsServerMode();

// The password of the database file: a setting of the installation.
std::string DatabasePassword();
inline constexpr const char* kDefaultDatabasePassword = "qorvitles";

// The shared server's ODBC connection string (the setting "DataSource"),
// if one was chosen.
std::optional<std::string> ServerConnectionString();

}  // namespace vexlo
