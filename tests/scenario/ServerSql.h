#pragma once
// The scenarios' own statements (the sql verbs) are written for SQLite. On a
// database server the runner runs them through the program's dialect, after
// this adapter gives them the few SQLite forms they use: SQLite's functions
// (hex, zeroblob, char, group_concat, round of a REAL, printf's repeated
// character) as test functions of the same meaning on the test database,
// X'..' byte strings and the BLOB type of a table a scenario makes, and
// SQLite's refusing triggers (BEFORE ... BEGIN SELECT RAISE(ABORT, 'why'); END)
// as a trigger function that raises the same words.
#include <map>
#include <string>
#include <vector>

namespace vexlo::testing {

// One statement for the server; `native` ones are already in its language.
struct ServerStatement {
    std::string sql;
    bool native = false;
};

class ServerTestSql {
public:
    // The test functions, created once on each fresh test database.
    static std::vector<std::string> FunctionDefinitions();
    // The statements that do on the server what `sqliteStatement` does in SQLite.
    std::vector<ServerStatement> Translate(const std::string& sqliteStatement);

private:
    std::map<std::string, std::string> triggerTables_;  // trigger name -> its table
};

}  // namespace vexlo::testing
