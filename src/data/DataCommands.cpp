/*
 * Runs the two database commands of the program's command line and turns their results into
 * printed lines and an exit status of 0 or 1. The schema command connects to a server and has its
 * tables created if needed. The copy command checks its two sides, opens the source, then either
 * builds a new SQLite file or copies into a target that exists. Row counts and checksums are
 * printed only once the copy has been verified.
 */
#include "DataCommands.h"

#include <filesystem>

#include "DataCopy.h"
#include "DbSession.h"
#include "SchemaDefinition.h"
#include "ServerSchema.h"

namespace vexlo {

namespace {

// FROM or TO of --copy-data names a server (a connection string holds '=').
bool IsServer(const std::string& side) { return side.find('=') != std::string::npos; }

// How a side is named in messages: the file's path, or "the server".
std::string Describe(const std::string& side) { return IsServer(side) ? "the server" : side; }

// Call this only after both sides compared equal, since the last line claims so. Two tables of 3
// and 4 rows end in "verified: 2 tables, 7 rows".
void PrintChecks(const std::vector<TableCheck>& tables, std::ostream& out) {
    std::int64_t rows = 0;
    for (const TableCheck& t : tables) {
        out << t.table << ": " << t.rows << " rows, sha256 " << t.checksum << "\n";
        rows += t.rows;
    }
    out << "verified: " << tables.size() << " tables, " << rows << " rows, the same on both sides\n";
}

}  // namespace

int RunCreateServerSchema(const std::string& connection, std::ostream& out, std::ostream& err) {
    DbSession server(connection);
    if (!server.IsConnected()) {
        err << "vexlo: cannot connect to the server: " << server.LastError() << "\n";
        return 1;
    }
    // Asked before CreateServerSchema runs, because afterwards the tables exist either way and the
    // two messages could not be told apart.
    const bool existed = ServerSchemaExists(server);
    std::string error;
    if (!CreateServerSchema(server, &error)) {
        err << "vexlo: the server's tables were not created: " << error << "\n";
        return 1;
    }
    out << (existed ? "the server database already holds the program's tables\n"
                    : "created the program's " + std::to_string(DeliveredTables().size()) +
                          " tables and their reference rows on the server\n");
    return 0;
}

int RunCopyData(const std::string& from, const std::string& to, bool replace, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto fail = [&](const std::string& why) {
        err << "vexlo: nothing was copied from " << Describe(from) << " to " << Describe(to) << ": " << why << "\n";
        return 1;
    };
    // Checked before connecting, because opening a SQLite path that does not exist would create an
    // empty database there.
    if (!IsServer(from) && !fs::is_regular_file(from, ec)) return fail("there is no database file " + from);
    // equivalent() also catches one file reached by two spellings or through a link. It needs both
    // files to exist, hence the exists() test first.
    if (!IsServer(from) && !IsServer(to) && fs::exists(to, ec) && fs::equivalent(from, to, ec))
        return fail("the source and the target are one file");
    DbSession source(IsServer(from) ? from : SqliteConnectionString(from));
    if (!source.IsConnected()) return fail("cannot open the source: " + source.LastError());

    std::string error;
    if (!IsServer(to) && !fs::exists(to, ec)) {
        // A new file: built from the delivered schema, then filled.
        if (!CopyToNewSqliteFile(source, to, &error)) return fail(error);
        // The finished file is read again through a connection of its own, which closes when the
        // lambda returns.
        const auto stored = [&] {
            DbSession copy(SqliteConnectionString(to));
            return DatabaseChecks(copy, &error);
        }();
        if (!stored) return fail(error);
        PrintChecks(*stored, out);
        return 0;
    }
    DbSession target(IsServer(to) ? to : SqliteConnectionString(to));
    if (!target.IsConnected()) return fail("cannot open the target: " + target.LastError());
    const CopyResult result = CopyDatabase(source, target, replace, &error);
    if (!result.ok) {
        if (result.refusedUsers) error += " (give --replace to replace them)";
        return fail(error);
    }
    PrintChecks(result.tables, out);
    return 0;
}

}  // namespace vexlo
