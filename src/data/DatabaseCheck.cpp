#include "DatabaseCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "DataSource.h"
#include "DbSession.h"
#include "ServerSchema.h"
#include "Value.h"

namespace vexlo {

namespace fs = std::filesystem;

namespace {
// The first 16 bytes of every database file of the engine.
constexpr char kEngineHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
}  // namespace

std::optional<std::string> CheckDatabase(const std::string& dsn, const fs::path& databaseFile) {
    if (dsn == kMainDataSource && IsServerMode()) {
        DbSession server(dsn);
        if (!server.IsConnected())
            return "the server cannot be reached: " +
                   (server.LastError().empty() ? std::string("no answer") : server.LastError());
        // An empty server database gets the program's tables first.
        std::string error;
        if (!PrepareServerDatabase(server, &error)) return error;
        return server.Engine().CheckUsable(server);
    }
    std::error_code ec;
    const auto status = fs::status(databaseFile, ec);
    if (status.type() == fs::file_type::not_found) return "the file is missing";
    if (ec) return ec.message();
    if (!fs::is_regular_file(status)) return "it is not a file";
    // Every save writes the file, and the engine keeps its log and lock files
    // beside it: both must be writable.
    if (::access(databaseFile.c_str(), R_OK | W_OK) != 0)
        return std::string("the file cannot be read and written (") + std::strerror(errno) + ")";
    const fs::path folder = databaseFile.has_parent_path() ? databaseFile.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "its folder " + folder.string() + " is not writable (" + std::strerror(errno) + ")";

    // Connecting already writes (it turns the write-ahead log on), so a file
    // that is not a database at all must not reach the engine: an empty
    // file would silently become a new, empty database.
    if (fs::file_size(databaseFile, ec) == 0 && !ec) return "the file is empty";
    {
        std::ifstream in(databaseFile, std::ios::binary);
        char header[sizeof kEngineHeader] = {};
        in.read(header, sizeof header);
        if (!in || std::memcmp(header, kEngineHeader, sizeof header) != 0) return "it is not a database file";
    }

    DbSession session(dsn);
    if (!session.IsConnected())
        return session.LastError().empty() ? "the database cannot be opened" : session.LastError();
    return session.Engine().CheckUsable(session);
}

std::string DatabaseUnusableMessage(const fs::path& databaseFile, const std::string& reason) {
    if (IsServerMode()) return ServerUnusableMessage(reason);
    return "Vexlo cannot use its database\n" + databaseFile.string() + "\n(" + reason +
           ").\nThe file was left as it is. Vexlo will close; restore the file from a copy, or move it away so "
           "that Vexlo starts with a new one.";
}

}  // namespace vexlo

namespace vexlo {

std::string ServerUnusableMessage(const std::string& reason) {
    const auto server = ServerConnectionString();
    return "Vexlo cannot use its database server\n" + ShownConnectionString(server.value_or("")) + "\n(" + reason +
           ").\nNothing was changed. Vexlo will close; check the server and the setting DataSource, or start "
           "Vexlo without it to use the database of this computer.";
}

std::string ShownConnectionString(const std::string& connectionString) {
    std::string out;
    size_t start = 0;
    while (start < connectionString.size()) {
        size_t end = connectionString.find(';', start);
        if (end == std::string::npos) end = connectionString.size();
        const std::string item = connectionString.substr(start, end - start);
        const std::string key = item.substr(0, item.find('='));
        if (!EqualsNoCase(key, "PWD") && !EqualsNoCase(key, "Password")) out += (out.empty() ? "" : ";") + item;
        start = end + 1;
    }
    return out;
}

}  // namespace vexlo
