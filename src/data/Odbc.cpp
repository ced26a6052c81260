/*
 * Wraps ODBC environment, connection and statement handles in objects that free them, and turns
 * C++ values into statement parameters and result columns back into values. Control goes from an
 * Environment to a Connection made on it, then to Statements, which take their cursor and
 * empty-text settings from the connection when they are built. Failures come back as false, an
 * empty result or a return code. Statements have to be destroyed before their connection
 * disconnects, and connections before their environment.
 */
#include "Odbc.h"

#include <cstring>

namespace vexlo::odbc {

// Records are numbered from 1 and read until the driver has no further one. Two records come out
// as "HY000: first; 01000: second".
std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string out;
    SQLCHAR state[6];
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1;
         Succeeded(SQLGetDiagRec(handleType, handle, i, state, &native, message, sizeof message, &len)); ++i) {
        if (!out.empty()) out += "; ";
        out += reinterpret_cast<char*>(state);
        out += ": ";
        out += reinterpret_cast<char*>(message);
    }
    return out;
}

Environment::Environment() {
    // The ODBC version has to be declared before any connection handle is allocated from this
    // environment, otherwise that allocation is refused.
    if (Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

Environment::~Environment() {
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

Connection::Connection(const Environment& env) {
    if (env.Handle() == SQL_NULL_HENV) return;
    if (Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env.Handle(), &dbc_)))
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    else
        dbc_ = SQL_NULL_HDBC;
}

Connection::~Connection() {
    Disconnect();
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

bool Connection::Connect(const std::string& dsn, const std::string& user, const std::string& password) {
    if (dbc_ == SQL_NULL_HDBC) return false;
    Disconnect();
    // A connection string ("Driver=...;Database=..." or a server's
    // "Driver=PostgreSQL Unicode;Server=...") names its own credentials.
    if (dsn.find('=') != std::string::npos) {
        SQLCHAR out[1024];
        SQLSMALLINT outLen = 0;
        // SQL_DRIVER_NOPROMPT makes an incomplete string fail instead of opening a dialog. The
        // completed string is not used, so it does not matter if the buffer cuts it.
        const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())),
                                              SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
        connected_ = Succeeded(rc);
        return connected_;
    }
    const SQLRETURN rc = SQLConnect(
        dbc_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())), SQL_NTS,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(user.c_str())), static_cast<SQLSMALLINT>(user.size()),
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(password.c_str())), SQL_NTS);
    connected_ = Succeeded(rc);
    return connected_;
}

bool Connection::DriverConnect(const std::string& connectionString) {
    if (dbc_ == SQL_NULL_HDBC) return false;
    Disconnect();
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS, completed,
        sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    connected_ = Succeeded(rc);
    return connected_;
}

std::string Connection::DbmsName() const {
    if (!connected_) return {};
    char name[256] = {0};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length))) return {};
    return name;
}

void Connection::Disconnect() {
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
}

// Passes the number in the pointer argument itself, as ODBC expects for integer attributes. With
// auto-commit off, work on this connection stays open until EndTransaction.
bool Connection::SetAutoCommit(bool on) {
    return Succeeded(SQLSetConnectAttr(
        dbc_, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0));
}

// Ends the transaction of the whole connection, so the work of every Statement on it is kept or
// undone together.
bool Connection::EndTransaction(bool commit) {
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK));
}

Statement::Statement(const Connection& conn) {
    if (!conn.IsConnected() || !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, conn.Handle(), &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        return;
    }
    // Copied once: changing the setting on the connection later does not reach a statement that
    // already exists.
    emptyTextAsNullNumber_ = conn.EmptyTextAsNullNumber();
    if (!conn.ScrollCursors()) return;
    // Cursor type and concurrency have to be set before the statement is prepared or run. A driver
    // that puts another cursor in place is accepted.
    SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0);
    SQLSetStmtAttr(stmt_, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
}

Statement::~Statement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

SQLRETURN Statement::Prepare(const std::string& sql) {
    if (!Valid()) return SQL_INVALID_HANDLE;
    // An open cursor from an earlier run would make SQLPrepare fail, and the old parameter
    // bindings still point at the earlier caller's values; both go first.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    return SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
}

bool Statement::BindParameters(const std::vector<Value>& params) {
    if (!Valid()) return false;
    // The driver keeps the address of each indicator and reads it at execution, so the vector gets
    // its full size before the first bind and must not change until the statement has run.
    indicators_.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        const Value& v = params[i];
        SQLLEN& ind = indicators_[i];
        SQLRETURN rc = SQL_ERROR;
        const auto* text = std::get_if<std::string>(&v);
        // The driver is asked for the parameter's type only for an empty text with the setting on.
        // An empty text for a text column stays an empty text.
        if (IsNull(v) || (text && text->empty() && emptyTextAsNullNumber_ && ParameterIsNumber(n))) {
            ind = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &ind);
        } else if (auto iv = std::get_if<std::int64_t>(&v)) {
            rc = SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  const_cast<std::int64_t*>(iv), 0, &ind);
        } else if (auto dv = std::get_if<double>(&v)) {
            rc = SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  const_cast<double*>(dv), 0, &ind);
        } else if (auto sv = std::get_if<std::string>(&v)) {
            // The indicator gives the length without the terminator, and the declared size is one
            // more, so it is never zero: "abc" is bound with length 3 and size 4, "" with length 0
            // and size 1.
            ind = static_cast<SQLLEN>(sv->size());
            rc = SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  sv->size() + 1, 0, const_cast<char*>(sv->c_str()),
                                  static_cast<SQLLEN>(sv->size() + 1), &ind);
        } else if (auto bv = std::get_if<Blob>(&v)) {
            ind = static_cast<SQLLEN>(bv->size());
            // An empty byte string still needs a buffer: a null one reads as a missing value.
            static unsigned char empty = 0;
            rc = SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                  bv->size(), 0, bv->empty() ? &empty : const_cast<unsigned char*>(bv->data()),
                                  static_cast<SQLLEN>(bv->size()), &ind);
        }
        if (!Succeeded(rc)) return false;
    }
    return true;
}

// Needs a prepared statement, as in the first branch of Run. A driver that cannot describe
// parameters gives false, and the empty text is then bound as text.
bool Statement::ParameterIsNumber(SQLUSMALLINT n) const {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Succeeded(SQLDescribeParam(stmt_, n, &type, &size, &digits, &nullable))) return false;
    switch (type) {
        case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
            return true;
        default:
            return false;
    }
}

SQLLEN Statement::RowCount() const {
    SQLLEN n = -1;
    if (!Valid() || !Succeeded(SQLRowCount(stmt_, &n))) return -1;
    return n;
}

SQLRETURN Statement::Execute() { return Valid() ? SQLExecute(stmt_) : SQL_INVALID_HANDLE; }

SQLRETURN Statement::Run(const std::string& sql, const std::vector<Value>& params) {
    // Only the types of the parameters need the statement prepared before it
    // runs (an empty text for a number). Else it goes to the driver whole:
    // the server's driver then sends it in one round trip, where a prepared
    // one becomes a named plan on the server that takes another to drop.
    if (NeedsParameterTypes(params)) {
        SQLRETURN rc = Prepare(sql);
        if (!Succeeded(rc)) return rc;
        if (!BindParameters(params)) return SQL_ERROR;
        return Execute();
    }
    if (!Valid()) return SQL_INVALID_HANDLE;
    SQLFreeStmt(stmt_, SQL_CLOSE);
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    if (!params.empty() && !BindParameters(params)) return SQL_ERROR;
    return SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
}

bool Statement::NeedsParameterTypes(const std::vector<Value>& params) const {
    if (!emptyTextAsNullNumber_) return false;
    for (const Value& v : params)
        if (const auto* text = std::get_if<std::string>(&v); text && text->empty()) return true;
    return false;
}

SQLRETURN Statement::Fetch() { return Valid() ? SQLFetchScroll(stmt_, SQL_FETCH_NEXT, 0) : SQL_INVALID_HANDLE; }

// Rows count from 1, and a negative number counts from the end. A forward-only cursor refuses
// this, so the connection needs ScrollCursors on when the statement is built.
SQLRETURN Statement::FetchAbsolute(SQLLEN row) {
    return Valid() ? SQLFetchScroll(stmt_, SQL_FETCH_ABSOLUTE, row) : SQL_INVALID_HANDLE;
}

void Statement::CloseCursor() {
    if (Valid()) SQLFreeStmt(stmt_, SQL_CLOSE);
}

int Statement::ColumnCount() const {
    SQLSMALLINT n = 0;
    if (!Valid() || !Succeeded(SQLNumResultCols(stmt_, &n))) return 0;
    return n;
}

std::vector<Column> Statement::DescribeColumns() const {
    std::vector<Column> cols;
    const int n = ColumnCount();
    for (int i = 1; i <= n; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // A column that cannot be described still gets an entry, with an empty name, so that entry
        // i - 1 goes on matching column i.
        if (!Succeeded(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLen, &type,
                                      &size, &digits, &nullable)))
            name[0] = 0;
        ColumnKind kind = ColumnKind::Text;
        switch (type) {
            case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
                kind = ColumnKind::Integer;
                break;
            // Exact decimals are read as double too, so digits beyond its precision are not kept.
            case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
                kind = ColumnKind::Real;
                break;
            case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
                kind = ColumnKind::Binary;
                break;
            default:
                kind = ColumnKind::Text;
        }
        cols.push_back({reinterpret_cast<char*>(name), kind});
    }
    return cols;
}

// Needs a current row, so a successful fetch comes first. Each column is meant to be read once per
// row: a second read of the same column finds SQL_NO_DATA and does not give the value again.
Value Statement::GetValue(SQLUSMALLINT column, ColumnKind kind) const {
    SQLLEN ind = 0;
    switch (kind) {
        case ColumnKind::Integer: {
            SQLBIGINT v = 0;
            if (!Succeeded(SQLGetData(stmt_, column, SQL_C_SBIGINT, &v, sizeof v, &ind)) || ind == SQL_NULL_DATA)
                return {};
            return static_cast<std::int64_t>(v);
        }
        case ColumnKind::Real: {
            double v = 0;
            if (!Succeeded(SQLGetData(stmt_, column, SQL_C_DOUBLE, &v, sizeof v, &ind)) || ind == SQL_NULL_DATA)
                return {};
            return v;
        }
        case ColumnKind::Text:
        case ColumnKind::Binary: {
            const SQLSMALLINT ctype = kind == ColumnKind::Text ? SQL_C_CHAR : SQL_C_BINARY;
            const size_t terminator = kind == ColumnKind::Text ? 1 : 0;
            std::string out;
            char buf[4096];
            // Long values arrive in pieces. A text piece gives up one byte of the buffer to the
            // terminator: 10000 bytes come as 4095, 4095 and 1810, where binary data comes as
            // 4096, 4096 and 1808.
            for (;;) {
                const SQLRETURN rc = SQLGetData(stmt_, column, ctype, buf, sizeof buf, &ind);
                if (rc == SQL_NO_DATA) break;
                if (!Succeeded(rc)) return out.empty() ? Value{} : Value{out};
                if (ind == SQL_NULL_DATA) return {};
                // The indicator tells how much was left before this call, not how much was copied,
                // and is SQL_NO_TOTAL when the driver does not know.
                size_t chunk = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) >= sizeof buf - terminator)
                                   ? sizeof buf - terminator
                                   : static_cast<size_t>(ind);
                out.append(buf, chunk);
                // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means the value was cut
                // and more follows.
                if (rc == SQL_SUCCESS) break;
            }
            if (kind == ColumnKind::Binary) return Blob(out.begin(), out.end());
            return out;
        }
    }
    return {};
}

}  // namespace vexlo::odbc
