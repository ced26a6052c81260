/*
 * Turns SQL script text into statements and table definitions. SplitSqlStatements cuts a script at
 * its semicolons, ParseTables matches each statement as a CREATE TABLE and cuts its body into
 * columns with SplitTopLevel, and DeliveredTables does this once for the embedded schema and keeps
 * the result for the life of the program.
 */
#include "SchemaDefinition.h"

#include <cctype>
#include <optional>
#include <regex>
#include <stdexcept>

#include "DeliveredSql.h"

namespace vexlo {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Splits at the commas that are not inside parentheses.
std::vector<std::string> SplitTopLevel(std::string_view list) {
    std::vector<std::string> items;
    int depth = 0;
    size_t start = 0;
    // Runs one step past the end, where a comma is supplied so that the last item is stored like
    // the others. In "a TEXT, b REAL DEFAULT (f(1,2))" the comma inside the parentheses is at
    // depth 2, so two items result.
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == ',' && depth == 0) {
            items.push_back(Trim(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    return items;
}

std::optional<ColumnKind> KindOf(std::string type) {
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type == "INTEGER") return ColumnKind::Integer;
    if (type == "REAL") return ColumnKind::Real;
    if (type == "TEXT") return ColumnKind::Text;
    if (type == "BLOB") return ColumnKind::Binary;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitSqlStatements(std::string_view script, bool keepComments) {
    std::vector<std::string> statements;
    std::string current;
    // Blank statements are dropped, so ";;" or a trailing semicolon adds nothing.
    auto finish = [&] {
        std::string s = Trim(current);
        if (!s.empty()) statements.push_back(std::move(s));
        current.clear();
    };
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            const size_t start = i;
            while (i < script.size() && script[i] != '\n') ++i;
            // A comment counts as inside a statement only once something other than white space
            // has been collected.
            if (keepComments && !Trim(current).empty()) current.append(script.substr(start, i - start));
            // The loop has stopped on the line break and will step over it, so it is put back
            // here; without it the words on either side would run together.
            current += '\n';
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            const size_t end = script.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? script.size() : end + 2;
            current += keepComments && !Trim(current).empty() ? std::string(script.substr(i, stop - i)) : std::string(" ");
            // The loop's own increment then lands just after the comment. An unclosed comment runs
            // to the end of the script.
            i = stop - 1;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A quoted literal or identifier; a doubled quote stays inside.
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            for (; j < script.size(); ++j) {
                // Semicolons and comment signs in here are plain text: 'a;b' stays in one
                // statement, and in 'it''s' the doubled quote is stepped over as a pair.
                if (script[j] != close) continue;
                if (close != ']' && j + 1 < script.size() && script[j + 1] == close) { ++j; continue; }
                break;
            }
            const size_t end = j < script.size() ? j + 1 : script.size();
            current.append(script.substr(i, end - i));
            i = end - 1;
        } else if (c == ';') {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return statements;
}

std::vector<TableDef> ParseTables(std::string_view schemaSql, std::string* error) {
    // The whole statement must match and end in the closing parenthesis, so a table option after
    // it makes the parse fail.
    static const std::regex kCreate(R"(^CREATE\s+TABLE\s+(\w+)\s*\(([\s\S]*)\)$)", std::regex::icase);
    static const std::regex kColumn(R"(^(\w+)\s+(\w+)\s*([\s\S]*)$)");
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::vector<TableDef>{};
    };
    std::vector<TableDef> tables;
    for (const std::string& statement : SplitSqlStatements(schemaSql)) {
        std::smatch m;
        if (!std::regex_match(statement, m, kCreate))
            return fail("not a table definition: " + statement.substr(0, 60));
        TableDef table{m[1].str(), {}};
        for (const std::string& item : SplitTopLevel(m[2].str())) {
            std::smatch c;
            // Name and type are both required, so an empty item, as left by a trailing comma, is
            // an error.
            if (!std::regex_match(item, c, kColumn)) return fail(table.name + ": cannot read column \"" + item + "\"");
            const auto kind = KindOf(c[2].str());
            if (!kind) return fail(table.name + "." + c[1].str() + ": unknown type " + c[2].str());
            table.columns.push_back({c[1].str(), *kind, Trim(c[3].str())});
        }
        tables.push_back(std::move(table));
    }
    if (tables.empty()) return fail("no tables");
    return tables;
}

std::string_view DeliveredSchemaSql() { return DeliveredSqlFiles().at(0).text; }

const std::vector<TableDef>& DeliveredTables() {
    // Built on the first call; if that throws, nothing is kept and the next call tries again.
    static const std::vector<TableDef> tables = [] {
        std::string error;
        auto parsed = ParseTables(DeliveredSchemaSql(), &error);
        // The schema is part of the program: a build whose schema does not
        // read is broken, not a case to carry on from.
        if (parsed.empty()) throw std::logic_error("db/schema.sql: " + error);
        return parsed;
    }();
    return tables;
}

}  // namespace vexlo
