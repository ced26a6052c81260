#pragma once
// A database of its own on the test server that VEXLO_TEST_PG (an ODBC
// connection string) and VEXLO_TEST_PG_ADMIN (a libpq connection string for
// creating databases) name, made empty from template0 and dropped at the end.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/Value.h"

namespace vexlo::testing {

class PostgresDatabase {
public:
    explicit PostgresDatabase(const std::string& purpose = "photos") {
        const char* admin = std::getenv("VEXLO_TEST_PG_ADMIN");
        const char* odbc = std::getenv("VEXLO_TEST_PG");
        if (!admin || !*admin || !odbc || !*odbc) return;
        admin_ = admin;
        name_ = "vexlo_" + purpose + "_" + std::to_string(::getpid());
        if (!Admin("DROP DATABASE IF EXISTS " + name_) || !Admin("CREATE DATABASE " + name_ + " TEMPLATE template0"))
            name_.clear();
        odbc_ = odbc;
    }
    ~PostgresDatabase() {
        if (!name_.empty()) Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    [[nodiscard]] bool Available() const { return !name_.empty(); }

    // Registers the data source `dsn` on it (the server's connection string
    // with this database).
    bool Register(const std::string& dsn, const std::filesystem::path& odbcIni) const {
        std::ofstream ini(odbcIni, std::ios::app);
        ini << "\n[" << dsn << "]\n";
        size_t start = 0;
        while (start <= odbc_.size()) {
            size_t end = odbc_.find(';', start);
            if (end == std::string::npos) end = odbc_.size();
            const std::string item = odbc_.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos) {
                std::string key = item.substr(0, eq), value = item.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
                if (EqualsNoCase(key, "Server")) key = "Servername";
                if (EqualsNoCase(key, "UID")) key = "Username";
                if (EqualsNoCase(key, "PWD")) key = "Password";
                if (!EqualsNoCase(key, "Database") && !EqualsNoCase(key, "DSN")) ini << key << "=" << value << "\n";
            }
            start = end + 1;
        }
        ini << "Database=" << name_ << "\n";
        return static_cast<bool>(ini);
    }

private:
    bool Admin(const std::string& sql) const {
        PGconn* conn = PQconnectdb(admin_.c_str());
        PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
        bool ok = PQstatus(conn) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(conn, sql.c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PQfinish(conn);
        return ok;
    }

    std::string admin_, odbc_, name_;
};

}  // namespace vexlo::testing
