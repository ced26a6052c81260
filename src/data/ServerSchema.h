#pragma once
// The program's tables on a PostgreSQL server, built from the same table
// definitions and seed files as the delivered SQLite database.
//
// Each server table has the delivered table's columns, in the same order and
// under the same names (unquoted, so the server keeps them in lower case and
// the program's unquoted statements reach them), with these types:
//   INTEGER -> bigint            (SQLite integers are 64-bit)
//   REAL    -> double precision  (SQLite REAL is an 8-byte IEEE double)
//   TEXT    -> text              (dates 'YYYY-MM-DD', times 'HH:MM:SS' as stored)
//   BLOB    -> bytea
// and the delivered defaults. After them comes one column the delivered file
// does not have, `vexlo_row bigint generated always as identity primary
// key`: the row's identity on the server (SQLite's rowid has no equivalent
// there), last, so positional reads and inserts of the delivered columns are
// unchanged. Rows are read in vexlo_row order as SQLite reads them in rowid
// order.
#include <string>
#include <string_view>
#include <vector>

#include "DbSession.h"
#include "Engine.h"  // kServerRowColumn
#include "SchemaDefinition.h"

namespace vexlo {

// CREATE TABLE statement of one table on the server.
std::string ServerTableSql(const TableDef& table);
// One statement of a seed file as the server takes it: SQLite-only forms
// (X'..' byte strings, [name] and `name` identifiers, backslashes in
// literals) become the standard ones. The program's own seed files use none
// today; the translation keeps them working when one does.
std::string ToServerSql(std::string_view sqliteStatement);
// The statements of a seed script for the server: translated, without the
// script's own BEGIN/COMMIT (the schema is built in one transaction).
std::vector<std::string> ServerSeedStatements(std::string_view seedScript);

// Every delivered table exists on the server.
bool ServerSchemaExists(DbSession& server);

// Builds every table and fills the reference tables (foods, exercises,
// weights, tips) in one transaction. Idempotent: a database that already
// holds the tables, with the delivered columns in order, is left as it is
// (true). A database holding only some of them, or one with other columns,
// is refused (false, `error` says which). Several programs may call it at
// once on an empty database: one builds, the others find the tables.
bool CreateServerSchema(DbSession& server, std::string* error);

// What the start-up calls on the first connection to a server: the same as
// CreateServerSchema, as an empty server database needs the tables before
// any page opens.
inline bool PrepareServerDatabase(DbSession& server, std::string* error) { return CreateServerSchema(server, error); }

namespace detail {
// Creates the tables (and, when asked, the seeds' rows) inside the caller's
// transaction; used by the copy too, which brings its own rows.
bool CreateServerTables(DbSession& server, bool withSeeds, std::string* error);
// Names of the delivered tables missing on the server, or the first table
// whose columns differ ("MealsSetupDB: columns differ").
bool CheckServerTables(DbSession& server, std::vector<std::string>* missing, std::string* mismatch,
                       std::string* error);
}  // namespace detail

}  // namespace vexlo
