#pragma once
// Thin owners of ODBC handles and the few statement calls the data layer needs.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Value.h"

namespace vexlo::odbc {

inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The diagnostic records of a handle, joined; used by tests and tools only.
std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    [[nodiscard]] SQLHENV Handle() const { return env_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
};

class Connection {
public:
    explicit Connection(const Environment& env);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to a data source with the program's standard settings; `dsn`
    // is a data source name, or a connection string when it holds '='
    // (user and password then come from the string).
    bool Connect(const std::string& dsn, const std::string& user, const std::string& password);
    // Connects with a connection string ("Driver=...;Server=...;..."), never asking anyone.
    bool DriverConnect(const std::string& connectionString);
    // The name of the engine behind the connection (SQL_DBMS_NAME), empty when unknown.
    [[nodiscard]] std::string DbmsName() const;
    void Disconnect();
    [[nodiscard]] bool IsConnected() const { return connected_; }
    [[nodiscard]] SQLHDBC Handle() const { return dbc_; }
    bool SetAutoCommit(bool on);
    // Whether statements ask for a dynamic cursor with lock concurrency (the
    // standard settings) or take the driver's forward-only cursor.
    void SetScrollCursors(bool on) { scrollCursors_ = on; }
    [[nodiscard]] bool ScrollCursors() const { return scrollCursors_; }
    // Whether an empty text parameter the statement compares with, or writes
    // into, a number (as the driver describes the parameter) is bound as NULL.
    void SetEmptyTextAsNullNumber(bool on) { emptyTextAsNullNumber_ = on; }
    [[nodiscard]] bool EmptyTextAsNullNumber() const { return emptyTextAsNullNumber_; }
    bool EndTransaction(bool commit);

private:
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool scrollCursors_ = true;
    bool emptyTextAsNullNumber_ = false;
};

// A statement handle with the standard cursor settings, freed with SQL_DROP.
class Statement {
public:
    explicit Statement(const Connection& conn);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool Valid() const { return stmt_ != SQL_NULL_HSTMT; }
    [[nodiscard]] SQLHSTMT Handle() const { return stmt_; }

    SQLRETURN Prepare(const std::string& sql);
    // Binds parameters 1..n; the values must outlive Execute().
    bool BindParameters(const std::vector<Value>& params);
    SQLRETURN Execute();
    // Prepare (when parameter types are needed), bind and execute in one go.
    SQLRETURN Run(const std::string& sql, const std::vector<Value>& params = {});
    SQLRETURN Fetch();
    SQLRETURN FetchAbsolute(SQLLEN row);
    void CloseCursor();
    // Rows the last executed write changed; -1 when the driver cannot tell.
    [[nodiscard]] SQLLEN RowCount() const;

    [[nodiscard]] int ColumnCount() const;
    [[nodiscard]] std::vector<Column> DescribeColumns() const;
    // Reads column (1-based) of the current row; NULL gives an empty Value.
    [[nodiscard]] Value GetValue(SQLUSMALLINT column, ColumnKind kind) const;
    [[nodiscard]] std::string LastError() const { return Diagnostics(SQL_HANDLE_STMT, stmt_); }

private:
    // Whether the prepared statement's parameter `n` (1-based) is a number.
    [[nodiscard]] bool ParameterIsNumber(SQLUSMALLINT n) const;
    // Whether binding `params` asks for the types of the statement's parameters.
    [[nodiscard]] bool NeedsParameterTypes(const std::vector<Value>& params) const;

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::vector<SQLLEN> indicators_;
    bool emptyTextAsNullNumber_ = false;
};

}  // namespace vexlo::odbc
