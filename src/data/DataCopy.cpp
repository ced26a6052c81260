/*
 * Copies the program's tables, and optionally its photos, between SQLite files and a PostgreSQL
 * server, and proves the copy by checksums that do not depend on the engine. Rows flow from a
 * TableReader through a RowHasher into an INSERT; the target is then read back and hashed the same
 * way, once before the commit and once after it. CopyDatabase nests the target's transaction
 * inside the source's, so that the source stays in one state for all tables. Photos go into the
 * server's table within that transaction, while a folder loses its surplus files only after the
 * commit. New SQLite files are built under a temporary name and renamed when complete.
 */
#include "DataCopy.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>

#include "DataSource.h"
#include "NativeSql.h"
#include "PhotoFiles.h"
#include "SchemaDefinition.h"
#include "ServerSchema.h"
#include "platform/AtomicFile.h"

namespace vexlo {

namespace {

// Keeps the order of table.columns, the order in which TableReader selects too, so that value i of
// a row read meets marker i of the INSERT.
std::string ColumnList(const TableDef& table) {
    std::string list;
    for (const ColumnDef& column : table.columns) list += (list.empty() ? "" : ", ") + column.name;
    return list;
}

// What a reader selects for one column. The SQLite driver gives a REAL as
// its 15-digit text, which is not always the stored double; twenty digits
// in exponent form always read back to it.
std::string SelectTerm(const ColumnDef& column, bool server) {
    // NULL needs the CASE because SQLite's printf would format it as the number zero. The "!" lets
    // printf give more significant digits than its usual limit.
    if (server || column.kind != ColumnKind::Real) return column.name;
    return "CASE WHEN " + column.name + " IS NULL THEN NULL ELSE printf('%!.20e', " + column.name + ") END";
}

// Turns the text made by SelectTerm back into a double. from_chars ignores the locale and must
// consume the whole string: "2.5e-01" becomes 0.25, while "2.5x" stops one character early and
// stays text. A null is not a string and passes through unchanged.
Value ExactReal(const Value& text) {
    const auto* s = std::get_if<std::string>(&text);
    if (!s) return text;
    double d = 0;
    const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
    if (ec != std::errc() || end != s->data() + s->size()) return text;  // not a number: kept as read
    return d;
}

// Reads a table's delivered columns in the engine's row order, each value in
// the form its column's kind gives on every engine.
class TableReader {
public:
    // Runs the query at once; a failure is kept in error_ and makes the first Next() return false.
    // The fixed row order matters because the checksum depends on it: the same rows read in
    // another order would hash differently. The reader keeps a reference to `table`, which must
    // outlive it.
    TableReader(DbSession& db, const TableDef& table, bool server)
        : table_(table), server_(server), stmt_(db.Connection()) {
        native::UsePlainCursor(stmt_);
        std::string terms;
        for (const ColumnDef& column : table.columns) terms += (terms.empty() ? "" : ", ") + SelectTerm(column, server);
        const std::string order = server ? kServerRowColumn : "rowid";
        open_ = odbc::Succeeded(stmt_.Run("SELECT " + terms + " FROM " + table.name + " ORDER BY " + order));
        if (!open_) error_ = stmt_.LastError();
    }
    // The next row; false at the end or on a failure (then Error() is set).
    bool Next(std::vector<Value>& row) {
        // A false return alone does not tell the end of the table from a failure, so callers must
        // look at Error() after their loop. Otherwise a table cut short by a read error would pass
        // as a complete one.
        if (!open_) return false;
        const SQLRETURN rc = stmt_.Fetch();
        if (rc == SQL_NO_DATA) return false;
        if (!odbc::Succeeded(rc)) {
            error_ = stmt_.LastError();
            return false;
        }
        row.clear();
        for (size_t i = 0; i < table_.columns.size(); ++i) {
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            const ColumnKind kind = table_.columns[i].kind;
            // SelectTerm made this column text, so it is fetched as text and converted here.
            // Asking the driver for a double would not go through the exact digits.
            if (kind == ColumnKind::Real && !server_)
                row.push_back(ExactReal(stmt_.GetValue(column, ColumnKind::Text)));
            else
                row.push_back(stmt_.GetValue(column, kind));
        }
        return true;
    }
    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    const TableDef& table_;
    bool server_;
    odbc::Statement stmt_;
    bool open_ = false;
    std::string error_;
};

// SHA-256 over rows in a canonical form: a tag per value, integers and the
// bits of doubles as 8 big-endian bytes, text and byte strings with their
// length. Nothing of an engine's own text forms enters it.
class RowHasher {
public:
    // The object owns the GLib checksum and frees it in the destructor; a copy would free it a
    // second time, which is why copying is deleted.
    RowHasher() : sum_(g_checksum_new(G_CHECKSUM_SHA256)) {}
    ~RowHasher() { g_checksum_free(sum_); }
    RowHasher(const RowHasher&) = delete;
    RowHasher& operator=(const RowHasher&) = delete;

    // Brackets and tags keep different rows from giving the same bytes. A row of the integer 5 and
    // a NULL feeds 12 bytes: "(", "I", eight bytes ending in 05, "N" and ")". The length before
    // each text keeps ("ab", "c") apart from ("a", "bc").
    void Add(const std::vector<Value>& row) {
        ++rows_;
        Byte('(');
        for (const Value& v : row) {
            if (IsNull(v)) {
                Byte('N');
            } else if (auto i = std::get_if<std::int64_t>(&v)) {
                Byte('I');
                Word(static_cast<std::uint64_t>(*i));
            } else if (auto d = std::get_if<double>(&v)) {
                // The bit pattern is hashed, not the numeric value, so the check is stricter than
                // ==: 0.0 and -0.0 give different checksums.
                std::uint64_t bits = 0;
                std::memcpy(&bits, d, sizeof bits);
                Byte('R');
                Word(bits);
            } else if (auto s = std::get_if<std::string>(&v)) {
                Byte('T');
                Bytes(s->data(), s->size());
            } else if (auto b = std::get_if<Blob>(&v)) {
                Byte('B');
                Bytes(b->data(), b->size());
            }
        }
        Byte(')');
    }
    // Reading the string closes the GLib checksum, so no row may be added after this call.
    TableCheck Finish(const std::string& table) { return {table, rows_, g_checksum_get_string(sum_)}; }

private:
    void Byte(unsigned char c) { g_checksum_update(sum_, &c, 1); }
    void Word(std::uint64_t w) {
        unsigned char bytes[8];
        // Shifts run from 56 down to 0, which puts the highest byte first whatever the byte order
        // of the machine.
        for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(w >> (56 - 8 * k));
        g_checksum_update(sum_, bytes, sizeof bytes);
    }
    void Bytes(const void* data, size_t size) {
        Word(size);
        g_checksum_update(sum_, static_cast<const guchar*>(data), static_cast<gssize>(size));
    }
    GChecksum* sum_;
    std::int64_t rows_ = 0;
};

// Hashes one table as it stands in `db`. An empty table is a valid result, with 0 rows and the
// checksum of no input, and so compares equal to another empty table. `error` may be null here,
// unlike in the copying helpers below.
std::optional<TableCheck> CheckTable(DbSession& db, const TableDef& table, bool server, std::string* error) {
    TableReader reader(db, table, server);
    RowHasher hasher;
    std::vector<Value> row;
    while (reader.Next(row)) hasher.Add(row);
    if (!reader.Error().empty()) {
        if (error) *error = "cannot read table " + table.name + ": " + reader.Error();
        return std::nullopt;
    }
    return hasher.Finish(table.name);
}

std::string Mismatch(const TableCheck& source, const TableCheck& target) {
    if (source.rows != target.rows)
        return "table " + source.table + ": " + std::to_string(source.rows) + " rows in the source but " +
               std::to_string(target.rows) + " in the copy";
    return "table " + source.table + ": the copy's values differ from the source's (checksums " +
           source.checksum + " and " + target.checksum + ")";
}

// SQLite keeps a value of another kind than its column's as it came (text
// in an INTEGER column, a byte string in a TEXT one); read as the column's
// kind it would change on the way. Such a table is not copied.
bool HoldsOnlyItsColumnsKinds(DbSession& sqlite, const TableDef& table, std::string* error) {
    std::string condition;
    for (const ColumnDef& column : table.columns) {
        // An integer in a Real column is let through because SelectTerm formats it as a
        // floating-point number and ExactReal then gives a double. NULL is allowed in every kind
        // of column here; whether the target accepts it shows at the INSERT.
        const char* kinds = column.kind == ColumnKind::Integer ? "'integer'"
                            : column.kind == ColumnKind::Real  ? "'real', 'integer'"
                            : column.kind == ColumnKind::Text  ? "'text'"
                                                               : "'blob'";
        condition += (condition.empty() ? "" : " OR ") + std::string("typeof(") + column.name + ") NOT IN ('null', " +
                     kinds + ")";
    }
    std::string why;
    const auto foreign = native::QueryInt(sqlite, "SELECT count(*) FROM " + table.name + " WHERE " + condition, {}, &why);
    // No result means that the query failed, which must not be taken for a count of zero foreign
    // values.
    if (!foreign) {
        *error = "cannot read table " + table.name + ": " + why;
        return false;
    }
    if (*foreign == 0) return true;
    *error = "table " + table.name + " holds " + std::to_string(*foreign) +
             (*foreign == 1 ? " row" : " rows") + " with a value its column's type cannot carry";
    return false;
}

// Copies one table into the (emptied) target table; the source's figures go to `check`.
bool CopyTable(DbSession& from, bool fromServer, DbSession& to, const TableDef& table, TableCheck* check,
               std::string* error) {
    // Streams the table row by row, hashing each row as it was read before it is written, so
    // `check` describes the source and not what the target made of it. The caller empties the
    // target table first and compares `check` with a fresh read of the target. `check` is filled
    // only on success.
    odbc::Statement insert(to.Connection());
    native::UsePlainCursor(insert);
    std::string marks;
    for (size_t i = 0; i < table.columns.size(); ++i) marks += i ? ", ?" : "?";
    if (!odbc::Succeeded(insert.Prepare("INSERT INTO " + table.name + " (" + ColumnList(table) + ") VALUES (" +
                                        marks + ")"))) {
        *error = "cannot write table " + table.name + ": " + insert.LastError();
        return false;
    }
    // Only SQLite needs this test, since a PostgreSQL column cannot hold a value of another type
    // than its own.
    if (!fromServer && !HoldsOnlyItsColumnsKinds(from, table, error)) return false;
    TableReader reader(from, table, fromServer);
    RowHasher hasher;
    std::vector<Value> row;
    while (reader.Next(row)) {
        hasher.Add(row);
        const SQLRETURN rc = insert.BindParameters(row) ? insert.Execute() : SQL_ERROR;
        // The hasher has already counted the current row, so its count is the row's number
        // starting from 1. Calling Finish here ends the hash, which is fine because the function
        // returns.
        if (!odbc::Succeeded(rc)) {
            *error = "cannot write row " + std::to_string(hasher.Finish(table.name).rows) + " of table " +
                     table.name + ": " + insert.LastError();
            return false;
        }
    }
    if (!reader.Error().empty()) {
        *error = "cannot read table " + table.name + ": " + reader.Error();
        return false;
    }
    *check = hasher.Finish(table.name);
    return true;
}

// Makes the target's tables ready: the server's are created when the
// database has none of them yet.
bool PrepareTarget(DbSession& to, bool toServer, std::string* error) {
    // A SQLite target must already have its tables; CreateSqliteDatabase makes them for a new
    // file. For a server this runs inside the target's transaction, so tables created here
    // disappear again if the copy is rolled back.
    if (!toServer) return true;
    std::vector<std::string> missing;
    std::string mismatch;
    if (!detail::CheckServerTables(to, &missing, &mismatch, error)) return false;
    if (!mismatch.empty()) {
        *error = "the target's table " + mismatch + " does not have the program's columns";
        return false;
    }
    if (missing.empty()) return true;
    // All or nothing: tables are created only when every delivered table is missing. A database
    // holding just some of them is refused rather than completed.
    if (missing.size() != DeliveredTables().size()) {
        *error = "the target database holds some of the program's tables but not " + missing.front();
        return false;
    }
    return detail::CreateServerTables(to, false, error);
}

// Sets a connection's transaction isolation for the object's lifetime (0: leaves it).
class SessionIsolation {
public:
    // Must be constructed while no transaction is open on the connection and outlive the one it is
    // meant for, because ODBC does not allow the isolation level to change during a transaction.
    // set_ becomes true only when the old level was read and the new one accepted, so the
    // destructor restores nothing it did not change.
    SessionIsolation(DbSession& db, SQLULEN level) : db_(db) {
        if (level == 0) return;
        SQLINTEGER len = 0;
        if (!odbc::Succeeded(SQLGetConnectAttr(db.Connection().Handle(), SQL_ATTR_TXN_ISOLATION, &previous_,
                                               sizeof previous_, &len)))
            return;
        set_ = Set(level);
    }
    ~SessionIsolation() {
        if (set_) Set(previous_);
    }
    SessionIsolation(const SessionIsolation&) = delete;
    SessionIsolation& operator=(const SessionIsolation&) = delete;

private:
    bool Set(SQLULEN level) {
        // ODBC passes integer attributes in the pointer argument itself, so the cast carries the
        // value and points to nothing.
        return odbc::Succeeded(SQLSetConnectAttr(db_.Connection().Handle(), SQL_ATTR_TXN_ISOLATION,
                                                 reinterpret_cast<SQLPOINTER>(level), 0));
    }
    DbSession& db_;
    SQLULEN previous_ = 0;
    bool set_ = false;
};

// --- photos ---------------------------------------------------------------------------

namespace fs = std::filesystem;
constexpr const char* kPhotoCheckName = "photos";
using EachPhoto = std::function<bool(const std::string& name, const Blob& bytes, std::string* error)>;

// An empty file gives an empty Blob; nullopt is kept for a file that cannot be opened or fails
// while it is read.
std::optional<Blob> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Blob bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The photos of a folder in name order, each hashed as the row (name, bytes).
std::optional<TableCheck> FolderPhotos(const fs::path& folder, std::string* error) {
    // Yields the same kind of check as ServerPhotos, so a folder and a server table can be
    // compared directly. One unreadable photo fails the whole check instead of being left out of
    // the count.
    std::vector<std::string> names;
    std::string why;
    if (!FolderPhotoNames(folder, names, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    RowHasher hasher;
    for (const std::string& name : names) {
        const auto bytes = ReadWholeFile(folder / name);
        if (!bytes) {
            if (error) *error = "cannot read the photo " + (folder / name).string();
            return std::nullopt;
        }
        hasher.Add({name, *bytes});
    }
    return hasher.Finish(kPhotoCheckName);
}

// Each photo of a server's PhotoFileDB in the same order (byte order of the names), one at a time.
std::optional<TableCheck> ServerPhotos(DbSession& db, std::string* error, const EachPhoto& each = {}) {
    // A server without the photo table counts as having no photos, not as a failure. `each`, when
    // given, sees a photo before it is hashed, and its false return ends the whole read, with
    // `error` set by the callback.
    RowHasher hasher;
    if (!HasPhotoFileTable(db)) return hasher.Finish(kPhotoCheckName);
    odbc::Statement stmt(db.Connection());
    native::UsePlainCursor(stmt);
    // The "C" collation sorts by bytes, as the folder's names are sorted. A language-aware
    // collation could order the names differently and change the checksum of identical photos.
    if (!odbc::Succeeded(stmt.Run("SELECT Name, Bytes FROM PhotoFileDB ORDER BY Name COLLATE \"C\""))) {
        if (error) *error = "cannot read the photos: " + stmt.LastError();
        return std::nullopt;
    }
    for (;;) {
        const SQLRETURN rc = stmt.Fetch();
        if (rc == SQL_NO_DATA) break;
        if (!odbc::Succeeded(rc)) {
            if (error) *error = "cannot read the photos: " + stmt.LastError();
            return std::nullopt;
        }
        const std::string name = AsText(stmt.GetValue(1, ColumnKind::Text));
        if (!IsPhotoFileName(name)) continue;  // never a file of a photo folder
        const Value value = stmt.GetValue(2, ColumnKind::Binary);
        const auto* bytes = std::get_if<Blob>(&value);
        if (!bytes) {
            if (error) *error = "cannot read the photo " + name + ": " + stmt.LastError();
            return std::nullopt;
        }
        if (each && !each(name, *bytes, error)) return std::nullopt;
        hasher.Add({name, *bytes});
    }
    return hasher.Finish(kPhotoCheckName);
}

std::string PhotoMismatch(const TableCheck& source, const TableCheck& copy) {
    if (source.rows != copy.rows)
        return std::to_string(source.rows) + " photos in the source but " + std::to_string(copy.rows) + " in the copy";
    return "the copied photos differ from the source's (checksums " + source.checksum + " and " + copy.checksum + ")";
}

// A folder's photos into the server's table, which then holds exactly them
// (inside the target's transaction), read back before the commit.
bool ImportFolderPhotos(DbSession& to, const fs::path& folder, TableCheck* check, std::string* error) {
    // The order counts: the table must exist before it can be emptied, and it is emptied before
    // the import so that no older photo stays among the new ones. The folder and the table are
    // then hashed separately, and a difference makes the caller's transaction roll back.
    if (!EnsurePhotoFileTable(to, error)) return false;
    std::string why;
    if (!native::Execute(to, "DELETE FROM PhotoFileDB", {}, &why)) {
        *error = "cannot empty the photo table: " + why;
        return false;
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still reaches
    // ImportPhotosFrom instead of passing for an absent folder. With no folder at all the import
    // is skipped.
    if (fs::exists(fs::symlink_status(folder, ec)) && !ImportPhotosFrom(to, folder, *error)) return false;
    const auto source = FolderPhotos(folder, error);
    if (!source) return false;
    const auto copied = ServerPhotos(to, error);
    if (!copied) return false;
    if (!(*copied == *source)) {
        *error = PhotoMismatch(*source, *copied);
        return false;
    }
    *check = *source;
    return true;
}

// The server's photos into a folder, each file written beside its name and
// renamed into place; `names` gets the names written.
bool ExportServerPhotos(DbSession& from, const fs::path& folder, TableCheck* check, std::vector<std::string>* names,
                        std::string* error) {
    // Runs before the target's commit and only adds or replaces files; photos that the server
    // lacks are left for FinishFolderPhotos. `source` is hashed from the bytes read from the
    // server, so the files on disk still have to be checked against it.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create the photo folder " + folder.string() + ": " + ec.message();
        return false;
    }
    const auto source = ServerPhotos(from, error, [&](const std::string& name, const Blob& bytes, std::string* e) {
        std::string why;
        if (!platform::WriteFileAtomically(folder / name, std::span<const std::uint8_t>(bytes.data(), bytes.size()),
                                           &why)) {
            *e = "cannot write the photo " + (folder / name).string() + ": " + why;
            return false;
        }
        names->push_back(name);
        return true;
    });
    if (!source) return false;
    *check = *source;
    return true;
}

// After the commit: the folder's photos the server does not have go, and
// the folder must then hold exactly the server's photos.
bool FinishFolderPhotos(const fs::path& folder, const std::vector<std::string>& written, const TableCheck& source,
                        std::string* error) {
    // `written` must be sorted, because it is searched by binary search; CopyDatabase sorts it
    // beforehand. With "a.jpg" and "c.jpg" written and "b.jpg" also present, "b.jpg" is removed,
    // and the hash of what remains must equal `source`.
    std::vector<std::string> present;
    std::string why;
    if (!FolderPhotoNames(folder, present, why)) {
        *error = why;
        return false;
    }
    for (const std::string& name : present) {
        if (std::binary_search(written.begin(), written.end(), name)) continue;
        std::error_code ec;
        if (!fs::remove(folder / name, ec) || ec) {
            *error = "cannot remove the photo " + (folder / name).string() + " the copy does not have: " + ec.message();
            return false;
        }
    }
    const auto stored = FolderPhotos(folder, error);
    if (!stored) return false;
    if (!(*stored == source)) {
        *error = PhotoMismatch(source, *stored);
        return false;
    }
    return true;
}

bool UsableSqlitePath(const std::filesystem::path& file, std::string* error) {
    // The path travels inside a connection string, whose separator it must not hold.
    if (file.string().find_first_of(";{}") == std::string::npos && !file.empty()) return true;
    if (error) *error = "a database file's path cannot contain ';', '{' or '}': " + file.string();
    return false;
}

}  // namespace

// The checks come in the order of DeliveredTables(), which CopyDatabase relies on to pair them by
// index. One unreadable table makes the whole result nullopt, never a shorter list.
std::optional<std::vector<TableCheck>> DatabaseChecks(DbSession& db, std::string* error) {
    const bool server = native::IsPostgres(db);
    std::vector<TableCheck> checks;
    for (const TableDef& table : DeliveredTables()) {
        auto check = CheckTable(db, table, server, error);
        if (!check) return std::nullopt;
        checks.push_back(std::move(*check));
    }
    return checks;
}

// Replaces the target's contents with the source's. Up to the commit any failure rolls the target
// database back. Later failures also give ok = false, but the tables are then already committed,
// so a false result does not by itself mean an unchanged target.
CopyResult CopyDatabase(DbSession& from, DbSession& to, bool replaceUsers, std::string* error,
                        const PhotoFolders& photos) {
    CopyResult result;
    std::string why;
    // Every exit goes through here, so a failed result carries no table checks and `error` is
    // written only on failure.
    auto finish = [&](bool ok) {
        result.ok = ok;
        if (!ok) result.tables.clear();
        if (!ok && error) *error = why;
        return result;
    };
    if (!from.IsConnected()) {
        why = "cannot open the source database: " + from.LastError();
        return finish(false);
    }
    if (!to.IsConnected()) {
        why = "cannot open the target database: " + to.LastError();
        return finish(false);
    }
    const bool fromServer = native::IsPostgres(from);
    const bool toServer = native::IsPostgres(to);
    // Photos move between a SQLite file's folder and a server's table.
    const bool importPhotos = !fromServer && toServer && !photos.source.empty();
    const bool exportPhotos = fromServer && !toServer && !photos.target.empty();
    TableCheck photoCheck;
    std::vector<std::string> exported;
    std::vector<TableCheck> sourceChecks;
    bool targetCommitted = false;
    bool photosFinished = true;
    // One consistent state of the source for every table: a SQLite read
    // transaction is one; a server's needs repeatable read (the driver runs
    // each statement in a savepoint, so SET TRANSACTION cannot be used).
    const SessionIsolation snapshot(from, fromServer ? SQL_TXN_REPEATABLE_READ : 0);
    // The source's transaction encloses the target's, so all tables and photos are read from one
    // state of the source until the target has committed or rolled back.
    from.InTransaction([&] {
        targetCommitted = to.InTransaction([&] {
            if (!PrepareTarget(to, toServer, &why)) return false;
            std::string countError;
            // Counted after PrepareTarget, since on an empty server UserDB does not exist before
            // it.
            const auto users = native::QueryInt(to, "SELECT count(*) FROM UserDB", {}, &countError);
            if (!users) {
                why = "cannot count the target's users: " + countError;
                return false;
            }
            if (*users > 0 && !replaceUsers) {
                result.refusedUsers = true;
                why = "the target database already holds " + std::to_string(*users) +
                      (*users == 1 ? " user" : " users") + "; nothing was copied";
                return false;
            }
            for (const TableDef& table : DeliveredTables()) {
                if (!native::Execute(to, "DELETE FROM " + table.name, {}, &why)) {
                    why = "cannot empty table " + table.name + ": " + why;
                    return false;
                }
                TableCheck source;
                if (!CopyTable(from, fromServer, to, table, &source, &why)) return false;
                // Read back inside the transaction: a copy that differs is never committed.
                const auto copied = CheckTable(to, table, toServer, &why);
                if (!copied) return false;
                if (!(*copied == source)) {
                    why = Mismatch(source, *copied);
                    return false;
                }
                sourceChecks.push_back(std::move(source));
            }
            if (importPhotos) return ImportFolderPhotos(to, photos.source, &photoCheck, &why);
            if (exportPhotos) return ExportServerPhotos(from, photos.target, &photoCheck, &exported, &why);
            return true;
        });
        // An empty `why` means that no step inside reported a problem, so it was the transaction
        // itself that failed.
        if (!targetCommitted && why.empty()) why = "the target refused the commit: " + to.LastError();
        if (targetCommitted && exportPhotos) {
            // Surplus photos are deleted only now, because a file removed from the folder could
            // not be brought back by a rollback.
            std::sort(exported.begin(), exported.end());
            photosFinished = FinishFolderPhotos(photos.target, exported, photoCheck, &why);
        }
        return targetCommitted;
    });
    if (!targetCommitted) return finish(false);
    if (!photosFinished) {
        why = "the tables were copied, but not all the photos: " + why;
        return finish(false);
    }
    if (importPhotos) {
        // The photo table is read once more outside the transaction, to confirm what was really
        // committed.
        const auto stored = PhotoCheck(to, &why);
        if (!stored) return finish(false);
        if (!(*stored == photoCheck)) {
            why = "after the commit, " + PhotoMismatch(photoCheck, *stored);
            return finish(false);
        }
    }
    if (importPhotos || exportPhotos) result.photos = photoCheck;
    // What the target holds now that it is committed.
    const auto stored = DatabaseChecks(to, &why);
    if (!stored) return finish(false);
    // Both lists follow DeliveredTables(), so index i is the same table in each.
    for (size_t i = 0; i < sourceChecks.size(); ++i) {
        if (!((*stored)[i] == sourceChecks[i])) {
            why = "after the commit, " + Mismatch(sourceChecks[i], (*stored)[i]);
            return finish(false);
        }
    }
    result.tables = std::move(sourceChecks);
    return finish(true);
}

std::filesystem::path PhotoFolderOf(const std::filesystem::path& databaseFile) {
    // Made absolute first, so that a bare file name given from inside res/ still has a parent
    // folder to recognise.
    const std::filesystem::path file = std::filesystem::absolute(databaseFile);
    const std::filesystem::path folder = file.parent_path();
    const std::string stem = file.stem().string();
    // The working folder's layout: its database's photos in images/, an
    // archive's (res/<base>.mdb) in <base>/.
    if (folder.filename() == "res") return folder.parent_path() / (stem == "KorvaneDB" ? "images" : stem);
    // Elsewhere a folder of the file's own, never one the person keeps other pictures in.
    return folder / (stem + "-photos");
}

std::optional<TableCheck> PhotoCheck(const std::filesystem::path& folder, std::string* error) {
    return FolderPhotos(folder, error);
}

std::optional<TableCheck> PhotoCheck(DbSession& server, std::string* error) { return ServerPhotos(server, error); }

std::string SqliteConnectionString(const std::filesystem::path& file) {
    // The path goes in unquoted, so a ";" in it would end the Database value early.
    // UsableSqlitePath refuses such paths before a new file is made.
    return "Driver=" + DriverFor(kAccessDriverName) + ";Database=" + file.string() +
           ";Timeout=10000;NoTXN=0;LongNames=0;ShortNames=0;NoWCHAR=1";
}

bool CreateSqliteDatabase(const std::filesystem::path& file, std::string* error) {
    if (!UsableSqlitePath(file, error)) return false;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        if (error) *error = "the file exists already: " + file.string();
        return false;
    }
    // Connecting creates the file, so the existence test has to come before this line. If a later
    // step fails the file can stay behind; CopyToNewSqliteFile removes it for its temporary name.
    DbSession db(SqliteConnectionString(file));
    if (!db.IsConnected()) {
        if (error) *error = "cannot create " + file.string() + ": " + db.LastError();
        return false;
    }
    std::string why;
    const bool ok = db.InTransaction([&] {
        // With its comments, the file's table definitions read as the delivered file's.
        for (const std::string& statement : SplitSqlStatements(DeliveredSchemaSql(), true))
            if (!native::Execute(db, statement, {}, &why)) return false;
        return true;
    });
    if (!ok && error) *error = "cannot create the tables in " + file.string() + ": " + (why.empty() ? db.LastError() : why);
    return ok;
}

bool CopyToNewSqliteFile(DbSession& from, const std::filesystem::path& file, std::string* error,
                         const std::filesystem::path& photoFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!UsableSqlitePath(file, error)) return false;
    if (fs::exists(file, ec)) {
        if (error) *error = "the file exists already: " + file.string();
        return false;
    }
    // The temporary file lies in the target's own folder so that the final rename stays within one
    // file system. The process id keeps two running programs from using the same name.
    const fs::path temporary = file.parent_path() / (file.filename().string() + ".part" + std::to_string(getpid()));
    auto removeTemporary = [&] {
        fs::remove(temporary, ec);
        fs::remove(temporary.string() + "-journal", ec);
    };
    removeTemporary();
    if (!CreateSqliteDatabase(temporary, error)) {
        removeTemporary();
        return false;
    }
    bool ok = false;
    {
        // The inner block closes this connection before the file is renamed or removed. Replacing
        // users is not allowed here, so the delivered schema must bring no user rows of its own.
        DbSession to(SqliteConnectionString(temporary));
        ok = CopyDatabase(from, to, false, error, {{}, photoFolder}).ok;
    }
    // Tested again because the copy may take a while, and a rename would replace a file that
    // another program created meanwhile.
    if (ok && fs::exists(file, ec)) {
        if (error) *error = "the file appeared while it was written: " + file.string();
        ok = false;
    }
    if (ok) {
        fs::rename(temporary, file, ec);
        if (ec) {
            if (error) *error = "cannot rename the copy into place: " + ec.message();
            ok = false;
        }
    }
    if (!ok) removeTemporary();
    return ok;
}

}  // namespace vexlo
