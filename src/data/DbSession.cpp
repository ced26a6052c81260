/*
 * Runs the program's SQL over one ODBC connection, to either a SQLite file or a PostgreSQL server,
 * and hides the difference behind an engine object picked when connecting. Statements in the
 * program's own dialect pass through the engine's translation, with the program's current date,
 * before RunWrite, RunQuery or a direct statement executes them; the native variants skip that
 * step. Failures leave their text in lastError_, and some also set transactionFailed_, which
 * InTransaction reads to choose between commit and rollback. Process-wide tables behind a mutex
 * remember which server sessions belong to this process, and connecting, reconnecting and
 * destruction keep them current.
 */
#include "DbSession.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "DataSource.h"
#include "ProcessState.h"
#include "SqlDialect.h"
#include "platform/ProgramClock.h"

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
// A multiset, because two live sessions can carry the same number, for instance on different
// servers; ending one must leave the other's entry in place.
std::multiset<int> g_ownSessions;
// Sessions of this process that ended lately: the server tells of their last
// saves after they have gone (a session of one save, the start-up check's).
std::map<int, std::chrono::steady_clock::time_point> g_endedSessions;
constexpr auto kEndedSessionsKept = std::chrono::seconds(30);
}  // namespace

bool DbSession::IsOwnServerSession(int backendPid) {
    const std::lock_guard lock(g_ownSessionsLock);
    if (g_ownSessions.count(backendPid) != 0) return true;
    const auto ended = g_endedSessions.find(backendPid);
    return ended != g_endedSessions.end() && std::chrono::steady_clock::now() - ended->second < kEndedSessionsKept;
}

// Runs after each connection attempt. The old entry goes first, so a session is never listed
// twice; without a connection, or on SQLite, serverSession_ stays 0, which means nothing is
// registered. The lock is taken only after the query, so a slow server does not hold up other
// threads.
void DbSession::NoteServerSession() {
    ForgetServerSession();
    if (!IsConnected() || engine_->Kind() != EngineKind::Postgres) return;
    const auto pid = QueryValue("select pg_backend_pid()");
    serverSession_ = pid ? static_cast<int>(AsInt(*pid).value_or(0)) : 0;
    if (serverSession_ == 0) return;
    const std::lock_guard lock(g_ownSessionsLock);
    g_ownSessions.insert(serverSession_);
}

// Moves this session from the live list to the recently ended one. Calling it again does nothing,
// since serverSession_ is 0 by then. It takes the lock itself, and the mutex is not recursive, so
// a caller must not already hold it.
void DbSession::ForgetServerSession() {
    if (serverSession_ == 0) return;
    const std::lock_guard lock(g_ownSessionsLock);
    // Erasing by iterator removes a single entry; erasing by value would drop all equal ones.
    if (auto it = g_ownSessions.find(serverSession_); it != g_ownSessions.end()) g_ownSessions.erase(it);
    const auto now = std::chrono::steady_clock::now();
    // Expired entries are dropped whenever a session ends, which keeps the map from growing: one
    // that ended 31 seconds ago goes, one that ended 10 seconds ago stays.
    for (auto it = g_endedSessions.begin(); it != g_endedSessions.end();)
        it = now - it->second >= kEndedSessionsKept ? g_endedSessions.erase(it) : std::next(it);
    g_endedSessions[serverSession_] = now;
    serverSession_ = 0;
}

// Works out the data source anew: the fixed name if one was given, else the current
// DataSourceName, and the server in place of the main name. Other names, such as the backup's, are
// never redirected to the server.
void DbSession::Connect() {
    ForgetServerSession();
    connectedDsn_ = fixedDsn_.empty() ? DataSourceName : fixedDsn_;
    // The main data source is the server when one was chosen.
    if (connectedDsn_ == kMainDataSource)
        if (auto server = ServerConnectionString()) connectedDsn_ = *server;
    if (!ConnectTo()) lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
    NoteServerSession();
}

bool DbSession::ConnectTo() {
    // The old connection must go before its environment is replaced, because ODBC frees an
    // environment only once its connections are freed.
    conn_.reset();
    env_ = std::make_unique<odbc::Environment>();
    conn_ = std::make_unique<odbc::Connection>(*env_);
    // A connection string carries its own credentials; the password of the
    // database file goes to a registered data source only.
    const bool connected = IsConnectionString(connectedDsn_) ? conn_->DriverConnect(connectedDsn_)
                                                              : conn_->Connect(connectedDsn_, "", DatabasePassword());
    // A failed connection still gets the SQLite engine, so engine_ is never null and later calls
    // can translate their SQL and fail in the ordinary way.
    engine_ = connected ? &EngineForDbmsName(conn_->DbmsName()) : &SqliteEngine();
    conn_->SetScrollCursors(engine_->UsesScrollCursors());
    conn_->SetEmptyTextAsNullNumber(engine_->EmptyTextIsNoNumber());
    // Comes last because the engine receives this session and may run statements on it, which
    // needs engine_ and the connection settings in place.
    if (connected) engine_->PrepareSession(*this);
    return connected;
}

void DbSession::Reconnect() {
    if (conn_) conn_->Disconnect();
    Connect();
}

bool DbSession::IsConnected() const { return conn_ && conn_->IsConnected(); }

bool DbSession::Execute(std::string_view sql, const std::vector<Value>& params) {
    return ExecuteCounted(sql, params).has_value();
}

// Returns the number of rows changed. Zero is a success that matched nothing; nullopt is a
// failure.
std::optional<std::int64_t> DbSession::ExecuteCounted(std::string_view sql, const std::vector<Value>& params) {
    return RunWrite(engine_->ToEngineSql(sql, ProgramClock::Today()), params);
}

bool DbSession::ExecuteNative(const std::string& sql, const std::vector<Value>& params) {
    return RunWrite(sql, params).has_value();
}

std::optional<std::int64_t> DbSession::RunWrite(const std::string& engineSql, const std::vector<Value>& params) {
    lastError_.clear();  // the error of this write, not of an older one
    odbc::Statement stmt(*conn_);
    const SQLRETURN rc = stmt.Run(engineSql, params);
    // A statement that touched no rows (SQL_NO_DATA) still succeeded.
    const bool ok = rc != SQL_ERROR && rc != SQL_INVALID_HANDLE;
    if (!ok) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        // Stays set until the next InTransaction begins, so a failed write prevents the commit
        // even when the work ignores its result and later writes succeed.
        transactionFailed_ = true;
        stmt.CloseCursor();
        return std::nullopt;
    }
    const std::int64_t changed = rc == SQL_NO_DATA ? 0 : stmt.RowCount();
    stmt.CloseCursor();
    return changed;
}

// A failure looks the same as an empty result here; callers that must tell them apart use
// QueryRows.
std::vector<Record> DbSession::Query(std::string_view sql, const std::vector<Value>& params) {
    auto rows = QueryRows(sql, params);
    return rows ? std::move(*rows) : std::vector<Record>{};
}

// A failure does not mark the transaction as failed, so work inside InTransaction has to check for
// nullopt and return false itself.
std::optional<std::vector<Record>> DbSession::QueryRows(std::string_view sql, const std::vector<Value>& params) {
    return RunQuery(engine_->ToEngineSql(sql, ProgramClock::Today()), params, false);
}

// Since the returned list cannot show a failure, this marks the transaction as failed, and clears
// lastError_ first so that any text found afterwards belongs to this query.
std::vector<Record> DbSession::QueryNative(const std::string& sql, const std::vector<Value>& params) {
    lastError_.clear();
    auto rows = RunQuery(sql, params, true);
    return rows ? std::move(*rows) : std::vector<Record>{};
}

namespace {
// The columns of a result the program sees, with their places in the result.
std::vector<std::pair<Column, SQLUSMALLINT>> VisibleColumns(const odbc::Statement& stmt, const Engine& engine) {
    std::vector<std::pair<Column, SQLUSMALLINT>> out;
    const std::vector<Column> columns = stmt.DescribeColumns();
    // ODBC numbers result columns from 1, and hidden ones still count: if the first of three is
    // hidden, the visible two keep places 2 and 3.
    for (size_t i = 0; i < columns.size(); ++i)
        if (!engine.IsHiddenColumn(columns[i].name)) out.emplace_back(columns[i], static_cast<SQLUSMALLINT>(i + 1));
    return out;
}
}  // namespace

std::optional<std::vector<Record>> DbSession::RunQuery(const std::string& engineSql, const std::vector<Value>& params,
                                                       bool marksFailure) {
    std::vector<Record> rows;
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(engineSql, params))) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        if (marksFailure) transactionFailed_ = true;
        return std::nullopt;
    }
    const auto visible = VisibleColumns(stmt, *engine_);
    std::vector<Column> columns;
    for (const auto& [column, _] : visible) columns.push_back(column);
    SQLRETURN rc;
    while (odbc::Succeeded(rc = stmt.Fetch())) {
        Record row(columns);
        for (size_t i = 0; i < visible.size(); ++i) row.SetAt(i, stmt.GetValue(visible[i].second, columns[i].kind));
        rows.push_back(std::move(row));
    }
    // A fetch that failed part-way is no shorter answer: it is a failure.
    if (rc != SQL_NO_DATA) {
        lastError_ = stmt.LastError();
        if (marksFailure) transactionFailed_ = true;
        return std::nullopt;
    }
    stmt.CloseCursor();
    return rows;
}

// Gives the first visible column of the first row. A failed statement, no row and no visible
// column all give nullopt, and lastError_ is not updated. A row holding NULL still gives a value,
// as max() does over an empty table.
std::optional<Value> DbSession::QueryValue(std::string_view sql, const std::vector<Value>& params) {
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(engine_->ToEngineSql(sql, ProgramClock::Today()), params)) ||
        !odbc::Succeeded(stmt.Fetch()))
        return std::nullopt;
    const auto visible = VisibleColumns(stmt, *engine_);
    if (visible.empty()) return std::nullopt;
    Value v = stmt.GetValue(visible[0].second, visible[0].first.kind);
    stmt.CloseCursor();
    return v;
}

std::vector<Column> DbSession::Columns(std::string_view sql, const std::vector<Value>& params) {
    odbc::Statement stmt(*conn_);
    if (!odbc::Succeeded(stmt.Run(engine_->ToEngineSql(sql, ProgramClock::Today()), params))) {
        lastError_ = stmt.Valid() ? stmt.LastError() : "no connection";
        return {};
    }
    std::vector<Column> columns;
    for (const auto& [column, _] : VisibleColumns(stmt, *engine_)) columns.push_back(column);
    stmt.CloseCursor();
    return columns;
}

std::optional<std::int64_t> DbSession::InsertRow(std::string_view sql, const std::vector<Value>& params) {
    return engine_->InsertRow(*this, sql, params);
}

std::optional<std::int64_t> DbSession::Count(std::string_view sql, const std::vector<Value>& params) {
    auto v = QueryValue(sql, params);
    return v ? AsInt(*v) : std::nullopt;
}

// Returns true only if the commit succeeded. Without a connection, or if autocommit cannot be
// turned off, the work is not run at all.
bool DbSession::InTransaction(const std::function<bool()>& work) {
    if (!IsConnected() || !conn_->SetAutoCommit(false)) return false;
    transactionFailed_ = false;
    // The work has to run before the flag is read, since its statements are what set it.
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
    // SetAutoCommit stands first so that it is called even after a failed rollback; the other
    // order would skip it and leave autocommit off.
    clean = conn_->SetAutoCommit(true) && clean;
    // When the engine already ended the transaction itself (it does on a full
    // disk), the driver still believes one is open and refuses to roll back;
    // a fresh connection to the same data source is the only clean state.
    if (!clean) ConnectAgain();
    return committed;
}

// Unlike Reconnect, this keeps connectedDsn_, so a changed setting cannot move the session to
// another database midway. The error that ended the transaction is put back after a successful
// connection, so the caller can still report it.
void DbSession::ConnectAgain() {
    ForgetServerSession();
    const std::string failure = lastError_;
    if (conn_) conn_->Disconnect();
    if (!ConnectTo())
        lastError_ = odbc::Diagnostics(SQL_HANDLE_DBC, conn_->Handle());
    else
        lastError_ = failure;
    NoteServerSession();
}

std::string DbSession::FailureReason() const { return engine_->FailureReason(lastError_); }

std::int16_t DbSession::NextId(std::string_view table) {
    // Desktop identifiers are always even: the handheld makes odd ones.
    const auto max = QueryValue("Select max(ID) from " + std::string(table));
    const std::int64_t m = max ? AsInt(*max).value_or(0) : 0;
    // A highest ID of 7 gives 8, and 8 gives 10; an empty table counts as 0 and gives 2.
    return static_cast<std::int16_t>(m % 2 != 0 ? m + 1 : m + 2);
}

bool DbSession::UserExists(std::uint8_t userId) {
    return QueryValue("select ID from userdb where ID = " + std::to_string(userId)).has_value();
}

// Returns 0 when there is no user or the query fails.
std::uint8_t DbSession::SmallestUserId() {
    const auto v = QueryValue("Select min(ID) from UserDB");
    return static_cast<std::uint8_t>(v ? AsInt(*v).value_or(0) : 0);
}

}  // namespace vexlo
