/*
 * Turns the scenarios' SQLite statements into ones a PostgreSQL server accepts, partly by
 * rewriting their text and partly by giving the server functions that SQLite has built in.
 * Translate tries the whole statement as a trigger's creation or drop first and answers those with
 * native SQL; other text goes through a chain of replacements and comes out non-native. The
 * rewritten text may call what FunctionDefinitions creates, so those definitions must run first.
 * One object must see both a trigger's creation and its drop.
 */
#include "ServerSql.h"

#include <regex>

namespace vexlo::testing {

using std::regex_constants::icase;

// The order matters: group_concat names its step function, which must exist by then. The step
// skips NULLs and starts from a NULL state, so 1, NULL, 2 gives '1,2' and no values at all give
// NULL.
std::vector<std::string> ServerTestSql::FunctionDefinitions() {
    return {
        "CREATE FUNCTION zeroblob(n bigint) RETURNS bytea LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT decode(repeat('00', n::int), 'hex') $$",
        "CREATE FUNCTION hex(b bytea) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT upper(encode(b, 'hex')) $$",
        "CREATE FUNCTION hex(t text) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT upper(encode(convert_to(t, 'UTF8'), 'hex')) $$",
        // char is a type name on the server: the statements call vexlo_char.
        "CREATE FUNCTION vexlo_char(VARIADIC c integer[]) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT string_agg(chr(x), '' ORDER BY o) FROM unnest(c) WITH ORDINALITY AS u(x, o) $$",
        "CREATE FUNCTION round(x double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT round(x::numeric, n)::double precision $$",
        "CREATE FUNCTION vexlo_group_concat_step(s text, v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT CASE WHEN v IS NULL THEN s WHEN s IS NULL THEN v::text ELSE s || ',' || v::text END $$",
        "CREATE AGGREGATE group_concat(anyelement) (SFUNC = vexlo_group_concat_step, STYPE = text)",
    };
}

std::vector<ServerStatement> ServerTestSql::Translate(const std::string& sqliteStatement) {
    static const std::regex kCreateTrigger(
        R"(^\s*CREATE\s+TRIGGER\s+(\w+)\s+BEFORE\s+(INSERT|UPDATE|DELETE)\s+ON\s+(\w+)\s+(?:WHEN\s+([\s\S]*?)\s+)?BEGIN\s+SELECT\s+RAISE\s*\(\s*ABORT\s*,\s*'([^']*)'\s*\)\s*;\s*END\s*;?\s*$)",
        icase);
    static const std::regex kDropTrigger(R"(^\s*DROP\s+TRIGGER\s+(\w+)\s*;?\s*$)", icase);
    static const std::regex kRepeatedCharacter(R"(printf\s*\(\s*'%\.\*c'\s*,\s*(\d+)\s*,\s*('[^']*')\s*\))", icase);
    static const std::regex kChar(R"(\bchar\s*\()", icase);
    std::smatch m;
    if (std::regex_match(sqliteStatement, m, kCreateTrigger)) {
        const std::string name = m[1].str(), table = m[3].str();
        triggerTables_[name] = table;
        // PostgreSQL requires the brackets around a trigger's condition; SQLite does not.
        const std::string when = m[4].matched ? " WHEN (" + m[4].str() + ")" : "";
        return {{"CREATE FUNCTION " + name + "_refuses() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '" +
                     m[5].str() + "'; END $$",
                 true},
                {"CREATE TRIGGER " + name + " BEFORE " + m[2].str() + " ON " + table + " FOR EACH ROW" + when +
                     " EXECUTE FUNCTION " + name + "_refuses()",
                 true}};
    }
    if (std::regex_match(sqliteStatement, m, kDropTrigger)) {
        const std::string name = m[1].str();
        const auto table = triggerTables_.find(name);
        // Without a recorded table the drop cannot be completed, so the statement goes out as it
        // came.
        if (table == triggerTables_.end()) return {{sqliteStatement, false}};
        // PostgreSQL wants the table named here and refuses to drop a function a trigger still
        // uses, so the trigger goes first.
        std::vector<ServerStatement> out = {{"DROP TRIGGER " + name + " ON " + table->second, true},
                                            {"DROP FUNCTION " + name + "_refuses()", true}};
        // Erased only now, because the statements above read the table's name through this
        // iterator.
        triggerTables_.erase(table);
        return out;
    }
    // Byte strings: X'..' literals, and the BLOB type of a table made here.
    static const std::regex kByteLiteral(R"(\b[xX]'([0-9A-Fa-f]*)')");
    static const std::regex kCreateTable(R"(^\s*CREATE\s+TABLE\b)", icase);
    static const std::regex kBlob(R"(\bBLOB\b)", icase);
    // For example, printf('%.*c', 5, 'x') becomes repeat('x', 5): the two arguments change places.
    std::string sql = std::regex_replace(sqliteStatement, kRepeatedCharacter, "repeat($2, $1)");
    sql = std::regex_replace(sql, kByteLiteral, "decode('$1', 'hex')");
    if (std::regex_search(sql, kCreateTable)) sql = std::regex_replace(sql, kBlob, "bytea");
    sql = std::regex_replace(sql, kChar, "vexlo_char(");
    return {{sql, false}};
}

}  // namespace vexlo::testing
