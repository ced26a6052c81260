#pragma once
// The private PostgreSQL server of the tests of one process: the one
// scripts/with-postgres.sh started for it (ctest runs these tests through
// it), named by VEXLO_TEST_PG. Each test gets a fresh, empty database from
// NewDatabase().
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ServerDatabase.h"
#include "data/DbSession.h"

namespace vexlo::testing {

class PrivatePostgres {
public:
    // The server, or nullptr when the tests were not started beside one.
    static PrivatePostgres* Get() {
        static PrivatePostgres server;
        return server.base_.empty() ? nullptr : &server;
    }
    static std::string Reason() {
        return "VEXLO_TEST_PG is not set: run the tests through scripts/with-postgres.sh (ctest does)";
    }

    // A new, empty database; its name.
    std::string NewDatabaseName() {
        const std::string name = "vexlo_test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
        DbSession admin(ConnectionString("postgres"));
        EXPECT_TRUE(admin.ExecuteNative("CREATE DATABASE " + name)) << admin.LastError();
        return name;
    }
    // An ODBC connection string to a new, empty database.
    std::string NewDatabase() { return ConnectionString(NewDatabaseName()); }
    // As the server's owner, or as another role (which the server lets in without a password).
    [[nodiscard]] std::string ConnectionString(const std::string& database, const std::string& role = {}) const {
        const std::string connection = WithDatabase(base_, database);
        return role.empty() ? connection : WithAttribute(connection, "Username", role, "UID");
    }

private:
    PrivatePostgres() {
        const char* connection = std::getenv("VEXLO_TEST_PG");
        if (connection && *connection) base_ = connection;
    }

    std::string base_;
    int databases_ = 0;
};

}  // namespace vexlo::testing

// Fails the test, saying why, when it was not started beside a server.
#define VEXLO_REQUIRE_POSTGRES(server)                           \
    auto* server = ::vexlo::testing::PrivatePostgres::Get();     \
    if (!server) FAIL() << ::vexlo::testing::PrivatePostgres::Reason()
