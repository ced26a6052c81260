#pragma once
// A fresh database on the test server (scripts/with-postgres.sh), made from
// its template database that holds the program's tables and reference rows,
// and dropped again at the end. VEXLO_TEST_PG is the ODBC connection string
// of the template.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "data/DbSession.h"
#include "data/Engine.h"
#include "data/Value.h"

namespace vexlo::testing {

// Whether this run of the tests is the one against the server.
inline bool OnServer() {
    const char* on = std::getenv("VEXLO_TEST_ON_SERVER");
    return on != nullptr && *on != '\0' && std::string(on) != "0";
}

// The connection string with the attribute `key` (or its other name
// `alias`) replaced by key=value, or added.
inline std::string WithAttribute(const std::string& connection, const std::string& key, const std::string& value,
                                 const std::string& alias = {}) {
    std::string out;
    size_t start = 0;
    while (start < connection.size()) {
        size_t end = connection.find(';', start);
        if (end == std::string::npos) end = connection.size();
        const std::string item = connection.substr(start, end - start);
        const std::string name = item.substr(0, item.find('='));
        if (!item.empty() && !EqualsNoCase(name, key) && (alias.empty() || !EqualsNoCase(name, alias)))
            out += item + ";";
        start = end + 1;
    }
    return out + key + "=" + value;
}

// The connection string with its database replaced (or added).
inline std::string WithDatabase(const std::string& connection, const std::string& database) {
    return WithAttribute(connection, "Database", database);
}

inline std::string DatabaseOf(const std::string& connection) {
    size_t start = 0;
    while (start < connection.size()) {
        size_t end = connection.find(';', start);
        if (end == std::string::npos) end = connection.size();
        const std::string item = connection.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos && EqualsNoCase(item.substr(0, eq), "Database")) return item.substr(eq + 1);
        start = end + 1;
    }
    return {};
}

class ServerDatabase {
public:
    ServerDatabase() {
        const char* templateConnection = std::getenv("VEXLO_TEST_PG");
        if (templateConnection == nullptr || *templateConnection == '\0')
            throw std::runtime_error("VEXLO_TEST_PG is not set: run the server tests through scripts/with-postgres.sh");
        const std::string templ = templateConnection;
        static std::atomic<int> counter{0};
        name_ = "vexlo_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        admin_ = WithDatabase(templ, "postgres");
        DbSession admin(admin_);
        // A database made by a run that was killed keeps its name taken.
        admin.ExecuteNative("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        if (!admin.ExecuteNative("CREATE DATABASE " + name_ + " TEMPLATE " + DatabaseOf(templ)))
            throw std::runtime_error("cannot create a test database: " + admin.LastError());
        connection_ = WithDatabase(templ, name_);
        DbSession fresh(connection_);
        std::string error;
        if (!EnsureRowIdentity(fresh, &error)) throw std::runtime_error(error);
    }
    ~ServerDatabase() {
        DbSession admin(admin_);
        admin.ExecuteNative("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    [[nodiscard]] const std::string& ConnectionString() const { return connection_; }
    [[nodiscard]] const std::string& Name() const { return name_; }

private:
    std::string name_, admin_, connection_;
};

}  // namespace vexlo::testing
