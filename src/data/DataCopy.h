#pragma once
// Copies a whole database between two connections, whatever engine each has
// (the working SQLite file, a PostgreSQL server), and proves the copy: every
// table's row count and checksum, computed here over the values read back in
// one canonical form, are the same on both sides.
//
// The copy makes every delivered table of the target hold exactly the
// source's rows, in the source's order (SQLite rowid order, the server's
// vexlo_row order); the target's own rows, reference rows included, are
// replaced. A target that holds users (UserDB rows) is refused unless the
// caller asks to replace them. Each side works in one transaction: the source
// reads one consistent state, the target commits all tables or none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DbSession.h"

namespace vexlo {

struct TableCheck {
    std::string table;
    std::int64_t rows = 0;
    std::string checksum;  // SHA-256 (hex) of the rows in canonical form, in row order
    bool operator==(const TableCheck&) const = default;
};

struct CopyResult {
    bool ok = false;
    bool refusedUsers = false;        // the target holds users and replacing was not asked for
    std::vector<TableCheck> tables;   // as verified on both sides
};

CopyResult CopyDatabase(DbSession& from, DbSession& to, bool replaceUsers, std::string* error);

// Row count and checksum of every delivered table as the database holds it.
// The same rows give the same figures on SQLite and on the server.
std::optional<std::vector<TableCheck>> DatabaseChecks(DbSession& db, std::string* error);

// The connection string of a SQLite database file (for DbSession).
std::string SqliteConnectionString(const std::filesystem::path& file);
// Creates a SQLite database file with the delivered tables and no rows. The
// file must not exist.
bool CreateSqliteDatabase(const std::filesystem::path& file, std::string* error);
// Copies `from` into a new SQLite file at `file` (which must not exist),
// built beside it under a temporary name and renamed into place only once
// verified. What the new cycle's archive uses in server mode.
bool CopyToNewSqliteFile(DbSession& from, const std::filesystem::path& file, std::string* error);

}  // namespace vexlo
