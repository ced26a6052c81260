/*
 * Builds the program's tables on a PostgreSQL server from the same definitions as the delivered
 * database, and checks tables already there. CreateServerSchema works inside one transaction: it
 * takes a lock, compares the server's catalogue with DeliveredTables, and only when none of the
 * tables exist creates them and runs the seed scripts. ToServerSql rewrites SQLite's literals and
 * quoted names on the way, for column constraints and seeds alike.
 */
#include "ServerSchema.h"

#include <cctype>
#include <regex>

#include "DeliveredSql.h"
#include "NativeSql.h"

namespace vexlo {

namespace {

// Any number of the program's processes share this lock on one server while
// one of them builds the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7341102)";

// PostgreSQL folds unquoted names to lower case, and ServerTableSql writes names unquoted, so
// catalogue lookups and comparisons need the lower-case form.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// These spellings serve twice: in CREATE TABLE and in the comparison with the catalogue's
// data_type. A short form such as "float8" would create the same column but fail the check.
const char* ServerType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Integer: return "bigint";
        case ColumnKind::Real: return "double precision";
        case ColumnKind::Binary: return "bytea";
        case ColumnKind::Text: break;
    }
    return "text";
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end (one past the closing quote) of the literal or identifier opened at i.
size_t QuotedEnd(std::string_view sql, size_t i) {
    const char close = sql[i] == '[' ? ']' : sql[i];
    for (size_t j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != close) continue;
        if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) { ++j; continue; }
        return j + 1;
    }
    return sql.size();
}

// Text columns of the server's catalogue for one query: (name, type) pairs.
std::vector<std::pair<std::string, std::string>> ServerColumns(DbSession& server, const std::string& table,
                                                               std::string* error) {
    std::vector<std::pair<std::string, std::string>> columns;
    odbc::Statement stmt(server.Connection());
    native::UsePlainCursor(stmt);
    const std::vector<Value> params{Lower(table)};
    // An empty result without an error means that the current schema has no such table; the caller
    // tells the two cases apart by the error text.
    if (!odbc::Succeeded(stmt.Run("SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = ? "
                                  "ORDER BY ordinal_position",
                                  params))) {
        if (error) *error = stmt.LastError();
        return columns;
    }
    while (odbc::Succeeded(stmt.Fetch()))
        columns.emplace_back(AsText(stmt.GetValue(1, ColumnKind::Text)), AsText(stmt.GetValue(2, ColumnKind::Text)));
    return columns;
}

}  // namespace

std::string ServerTableSql(const TableDef& table) {
    std::string sql = "CREATE TABLE " + table.name + " (\n";
    for (const ColumnDef& column : table.columns) {
        sql += "  " + column.name + " " + ServerType(column.kind);
        if (!column.constraints.empty()) sql += " " + ToServerSql(column.constraints);
        sql += ",\n";
    }
    // The identity column comes last, so the table's own columns keep their positions, and
    // CheckServerTables expects it there. It also follows the comma left by the loop.
    sql += std::string("  ") + kServerRowColumn + " bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY\n)";
    return sql;
}

// Copies the text across and rewrites only blob literals, strings with a backslash and quoted
// names. Each quoted stretch is taken whole, so an x or a bracket inside a string is left alone.
std::string ToServerSql(std::string_view sql) {
    std::string out;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // The x must start a word: in abcx'00' it belongs to the name before it and is not a blob
        // prefix.
        const bool blobLiteral = (c == 'x' || c == 'X') && i + 1 < sql.size() && sql[i + 1] == '\'' &&
                                 (i == 0 || !IsIdentifierChar(sql[i - 1]));
        if (blobLiteral) {
            // X'0A1B' -> decode('0A1B', 'hex'): the same bytes whatever the
            // server's string settings.
            const size_t end = QuotedEnd(sql, i + 1);
            // The slice keeps both quotes. For X'0A1B' at position 0, end is 7 and the six
            // characters from position 1 are '0A1B' with its quotes.
            out += "decode(" + std::string(sql.substr(i + 1, end - i - 1)) + ", 'hex')";
            i = end;
        } else if (c == '\'') {
            const size_t end = QuotedEnd(sql, i);
            const std::string_view literal = sql.substr(i, end - i);
            if (literal.find('\\') == std::string_view::npos) {
                out += literal;
            } else {
                // SQLite takes a backslash as itself; an escape string says so
                // to the server whatever standard_conforming_strings is.
                out += 'E';
                // Every backslash is doubled, so 'a\b' becomes E'a\\b' and the server reads back a
                // single one.
                for (const char ch : literal) {
                    if (ch == '\\') out += '\\';
                    out += ch;
                }
            }
            i = end;
        } else if (c == '"' || c == '[' || c == '`') {
            const size_t end = QuotedEnd(sql, i);
            // Drops the opening and closing quote; the test keeps the length from wrapping below
            // zero when the opening quote is the last character.
            const std::string_view inner = sql.substr(i + 1, end > i + 1 ? end - i - 2 : 0);
            out += '"';
            for (const char ch : inner) {
                // A double quote inside brackets or backticks must now be doubled, so [a"b]
                // becomes "a""b". Inside double quotes it is doubled already.
                if (ch == '"' && c != '"') out += '"';
                out += ch;
            }
            out += '"';
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> ServerSeedStatements(std::string_view seedScript) {
    static const std::regex kTransaction(R"(^(BEGIN|COMMIT|END)(\s+TRANSACTION)?$)", std::regex::icase);
    std::vector<std::string> out;
    for (const std::string& statement : SplitSqlStatements(seedScript)) {
        // The seeds run inside the caller's transaction. A COMMIT from the script would end it
        // early, release the schema lock and leave a later failure impossible to undo as a whole.
        if (std::regex_match(statement, kTransaction)) continue;
        out.push_back(ToServerSql(statement));
    }
    return out;
}

namespace detail {

// Returns false only when the catalogue cannot be read. Absent tables are added to missing and the
// first table of another shape is named in mismatch, so a true result still needs both looked at.
bool CheckServerTables(DbSession& server, std::vector<std::string>* missing, std::string* mismatch,
                       std::string* error) {
    for (const TableDef& table : DeliveredTables()) {
        std::string queryError;
        const auto columns = ServerColumns(server, table.name, &queryError);
        if (!queryError.empty()) {
            if (error) *error = "cannot read the server's tables: " + queryError;
            return false;
        }
        if (columns.empty()) {
            missing->push_back(table.name);
            continue;
        }
        // Checks the count first, with one more for the identity column, so the loop below cannot
        // index past the end. Order matters too, as the program binds columns by position.
        bool same = columns.size() == table.columns.size() + 1 &&
                    columns.back().first == kServerRowColumn;
        for (size_t i = 0; same && i < table.columns.size(); ++i)
            same = columns[i].first == Lower(table.columns[i].name) &&
                   columns[i].second == ServerType(table.columns[i].kind);
        if (!same && mismatch->empty()) *mismatch = table.name;
    }
    return true;
}

bool CreateServerTables(DbSession& server, bool withSeeds, std::string* error) {
    for (const TableDef& table : DeliveredTables()) {
        std::string why;
        if (!native::Execute(server, ServerTableSql(table), {}, &why)) {
            if (error) *error = "cannot create table " + table.name + ": " + why;
            return false;
        }
    }
    if (!withSeeds) return true;
    const auto& files = DeliveredSqlFiles();
    // Starts at 1 because entry 0 is the schema itself, which is created from its parsed form
    // above.
    for (size_t f = 1; f < files.size(); ++f) {
        for (const std::string& statement : ServerSeedStatements(files[f].text)) {
            std::string why;
            if (!native::Execute(server, statement, {}, &why)) {
                if (error) *error = std::string(files[f].name) + ": " + why;
                return false;
            }
        }
    }
    return true;
}

}  // namespace detail

// Only absent tables count here; one with different columns still counts as present, and
// CreateServerSchema is where that is refused.
bool ServerSchemaExists(DbSession& server) {
    if (!native::IsPostgres(server)) return false;
    std::vector<std::string> missing;
    std::string mismatch, error;
    return detail::CheckServerTables(server, &missing, &mismatch, &error) && missing.empty();
}

bool CreateServerSchema(DbSession& server, std::string* error) {
    std::string why;
    auto fail = [&](std::string text) {
        why = std::move(text);
        return false;
    };
    if (!server.IsConnected()) {
        if (error) *error = "no connection to the server: " + server.LastError();
        return false;
    }
    if (!native::IsPostgres(server)) {
        if (error) *error = "the data source is not a PostgreSQL server";
        return false;
    }
    const bool committed = server.InTransaction([&] {
        // Must come before the check. A second process waits here until the first one's
        // transaction ends, then finds the tables built and returns true instead of creating them
        // again.
        if (!native::Execute(server, kSchemaLock, {}, &why)) return fail("cannot lock the schema: " + why);
        std::vector<std::string> missing;
        std::string mismatch;
        if (!detail::CheckServerTables(server, &missing, &mismatch, &why)) return false;
        if (!mismatch.empty())
            return fail("the server's table " + mismatch + " does not have the program's columns");
        if (missing.empty()) return true;  // built before
        // Some tables but not all: nothing is added to such a database, and the message lists the
        // absent ones.
        if (missing.size() != DeliveredTables().size()) {
            std::string names;
            for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
            return fail("the server database holds some of the program's tables but not " + names);
        }
        return detail::CreateServerTables(server, true, &why);
    });
    // Each failure inside the transaction body sets why, so an empty text means that the body did
    // not report the failure itself.
    if (!committed && why.empty()) why = "the server refused the commit: " + server.LastError();
    if (!committed && error) *error = why;
    return committed;
}

}  // namespace vexlo
