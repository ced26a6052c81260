#include "DataSource.h"

#include <odbcinst.h>

#include <vector>

#include "Value.h"
#include "platform/Registry.h"

namespace vexlo {

namespace {
constexpr const char* kEngineDriver = "SQLite3";
constexpr const char* kEngineDriverFile = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// "A=1;B=2" -> pairs, keys compared without regard to case by the callers.
std::vector<std::pair<std::string, std::string>> SplitAttributes(const std::string& attributes) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= attributes.size()) {
        size_t end = attributes.find(';', start);
        if (end == std::string::npos) end = attributes.size();
        const std::string item = attributes.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return out;
}
}  // namespace

std::string DriverFor(const std::string& driverName) {
    // Every driver name the program uses is served by the SQLite 3 driver:
    // by its registered name when the driver manager knows it, else by file.
    (void)driverName;
    char path[1024] = {0};
    SQLGetPrivateProfileString(kEngineDriver, "Driver", "", path, sizeof path, "ODBCINST.INI");
    return path[0] ? std::string(kEngineDriver) : std::string(kEngineDriverFile);
}

bool RegisterDataSource(const std::string& attributes) {
    std::string dsn, dbq;
    for (const auto& [key, value] : SplitAttributes(attributes)) {
        if (EqualsNoCase(key, "DSN")) dsn = value;
        else if (EqualsNoCase(key, "DBQ")) dbq = value;
    }
    if (dsn.empty() || dbq.empty()) return false;
    return RegisterDataSource(dsn, dbq);
}

bool RegisterDataSource(const std::string& dsn, const std::filesystem::path& databaseFile) {
    // SQLConfigDataSource does not work with this driver; write the entries directly.
    SQLSetConfigMode(ODBC_USER_DSN);
    const std::string driver = DriverFor(kAccessDriverName);
    if (!SQLWriteDSNToIni(dsn.c_str(), driver.c_str())) return false;
    const std::pair<const char*, std::string> entries[] = {
        {"Driver", driver},
        {"Database", databaseFile.string()},
        {"Timeout", "10000"},  // wait for other connections' locks instead of failing
        {"NoTXN", "0"},
        {"LongNames", "0"},
        {"ShortNames", "0"},
        {"NoWCHAR", "1"},
        {"JournalMode", "WAL"},
        {"SyncPragma", "NORMAL"},
    };
    for (const auto& [key, value] : entries) {
        if (!SQLWritePrivateProfileString(dsn.c_str(), key, value.c_str(), "ODBC.INI")) return false;
    }
    return true;
}

std::string MainRegistrationAttributes(const std::filesystem::path& workingFolder) {
    return std::string("DSN=") + kMainDataSource + ";DBQ=" + (workingFolder / "res" / kDatabaseFileName).string();
}

bool RemoveDataSource(const std::string& dsn) {
    SQLSetConfigMode(ODBC_USER_DSN);
    const bool removed = SQLRemoveDSNFromIni(dsn.c_str()) != 0;
    // The driver manager keeps reading a removed data source from its cache
    // of the configuration until the next write: removing the section once
    // more is that write.
    SQLWritePrivateProfileString(dsn.c_str(), nullptr, nullptr, "ODBC.INI");
    return removed;
}

std::filesystem::path DataSourceFile(const std::string& dsn) {
    SQLSetConfigMode(ODBC_USER_DSN);
    char path[4096] = {0};
    SQLGetPrivateProfileString(dsn.c_str(), "Database", "", path, sizeof path, "ODBC.INI");
    return path;
}

namespace {
std::string& ServerForThisRun() {
    static std::string server;
    return server;
}
}  // namespace

std::optional<std::string> ServerConnectionString() {
    if (!ServerForThisRun().empty()) return ServerForThisRun();
    const auto value = platform::Registry::Current().ReadString(platform::kZeltInfoKey, kDataSourceSetting);
    if (!value || value->find_first_not_of(" \t") == std::string::npos) return std::nullopt;
    return value;
}

bool IsServerMode() { return ServerConnectionString().has_value(); }

void SetServerForThisRun(std::string connectionString) { ServerForThisRun() = std::move(connectionString); }

bool IsConnectionString(std::string_view dataSource) { return dataSource.find('=') != std::string_view::npos; }


std::string DatabasePassword() {
    using platform::Registry;
    const auto value = Registry::Current().ReadString(platform::kZeltInfoKey, "DbPassword");
    return value ? *value : kDefaultDatabasePassword;
}

}  // namespace vexlo
