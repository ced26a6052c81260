#pragma once
// The tables of the delivered database as data: read from the schema file the
// delivered database is built from (embedded at build time), so every other
// form of the tables (a server's, a new SQLite file's, a copy's column lists)
// comes from that one definition.
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

namespace vexlo {

struct ColumnDef {
    std::string name;         // as the schema spells it
    ColumnKind kind = ColumnKind::Text;
    std::string constraints;  // what follows the type, e.g. "DEFAULT 0"
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;  // in table order (the program binds by position)
};

// The statements of an SQL script without the closing ';', in order, and
// without comments unless asked to keep those inside a statement (a SQLite
// table keeps the comments inside its CREATE TABLE as part of its stored
// definition; the ones before a statement are never kept).
// Quoted literals and identifiers are kept whole.
std::vector<std::string> SplitSqlStatements(std::string_view script, bool keepComments = false);

// The CREATE TABLE statements of a schema script. Any other statement, or a
// column type other than INTEGER, REAL, TEXT or BLOB, is an error: the
// result is empty and `error` says which.
std::vector<TableDef> ParseTables(std::string_view schemaSql, std::string* error = nullptr);

// The delivered database's tables, in schema order.
const std::vector<TableDef>& DeliveredTables();
// schema.sql as embedded.
std::string_view DeliveredSchemaSql();

}  // namespace vexlo
