#pragma once
// Statements written for the engine behind a connection, run as written:
// the schema and copy tools build their own statements for each engine, so
// they bypass the translation of the program's Access-dialect statements.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DbSession.h"

namespace vexlo::native {

// Gives a statement a forward-only, read-only cursor. The program's own
// statements ask for a dynamic cursor with locking, for which the server's
// driver adds row versions (ctid) to every query; the tools read each row once.
void UsePlainCursor(odbc::Statement& stmt);

// True unless preparing or executing failed; `error` gets the driver's words.
bool Execute(DbSession& session, const std::string& sql, const std::vector<Value>& params = {},
             std::string* error = nullptr);
// The first column of the first row as a number; nullopt when the query fails
// or gives no row.
std::optional<std::int64_t> QueryInt(DbSession& session, const std::string& sql,
                                     const std::vector<Value>& params = {}, std::string* error = nullptr);
// The engine behind the connection is a PostgreSQL server (SQL_DBMS_NAME).
bool IsPostgres(const DbSession& session);

}  // namespace vexlo::native
