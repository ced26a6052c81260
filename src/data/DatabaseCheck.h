#pragma once
// The start-up check of the working database: the program reads it once, as
// every page will, before any page is built, so that a file that cannot be
// used is reported by name instead of showing empty pages.
#include <filesystem>
#include <optional>
#include <string>

namespace vexlo {

// Opens the database of the registered data source `dsn` (the file
// `databaseFile`), checks the file's structure cheaply and reads the user
// table. Nothing is written. nullopt when the database can be used; else why
// it cannot, for a person. The main data source in server mode is the
// server: the connection must open, the database accept writes and its user
// table be readable (the file is not looked at); a table made without the
// server's row identity gets it.
std::optional<std::string> CheckDatabase(const std::string& dsn, const std::filesystem::path& databaseFile);

// The message shown when the working database cannot be used (in server
// mode: the server, ServerUnusableMessage).
std::string DatabaseUnusableMessage(const std::filesystem::path& databaseFile, const std::string& reason);
// The same for the database server of server mode.
std::string ServerUnusableMessage(const std::string& reason);
// A connection string as it may be shown: passwords left out.
std::string ShownConnectionString(const std::string& connectionString);

}  // namespace vexlo
