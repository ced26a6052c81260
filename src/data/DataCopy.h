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
    std::optional<TableCheck> photos; // the photos carried ("photos": count, checksum), as verified
};

// The photo folders of the SQLite sides of a copy between a SQLite file and
// a server, which keeps the photos in its table PhotoFileDB. A copy onto the
// server from a SQLite file whose `source` folder is given makes the table
// hold exactly that folder's photos, in the target's transaction; a copy
// from the server into a SQLite file whose `target` folder is given writes
// the server's photos there, each file atomically, before the target's
// commit (a photo that cannot be written leaves the database as it was), and
// removes the folder's other photos after it. Empty paths: no photos move.
struct PhotoFolders {
    std::filesystem::path source;
    std::filesystem::path target;
};

CopyResult CopyDatabase(DbSession& from, DbSession& to, bool replaceUsers, std::string* error,
                        const PhotoFolders& photos = {});

// The photo folder of a SQLite database file, as the working folder lays it
// out: images/ for res/KorvaneDB.mdb, <base>/ for an archive res/<base>.mdb;
// for a file elsewhere, "<name>-photos" beside it (backup-photos/ for
// backup.mdb): a copy removes the photos of that folder the server does not
// have, so it is never a folder of the person's own pictures.
std::filesystem::path PhotoFolderOf(const std::filesystem::path& databaseFile);
// Count and checksum ("photos") of the photos of a folder ("*.jp*", by name)
// or of a server's PhotoFileDB: names and bytes, in name order. The same
// photos give the same figures on both.
std::optional<TableCheck> PhotoCheck(const std::filesystem::path& folder, std::string* error);
std::optional<TableCheck> PhotoCheck(DbSession& server, std::string* error);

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
// `photoFolder`: where the server's photos go (PhotoFolders::target).
bool CopyToNewSqliteFile(DbSession& from, const std::filesystem::path& file, std::string* error,
                         const std::filesystem::path& photoFolder = {});

}  // namespace vexlo
