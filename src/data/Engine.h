#pragma once
// The database engine behind a connection: the embedded SQLite working
// database, or a PostgreSQL server reached through its ODBC driver. Every
// difference between the two lives behind this interface, so controllers and
// the rest of the data layer never ask which engine they talk to.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"
#include "platform/ProgramClock.h"

namespace vexlo {

class DbSession;

enum class EngineKind { Sqlite, Postgres };

// The column that gives every row of a server table its identity and keeps
// the insertion order SQLite's rowid gives (an identity column, filled by the
// server). It is hidden: results never show it, so a record read from the
// server has the same columns as one read from the working database.
inline constexpr const char* kServerRowColumn = "vexlo_row";

class Engine {
public:
    virtual ~Engine() = default;
    [[nodiscard]] virtual EngineKind Kind() const = 0;
    [[nodiscard]] virtual const char* Name() const = 0;

    // Turns one of the program's statements (the Access dialect) into the
    // engine's. `today` stands in for date(). Text in quotes is never changed.
    [[nodiscard]] virtual std::string ToEngineSql(std::string_view accessSql, const Date& today) const = 0;

    // Settings of every new connection. On the server a write waits at most
    // ten seconds for a row another connection holds, as the working
    // database's driver waits for its file: then it fails ("in use by another
    // program") instead of waiting for ever.
    virtual void PrepareSession(DbSession& session) const = 0;

    // Whether statements ask the driver for the program's standard cursor
    // (dynamic, lock concurrency). The server's driver would emulate one by
    // rewriting every query around the rows' physical addresses, which an
    // update moves; the cursor keeps row identities of its own instead.
    [[nodiscard]] virtual bool UsesScrollCursors() const = 0;

    // Whether an empty text given for a number column must go in as no value
    // (NULL). SQLite keeps the empty text in any column, and reading it as a
    // number gives no value; the server refuses '' as a number.
    [[nodiscard]] virtual bool EmptyTextIsNoNumber() const = 0;

    // A column of a result the program does not see (the server's row identity).
    [[nodiscard]] virtual bool IsHiddenColumn(std::string_view name) const = 0;

    // Runs an INSERT (the program's dialect) and gives the identity of the
    // row it added, the one "Select rowid ..." reads; nullopt when the insert
    // failed (the session's LastError says why).
    virtual std::optional<std::int64_t> InsertRow(DbSession& session, std::string_view accessSql,
                                                  const std::vector<Value>& params) const = 0;

    // Why a statement or commit failed, in words a message can give, from the
    // driver's diagnostics ("SQLSTATE: message; ...").
    [[nodiscard]] virtual std::string FailureReason(const std::string& diagnostics) const = 0;

    // The start-up check of a connected database: nullopt when it can be
    // used, else why not. Reads only, except that a server table made by
    // another tool gets its row identity column (see EnsureRowIdentity).
    virtual std::optional<std::string> CheckUsable(DbSession& session) const = 0;

    // Writes one consistent copy of the whole database to `target`, a new
    // SQLite database file (what the new cycle archives): the working
    // database copies itself, a server's rows are copied into a file made
    // with the delivered tables and verified there.
    virtual bool WriteSnapshot(DbSession& session, const std::string& target, std::string& error) const = 0;
};

const Engine& SqliteEngine();
const Engine& PostgresEngine();
// The engine behind a DBMS name as the driver reports it (SQL_DBMS_NAME);
// SQLite for anything else, as every data source of the program but the
// server is the embedded engine.
const Engine& EngineForDbmsName(std::string_view dbmsName);

// Gives every delivered table of the server's current schema the hidden row
// identity column it lacks (rows already there are numbered in their stored order).
// Idempotent; nothing to do on SQLite. The server schema calls it after
// creating the tables.
bool EnsureRowIdentity(DbSession& session, std::string* error);

}  // namespace vexlo
