#pragma once
// One ODBC connection to the program's data source with the standard settings,
// and the helper scans every user of a connection needs. Each scan runs on a
// temporary statement that is freed before the call returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"
#include "Odbc.h"
#include "Value.h"

namespace vexlo {

class DbSession {
public:
    // Connects to `dsn` (the process-wide data source name when empty): a
    // registered data source name, or an ODBC connection string
    // ("Driver=...;Server=..."). The program's main data source is the
    // server chosen as the data source when there is one (DataSource.h).
    explicit DbSession(std::string dsn = {});
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // Drops the connection and connects again to the current data source name.
    void Reconnect();
    [[nodiscard]] bool IsConnected() const;
    [[nodiscard]] const odbc::Connection& Connection() const { return *conn_; }
    // The engine behind the connection, as the driver names it (SQLite when
    // not connected).
    [[nodiscard]] const vexlo::Engine& Engine() const { return *engine_; }

    // Runs one of the program's statements (translated to the engine's dialect);
    // `params` fill its '?' markers. True unless preparing or executing failed.
    bool Execute(std::string_view sql, const std::vector<Value>& params = {});
    // The same for a write whose reach matters: the number of rows it
    // changed, nullopt when it failed.
    std::optional<std::int64_t> ExecuteCounted(std::string_view sql, const std::vector<Value>& params = {});
    // Every row of a query; an empty list when it fails.
    std::vector<Record> Query(std::string_view sql, const std::vector<Value>& params = {});
    // The same, telling a failure (nullopt) from a query that found nothing.
    std::optional<std::vector<Record>> QueryRows(std::string_view sql, const std::vector<Value>& params = {});
    // The first column of the first row, if any.
    std::optional<Value> QueryValue(std::string_view sql, const std::vector<Value>& params = {});
    // Number of rows a count query reports; nullopt when it fails.
    std::optional<std::int64_t> Count(std::string_view sql, const std::vector<Value>& params = {});
    // The columns a query returns (it is run, its rows are not read).
    std::vector<Column> Columns(std::string_view sql, const std::vector<Value>& params = {});
    // Runs an INSERT and gives the identity of the row it added (the one
    // "Select rowid ..." reads); nullopt when it failed.
    std::optional<std::int64_t> InsertRow(std::string_view sql, const std::vector<Value>& params = {});

    // Statements already in the engine's own language, for the engines
    // themselves and checks of the database: not translated. A failure
    // inside a transaction rolls it back.
    bool ExecuteNative(const std::string& sql, const std::vector<Value>& params = {});
    std::vector<Record> QueryNative(const std::string& sql, const std::vector<Value>& params = {});

    // Runs `work` in one transaction: committed when it returns true, rolled
    // back when it returns false or a statement inside failed. True only when
    // the commit succeeded; whatever failed, the connection is left out of
    // the transaction and ready for the next one.
    bool InTransaction(const std::function<bool()>& work);

    // Next even identifier of a table (2 for an empty table).
    std::int16_t NextId(std::string_view table);
    bool UserExists(std::uint8_t userId);
    std::uint8_t SmallestUserId();

    // Whether a server session (its backend process id) is one of this
    // process's own connections: the change feed leaves their saves out.
    static bool IsOwnServerSession(int backendPid);
    // This connection's server session; 0 when the engine has none (SQLite).
    [[nodiscard]] int ServerSession() const { return serverSession_; }

    // The last error message of a failed statement (for tests and tools).
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    // Why the last failed statement or commit failed, in words a message can
    // give: "the disk is full", "the database is in use by another program",
    // "the database cannot be written", "the database server cannot be
    // reached" or "the database refused the change".
    [[nodiscard]] std::string FailureReason() const;

private:
    void Connect();
    // Connects to connectedDsn_ and learns its engine.
    bool ConnectTo();
    std::optional<std::vector<Record>> RunQuery(const std::string& engineSql, const std::vector<Value>& params,
                                                bool marksFailure);
    std::optional<std::int64_t> RunWrite(const std::string& engineSql, const std::vector<Value>& params);
    // Notes or forgets this connection's server session.
    void NoteServerSession();
    void ForgetServerSession();
    // Connects again to the data source of the last connection (not a new
    // data source name), keeping the last error.
    void ConnectAgain();

    std::string fixedDsn_;
    std::string connectedDsn_;
    std::unique_ptr<odbc::Environment> env_;
    std::unique_ptr<odbc::Connection> conn_;
    std::string lastError_;
    bool transactionFailed_ = false;
    const vexlo::Engine* engine_ = &SqliteEngine();
    int serverSession_ = 0;
};

}  // namespace vexlo
