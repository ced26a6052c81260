/*
 * Each function opens its own statement on the session's connection, switches it to the plain
 * cursor before running the SQL, and reports failure by return value and `error`, leaving the
 * session's LastError and transaction state untouched.
 */
#include "NativeSql.h"

namespace vexlo::native {

void UsePlainCursor(odbc::Statement& stmt) {
    // An invalid statement is skipped here, so the run that follows reports the failure as "no
    // connection".
    if (!stmt.Valid()) return;
    SQLSetStmtAttr(stmt.Handle(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(stmt.Handle(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
}

bool Execute(DbSession& session, const std::string& sql, const std::vector<Value>& params, std::string* error) {
    odbc::Statement stmt(session.Connection());
    UsePlainCursor(stmt);
    const SQLRETURN rc = stmt.Run(sql, params);
    // A statement that touched no rows (SQL_NO_DATA) still succeeded.
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
        if (error) *error = stmt.Valid() ? stmt.LastError() : "no connection";
        return false;
    }
    stmt.CloseCursor();
    return true;
}

std::optional<std::int64_t> QueryInt(DbSession& session, const std::string& sql, const std::vector<Value>& params,
                                     std::string* error) {
    odbc::Statement stmt(session.Connection());
    UsePlainCursor(stmt);
    if (!odbc::Succeeded(stmt.Run(sql, params))) {
        if (error) *error = stmt.Valid() ? stmt.LastError() : "no connection";
        return std::nullopt;
    }
    // An empty result and a failed fetch both end here, with `error` left as the caller passed it.
    if (!odbc::Succeeded(stmt.Fetch())) return std::nullopt;
    const Value v = stmt.GetValue(1, ColumnKind::Integer);
    stmt.CloseCursor();
    return AsInt(v);
}

bool IsPostgres(const DbSession& session) {
    // Must come first, because Connection() dereferences the session's pointer.
    if (!session.IsConnected()) return false;
    char name[128] = {0};
    SQLSMALLINT len = 0;
    if (!odbc::Succeeded(SQLGetInfo(session.Connection().Handle(), SQL_DBMS_NAME, name, sizeof name, &len)))
        return false;
    // Case matters here: "postgresql" would give false.
    return std::string(name) == "PostgreSQL";
}

}  // namespace vexlo::native
