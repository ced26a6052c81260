#include "DbSession.h"

#include <cctype>
#include <mutex>
#include <set>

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

DbSession::~DbSession() { ForgetServerSession(); }

namespace {
std::mutex g_ownSessionsLock;
std::multiset<int> g_ownSessions;
}  // namespace

bool DbSession::IsOwnServerSession(int backendPid) {
    const std::lock_guard lock(g_ownSessionsLock);
    return g_ownSessions.count(backendPid) != 0;
}

void DbSession::NoteServerSession() {
    ForgetServerSession();
    if (!IsConnected() || conn_->DbmsName() != "PostgreSQL") return;
    const auto pid = QueryValue("select pg_backend_pid()");
    serverSession_ = pid ? static_cast<int>(AsInt(*pid).value_or(0)) : 0;
    if (serverSession_ == 0) return;
    const std::lock_guard lock(g_ownSessionsLock);
    g_ownSessions.insert(serverSession_);
}

void DbSession::ForgetServerSession() {
    if (serverSession_ == 0) return;
    const std::lock_guard lock(g_ownSessionsLock);
    if (auto it = g_ownSessions.find(serverSession_); it != g_ownSessions.end()) g_ownSessions.erase(it);
    serverSession_ = 0;
}

void DbSession::Connect() {
    ForgetServerSession();
    conn_.reset();
    env_ = std::make_unique<odbc::Environment>();
    conn_ = std::make_unique<odbc::Connection>(*env_);
    connectedDsn_ = fixedDsn_.empty() ? DataSourceName : fixedDsn_;
    if (!conn_->Connect(connectedDsn_, "", DatabasePassword()))
        lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
    NoteServerSession();
}

void DbSession::Reconnect() {
    if (conn_) conn_->Disconnect();
    Connect();
}

bool DbSession::IsConnected() const { return conn_ && conn_->IsConnected(); }

bool DbSession::Execute(std::string_view sql, const std::vector<Value>& params) {
    return ExecuteCounted(sql, params).has_value();
}

std::optional<std::int64_t> DbSession::ExecuteCounted(std::string_view sql, const std::vector<Value>& params) {
    lastError_.clear();  // the error of this write, not of an older one
    odbc::Statement stmt(*conn_);
    const SQLRETURN rc = stmt.Run(ToEngineSql(sql), params);
    // A statement that touched no rows (SQL_NO_DATA) still succeeded.
    const bool ok = rc != SQL_ERROR && rc != SQL_INVALID_HANDLE;
    if (!ok) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        transactionFailed_ = true;
        stmt.CloseCursor();
        return std::nullopt;
    }
    const std::int64_t changed = rc == SQL_NO_DATA ? 0 : stmt.RowCount();
    stmt.CloseCursor();
    return changed;
}

std::vector<Record> DbSession::Query(std::string_view sql, const std::vector<Value>& params) {
    auto rows = QueryRows(sql, params);
    return rows ? std::move(*rows) : std::vector<Record>{};
}

std::optional<std::vector<Record>> DbSession::QueryRows(std::string_view sql, const std::vector<Value>& params) {
    std::vector<Record> rows;
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(ToEngineSql(sql), params))) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        return std::nullopt;
    }
    const std::vector<Column> columns = stmt.DescribeColumns();
    SQLRETURN rc;
    while (odbc::Succeeded(rc = stmt.Fetch())) {
        Record row(columns);
        for (size_t i = 0; i < columns.size(); ++i)
            row.SetAt(i, stmt.GetValue(static_cast<SQLUSMALLINT>(i + 1), columns[i].kind));
        rows.push_back(std::move(row));
    }
    // A fetch that failed part-way is no shorter answer: it is a failure.
    if (rc != SQL_NO_DATA) {
        lastError_ = stmt.LastError();
        return std::nullopt;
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

bool DbSession::InTransaction(const std::function<bool()>& work) {
    if (!IsConnected() || !conn_->SetAutoCommit(false)) return false;
    transactionFailed_ = false;
    const bool ok = work() && !transactionFailed_;
    bool committed = false;
    bool clean = true;
    if (ok) {
        committed = conn_->EndTransaction(true);
        if (!committed) {
            // A commit the engine refused (a full disk, a locked file) is
            // rolled back here: the transaction must not stay open on this
            // connection and swallow the next save.
            lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
            clean = conn_->EndTransaction(false);
        }
    } else {
        clean = conn_->EndTransaction(false);
    }
    clean = conn_->SetAutoCommit(true) && clean;
    // When the engine already ended the transaction itself (it does on a full
    // disk), the driver still believes one is open and refuses to roll back;
    // a fresh connection to the same data source is the only clean state.
    if (!clean) ConnectAgain();
    return committed;
}

void DbSession::ConnectAgain() {
    ForgetServerSession();
    const std::string failure = lastError_;
    if (conn_) conn_->Disconnect();
    conn_.reset();
    env_ = std::make_unique<odbc::Environment>();
    conn_ = std::make_unique<odbc::Connection>(*env_);
    if (!conn_->Connect(connectedDsn_, "", DatabasePassword()))
        lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
    else
        lastError_ = failure;
    NoteServerSession();
}

std::string DbSession::FailureReason() const {
    std::string error = lastError_;
    for (char& c : error) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto says = [&](const char* words) { return error.find(words) != std::string::npos; };
    // The engine's own words for these failures.
    if (says("disk is full") || says("disk full")) return "the disk is full";
    if (says("is locked") || says("database is busy")) return "the database is in use by another program";
    if (says("readonly") || says("read-only") || says("disk i/o error")) return "the database cannot be written";
    return "the database refused the change";
}

std::int16_t DbSession::NextId(std::string_view table) {
    // Desktop identifiers are always even: the handheld makes odd ones.
    const auto max = QueryValue("Select max(ID) from " + std::string(table));
    const std::int64_t m = max ? AsInt(*max).value_or(0) : 0;
    return static_cast<std::int16_t>(m % 2 != 0 ? m + 1 : m + 2);
}

bool DbSession::UserExists(std::uint8_t userId) {
    return QueryValue("select ID from userdb where ID = " + std::to_string(userId)).has_value();
}

std::uint8_t DbSession::SmallestUserId() {
    const auto v = QueryValue("Select min(ID) from UserDB");
    return static_cast<std::uint8_t>(v ? AsInt(*v).value_or(0) : 0);
}

}  // namespace vexlo
