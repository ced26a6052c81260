#include "Engine.h"

#include <cctype>

#include "DataCopy.h"
#include "DbSession.h"
#include "SqlDialect.h"

namespace vexlo {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Says(const std::string& lowerText, const char* words) { return lowerText.find(words) != std::string::npos; }

class SqliteEngineImpl final : public Engine {
public:
    [[nodiscard]] EngineKind Kind() const override { return EngineKind::Sqlite; }
    [[nodiscard]] const char* Name() const override { return "SQLite"; }

    [[nodiscard]] std::string ToEngineSql(std::string_view accessSql, const Date& today) const override {
        return vexlo::ToEngineSql(EngineKind::Sqlite, accessSql, today);
    }

    void PrepareSession(DbSession&) const override {}  // the data source sets its timeout
    [[nodiscard]] bool UsesScrollCursors() const override { return true; }
    [[nodiscard]] bool EmptyTextIsNoNumber() const override { return false; }
    [[nodiscard]] bool IsHiddenColumn(std::string_view) const override { return false; }

    std::optional<std::int64_t> InsertRow(DbSession& session, std::string_view accessSql,
                                          const std::vector<Value>& params) const override {
        if (!session.Execute(accessSql, params)) return std::nullopt;
        const auto rows = session.QueryNative("select last_insert_rowid()");
        return rows.empty() ? std::nullopt : AsInt(rows.front().At(0));
    }

    [[nodiscard]] std::string FailureReason(const std::string& diagnostics) const override {
        const std::string error = Lower(diagnostics);
        // The engine's own words for these failures.
        if (Says(error, "disk is full") || Says(error, "disk full")) return "the disk is full";
        if (Says(error, "is locked") || Says(error, "database is busy"))
            return "the database is in use by another program";
        if (Says(error, "readonly") || Says(error, "read-only") || Says(error, "disk i/o error"))
            return "the database cannot be written";
        return "the database refused the change";
    }

    std::optional<std::string> CheckUsable(DbSession& session) const override {
        const auto failure = [&](const std::string& fallback) {
            return session.LastError().empty() ? fallback : session.LastError();
        };
        // A quick structural check: it reads every page once, without the
        // (slower) comparison of indexes with their tables.
        const auto check = session.QueryNative("PRAGMA quick_check(1)");
        if (check.empty()) return failure("the database cannot be read");
        const std::string verdict = AsText(check.front().At(0));
        if (verdict != "ok") return "the file is damaged (" + verdict + ")";
        // The user table is read before every page; a database without it is
        // not this program's.
        if (session.Query("select count(*) from UserDB").empty()) return failure("the user table cannot be read");
        return std::nullopt;
    }

    bool WriteSnapshot(DbSession& session, const std::string& target, std::string& error) const override {
        // The database runs with a write-ahead log: a copy of the file alone
        // is not the database. VACUUM INTO reads one consistent state of it.
        if (!session.ExecuteNative("VACUUM INTO ?", {target})) {
            error = session.LastError();
            return false;
        }
        return true;
    }
};

// The five-character states of the server, from the driver's diagnostics
// ("SQLSTATE: message; SQLSTATE: message").
std::vector<std::string> States(const std::string& diagnostics) {
    std::vector<std::string> states;
    size_t start = 0;
    while (start < diagnostics.size()) {
        if (diagnostics.size() - start >= 6 && diagnostics[start + 5] == ':') states.push_back(diagnostics.substr(start, 5));
        const size_t next = diagnostics.find("; ", start);
        if (next == std::string::npos) break;
        start = next + 2;
    }
    return states;
}

class PostgresEngineImpl final : public Engine {
public:
    [[nodiscard]] EngineKind Kind() const override { return EngineKind::Postgres; }
    [[nodiscard]] const char* Name() const override { return "PostgreSQL"; }

    [[nodiscard]] std::string ToEngineSql(std::string_view accessSql, const Date& today) const override {
        return vexlo::ToEngineSql(EngineKind::Postgres, accessSql, today);
    }

    void PrepareSession(DbSession& session) const override { session.ExecuteNative("SET lock_timeout = '10s'"); }
    [[nodiscard]] bool UsesScrollCursors() const override { return false; }
    [[nodiscard]] bool EmptyTextIsNoNumber() const override { return true; }
    [[nodiscard]] bool IsHiddenColumn(std::string_view name) const override {
        return EqualsNoCase(name, kServerRowColumn);
    }

    std::optional<std::int64_t> InsertRow(DbSession& session, std::string_view accessSql,
                                          const std::vector<Value>& params) const override {
        // The server names the row it added; there is no "last row" to ask
        // for afterwards that another insert (a trigger's) could not change.
        const auto rows = session.QueryNative(
            ToEngineSql(accessSql, ProgramClock::Today()) + " RETURNING " + kServerRowColumn + " AS added_row", params);
        if (rows.empty()) return std::nullopt;
        return AsInt(rows.front().At(0));
    }

    [[nodiscard]] std::string FailureReason(const std::string& diagnostics) const override {
        const std::string error = Lower(diagnostics);
        for (const std::string& state : States(diagnostics)) {
            if (state == "53100") return "the disk is full";
            if (state == "40001" || state == "40P01" || state == "55P03" || state == "55006")
                return "the database is in use by another program";
            if (state == "25006" || state == "42501" || state == "53000" || state == "53200")
                return "the database cannot be written";
            if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03")
                return "the database server cannot be reached";
        }
        // The driver gives some failures its own states; the server's words
        // are in the message.
        if (Says(error, "no space left on device") || Says(error, "could not extend file")) return "the disk is full";
        if (Says(error, "could not serialize") || Says(error, "deadlock detected") || Says(error, "lock timeout") ||
            Says(error, "could not obtain lock"))
            return "the database is in use by another program";
        if (Says(error, "read-only transaction") || Says(error, "permission denied"))
            return "the database cannot be written";
        if (Says(error, "could not connect") || Says(error, "server closed the connection") ||
            Says(error, "connection refused") || Says(error, "no connection"))
            return "the database server cannot be reached";
        return "the database refused the change";
    }

    std::optional<std::string> CheckUsable(DbSession& session) const override {
        const auto failure = [&](const std::string& fallback) {
            return session.LastError().empty() ? fallback : session.LastError();
        };
        const auto readOnly = session.QueryNative("SHOW transaction_read_only");
        if (readOnly.empty()) return failure("the database server does not answer");
        // A standby server, or a database set read-only: every save would fail.
        if (AsText(readOnly.front().At(0)) == "on") return "the database on the server cannot be written";
        if (session.Query("select count(*) from UserDB").empty()) return failure("the user table cannot be read");
        std::string error;
        if (!EnsureRowIdentity(session, &error)) return error;
        return std::nullopt;
    }

    bool WriteSnapshot(DbSession& session, const std::string& target, std::string& error) const override {
        // The copy reads one consistent state of the server and checks the
        // file against it before the file is put in place.
        return CopyToNewSqliteFile(session, target, &error);
    }
};

}  // namespace

const Engine& SqliteEngine() {
    static const SqliteEngineImpl engine;
    return engine;
}

const Engine& PostgresEngine() {
    static const PostgresEngineImpl engine;
    return engine;
}

const Engine& EngineForDbmsName(std::string_view dbmsName) {
    return EqualsNoCase(dbmsName, "PostgreSQL") ? PostgresEngine() : SqliteEngine();
}

bool EnsureRowIdentity(DbSession& session, std::string* error) {
    if (session.Engine().Kind() != EngineKind::Postgres) return true;
    const auto missing = session.QueryNative(
        "SELECT t.table_name FROM information_schema.tables t WHERE t.table_schema = current_schema() "
        "AND t.table_type = 'BASE TABLE' AND NOT EXISTS (SELECT 1 FROM information_schema.columns c "
        "WHERE c.table_schema = t.table_schema AND c.table_name = t.table_name AND c.column_name = ?) "
        "ORDER BY t.table_name",
        {std::string(kServerRowColumn)});
    if (missing.empty()) {
        if (!session.LastError().empty() && error) *error = session.LastError();
        return session.LastError().empty();
    }
    const bool done = session.InTransaction([&] {
        for (const Record& row : missing) {
            // Table names come from the server's catalogue; quoted as names.
            std::string name = AsText(row.At(0));
            // A table the program makes for itself beyond the delivered ones
            // has keys of its own.
            if (!IsDeliveredTable(name)) continue;
            std::string quoted = "\"";
            for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += "\"";
            if (!session.ExecuteNative("ALTER TABLE " + quoted + " ADD COLUMN " + kServerRowColumn +
                                       " bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
                return false;
        }
        return true;
    });
    if (!done && error) *error = "the tables could not be prepared: " + session.LastError();
    return done;
}

}  // namespace vexlo
