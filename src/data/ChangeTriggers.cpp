/*
 * Finds the tables of the current PostgreSQL schema that lack the notifying trigger, then creates
 * one shared function and a trigger on each of those tables. EnsureChangeTriggers looks first and
 * opens a transaction only when something is missing; CreateChangeTriggers does the same work in a
 * transaction the caller already holds. Both go through CreateMissingTriggers, where the function
 * must come before the triggers that refer to it.
 */
#include "ChangeTriggers.h"

#include <string_view>
#include <vector>

#include "DbSession.h"
#include "Value.h"

namespace vexlo {

namespace {
// PostgreSQL keeps trigger names per table, so one name serves them all, and finding it on a table
// is what marks that table as done.
constexpr const char* kTriggerName = "vexlo_changed";
constexpr const char* kTriggerFunction = "vexlo_notify_change";

// Quoting keeps the capitals of a name, which the server would otherwise fold to lower case; a
// quote inside is doubled, so a"b becomes "a""b".
std::string QuotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Statements of the server's own language, run as they are: the program's
// dialect translation is for the program's statements.
bool RunServerStatement(DbSession& session, const std::string& sql, std::string* error) {
    odbc::Statement stmt(session.Connection());
    const SQLRETURN rc = stmt.Run(sql);
    // SQL_NO_DATA also counts as success: only an error or an unusable handle fails.
    if (rc != SQL_ERROR && rc != SQL_INVALID_HANDLE) return true;
    if (error) *error = stmt.Valid() ? stmt.LastError() : "no connection";
    return false;
}

// An empty result means either no names or a failed query. Callers tell them apart by `error`,
// which is written only on failure and so must start out empty.
std::vector<std::string> ServerNames(DbSession& session, const std::string& sql, std::string* error) {
    std::vector<std::string> names;
    odbc::Statement stmt(session.Connection());
    if (!odbc::Succeeded(stmt.Run(sql))) {
        if (error) *error = stmt.Valid() ? stmt.LastError() : "no connection";
        return names;
    }
    while (odbc::Succeeded(stmt.Fetch())) names.push_back(AsText(stmt.GetValue(1, ColumnKind::Text)));
    stmt.CloseCursor();
    return names;
}

// The tables of the database's schema without the trigger.
std::string MissingTriggerQuery() {
    return "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
           "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() AND NOT EXISTS "
           "(SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = '" + std::string(kTriggerName) + "')";
}

// Creates the function and the missing triggers inside the current transaction.
bool CreateMissingTriggers(DbSession& session, std::string* failure) {
    const auto missing = ServerNames(session, MissingTriggerQuery(), failure);
    if (missing.empty()) return failure->empty();  // nothing is written
    // Two desks starting together take turns.
    if (!RunServerStatement(session, "SELECT pg_advisory_xact_lock(2058061)", failure)) return false;
    // The server delivers pg_notify at commit, so a write rolled back announces nothing.
    if (!RunServerStatement(session,
                            "CREATE OR REPLACE FUNCTION " + std::string(kTriggerFunction) +
                                "() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN PERFORM pg_notify('" +
                                kChangeChannel + "', TG_TABLE_NAME); RETURN NULL; END $body$",
                            failure))
        return false;
    for (const std::string& table : missing) {
        // Per statement, not per row: an update of 500 rows calls the function once.
        if (!RunServerStatement(session,
                                "CREATE OR REPLACE TRIGGER " + std::string(kTriggerName) +
                                    " AFTER INSERT OR UPDATE OR DELETE ON " + QuotedIdentifier(table) +
                                    " FOR EACH STATEMENT EXECUTE FUNCTION " + kTriggerFunction + "()",
                                failure))
            return false;
    }
    return failure->empty();
}

}  // namespace

bool EnsureChangeTriggers(DbSession& session, std::string* error) {
    std::string failure;
    if (ServerNames(session, MissingTriggerQuery(), &failure).empty()) {
        if (failure.empty()) return true;  // every table has it: nothing is written
        if (error) *error = failure;
        return false;
    }
    const bool done = session.InTransaction([&] { return CreateMissingTriggers(session, &failure); });
    // An empty `failure` means no statement here reported an error, so the session's own message
    // is used.
    if (!done && error) *error = failure.empty() ? session.LastError() : failure;
    return done;
}

namespace detail {

// The advisory lock lasts until the caller's transaction ends.
bool CreateChangeTriggers(DbSession& session, std::string* error) {
    std::string failure;
    if (CreateMissingTriggers(session, &failure)) return true;
    if (error) *error = failure.empty() ? session.LastError() : failure;
    return false;
}

}  // namespace detail

}  // namespace vexlo
