#pragma once
// A fresh working folder with the delivered database, a private ODBC
// configuration and a private settings file, entered for the test's duration.
// In the run against the server (VEXLO_TEST_ON_SERVER) the program's data
// source is a fresh database on the test server instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ServerDatabase.h"
#include "data/DataSource.h"
#include "data/QuenbyDB.h"
#include "platform/Registry.h"

namespace vexlo::testing {

class TestWorkspace {
public:
    TestWorkspace() {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/vexlo-test-XXXXXX";
        root_ = mkdtemp(pattern);
        folder_ = root_ / "work";
        fs::create_directories(folder_ / "res");
        fs::create_directories(folder_ / "images");
        fs::copy_file(VEXLO_TEST_DELIVERED_DB, folder_ / "res" / kDatabaseFileName);
        setenv("ODBCINI", (root_ / "odbc.ini").c_str(), 1);
        platform::Registry::SetCurrentLocation(root_ / "registry");
        previous_ = fs::current_path();
        fs::current_path(folder_);
        CQuenbyDB::ResetProcessStateForTests();
        if (OnServer()) server_ = std::make_unique<ServerDatabase>();
        SetServerForThisRun(server_ ? server_->ConnectionString() : std::string());
    }
    ~TestWorkspace() {
        std::error_code ec;
        SetServerForThisRun({});
        server_.reset();
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    TestWorkspace(const TestWorkspace&) = delete;
    TestWorkspace& operator=(const TestWorkspace&) = delete;

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
    [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
    // The server database of the run against the server (nullptr otherwise).
    [[nodiscard]] const ServerDatabase* Server() const { return server_.get(); }

private:
    std::filesystem::path root_, folder_, previous_;
    std::unique_ptr<ServerDatabase> server_;
};

// The smallest concrete controller: counts how often it was asked to show a record.
class TestController : public CQuenbyDB {
public:
    TestController(std::string_view table, std::string_view suffix) : CQuenbyDB(table, suffix) {}
    void ShowRecord(PageDocument*) override { ++shown; }
    void OnSave(PageElement*, PageDocument*) override {}
    using CQuenbyDB::FillUserSelector;
    int shown = 0;
};

}  // namespace vexlo::testing
