/*
 * Runs the program's SQL over one ODBC connection per session and turns results into records and
 * values. Statements pass through ToEngineSql before they reach the driver. A session without a
 * fixed name reads the global DataSourceName when it connects, so after a change of that name it
 * needs Reconnect to follow. Failures are reported through return values, with the text kept in
 * lastError_.
 */
#include "DbSession.h"

#include "DataSource.h"
#include "ProcessState.h"
#include "SqlDialect.h"

namespace vexlo {

std::string DataSourceName = kMainDataSource;
bool BackupMode = false;
std::uint8_t CurrentUserID = 0;
int JumpPending = 0;
std::uint8_t JumpCategory = 0;
std::uint8_t JumpDay = 1;

DbSession::DbSession(std::string dsn) : fixedDsn_(std::move(dsn)) { Connect(); }

DbSession::~DbSession() = default;

void DbSession::Connect() {
    // The old connection was built on the old environment, and ODBC requires it to be freed before
    // that environment is replaced.
    conn_.reset();
    env_ = std::make_unique<odbc::Environment>();
    conn_ = std::make_unique<odbc::Connection>(*env_);
    const std::string& dsn = fixedDsn_.empty() ? DataSourceName : fixedDsn_;
    if (!conn_->Connect(dsn, "", DatabasePassword()))
        lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
}

void DbSession::Reconnect() {
    if (conn_) conn_->Disconnect();
    Connect();
}

bool DbSession::IsConnected() const { return conn_ && conn_->IsConnected(); }

bool DbSession::Execute(std::string_view sql, const std::vector<Value>& params) {
    odbc::Statement stmt(*conn_);
    const SQLRETURN rc = stmt.Run(ToEngineSql(sql), params);
    // A statement that touched no rows (SQL_NO_DATA) still succeeded.
    const bool ok = rc != SQL_ERROR && rc != SQL_INVALID_HANDLE;
    if (!ok) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        // Remembered for InTransaction, so a failed statement prevents the commit even when the
        // work ignores the result of Execute.
        transactionFailed_ = true;
    }
    stmt.CloseCursor();
    return ok;
}

// An empty vector stands both for no matching rows and for a failed statement; a failure also sets
// lastError_.
std::vector<Record> DbSession::Query(std::string_view sql, const std::vector<Value>& params) {
    std::vector<Record> rows;
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(ToEngineSql(sql), params))) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        return rows;
    }
    const std::vector<Column> columns = stmt.DescribeColumns();
    while (odbc::Succeeded(stmt.Fetch())) {
        Record row(columns);
        // ODBC numbers columns from 1, records from 0.
        for (size_t i = 0; i < columns.size(); ++i)
            row.SetAt(i, stmt.GetValue(static_cast<SQLUSMALLINT>(i + 1), columns[i].kind));
        rows.push_back(std::move(row));
    }
    stmt.CloseCursor();
    return rows;
}

std::optional<Value> DbSession::QueryValue(std::string_view sql, const std::vector<Value>& params) {
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(ToEngineSql(sql), params)) || !odbc::Succeeded(stmt.Fetch())) return std::nullopt;
    const std::vector<Column> columns = stmt.DescribeColumns();
    if (columns.empty()) return std::nullopt;
    Value v = stmt.GetValue(1, columns[0].kind);
    stmt.CloseCursor();
    return v;
}

std::optional<std::int64_t> DbSession::Count(std::string_view sql, const std::vector<Value>& params) {
    auto v = QueryValue(sql, params);
    return v ? AsInt(*v) : std::nullopt;
}

// Must not be nested: an inner call would clear the failure flag, end the outer transaction and
// switch autocommit back on.
bool DbSession::InTransaction(const std::function<bool()>& work) {
    if (!IsConnected() || !conn_->SetAutoCommit(false)) return false;
    transactionFailed_ = false;
    const bool ok = work() && !transactionFailed_;
    // Commits when `ok` is true and rolls back otherwise. Autocommit returns in both cases, so
    // later statements stand on their own again.
    const bool ended = conn_->EndTransaction(ok);
    conn_->SetAutoCommit(true);
    return ok && ended;
}

std::int16_t DbSession::NextId(std::string_view table) {
    // Desktop identifiers are always even: the handheld makes odd ones.
    const auto max = QueryValue("Select max(ID) from " + std::string(table));
    const std::int64_t m = max ? AsInt(*max).value_or(0) : 0;
    // A maximum of 7 gives 8, a maximum of 8 gives 10, and without a usable maximum the first id
    // is 2.
    return static_cast<std::int16_t>(m % 2 != 0 ? m + 1 : m + 2);
}

bool DbSession::UserExists(std::uint8_t userId) {
    return QueryValue("select ID from userdb where ID = " + std::to_string(userId)).has_value();
}

std::uint8_t DbSession::SmallestUserId() {
    const auto v = QueryValue("Select min(ID) from UserDB");
    // 0 means that no smallest id could be read, whether the table is empty or the query failed.
    return static_cast<std::uint8_t>(v ? AsInt(*v).value_or(0) : 0);
}

}  // namespace vexlo
