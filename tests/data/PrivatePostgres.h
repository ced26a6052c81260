#pragma once
// A private PostgreSQL server for the tests of one process: a cluster in a
// temporary folder, reached only through a Unix socket in that folder, run
// by an unprivileged user (the `postgres` account when the tests run as
// root), stopped when the process's tests end. Each test gets a fresh
// database from NewDatabase().
#include <glib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/DbSession.h"

namespace vexlo::testing {

class PrivatePostgres {
public:
    // The one server of the process, started on first use; nullptr when the
    // server's programs are not installed (Reason() says so).
    static PrivatePostgres* Get() {
        static PrivatePostgres server;
        return server.running_ ? &server : nullptr;
    }
    static const std::string& Reason() { return Get(), reason_; }
    // The server's programs are not installed (the only reason to skip).
    static bool ProgramsAbsent() { return Get(), absent_; }

    // An ODBC connection string to a new, empty database.
    std::string NewDatabase() {
        const std::string name = "vexlo_test_" + std::to_string(++databases_);
        DbSession admin(ConnectionString("postgres"));
        odbc::Statement stmt(admin.Connection());
        EXPECT_TRUE(odbc::Succeeded(stmt.Run("CREATE DATABASE " + name))) << stmt.LastError();
        return ConnectionString(name);
    }
    [[nodiscard]] std::string ConnectionString(const std::string& database) const {
        return "Driver=PostgreSQL Unicode;Server=" + socketDir_.string() + ";Port=5432;Database=" + database +
               ";UID=" + user_;
    }

    ~PrivatePostgres() {
        if (running_) Run({(bin_ / "pg_ctl").string(), "-D", data_.string(), "-m", "immediate", "-w", "stop"});
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

private:
    PrivatePostgres() {
        namespace fs = std::filesystem;
        bin_ = ServerPrograms();
        if (bin_.empty()) {
            reason_ = "the PostgreSQL server programs (initdb, pg_ctl) are not installed";
            absent_ = true;
            return;
        }
        char pattern[] = "/tmp/vexlo-pg-XXXXXX";
        root_ = mkdtemp(pattern);
        data_ = root_ / "data";
        socketDir_ = root_;
        if (geteuid() == 0) {
            // The server refuses to run as root: its files belong to `postgres`.
            const passwd* pw = getpwnam("postgres");
            if (!pw) {
                reason_ = "running as root and there is no postgres account to run the server";
                return;
            }
            // root's PATH may lack the sbin folders
            const char* runuser = std::filesystem::exists("/usr/sbin/runuser") ? "/usr/sbin/runuser" : "runuser";
            runAs_ = {runuser, "-u", "postgres", "--"};
            user_ = "postgres";
            if (chown(root_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                reason_ = "cannot hand the server's folder to postgres";
                return;
            }
        } else {
            const passwd* pw = getpwuid(geteuid());
            user_ = pw ? pw->pw_name : "postgres";
        }
        std::string out;
        if (!Run({(bin_ / "initdb").string(), "-D", data_.string(), "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8",
                  "-U", user_},
                 &out)) {
            reason_ = "initdb failed: " + out;
            return;
        }
        if (!Run({(bin_ / "pg_ctl").string(), "-D", data_.string(), "-l", (root_ / "log").string(), "-w", "-o",
                  "-k " + socketDir_.string() + " -p 5432 -c listen_addresses= -c fsync=off", "start"},
                 &out)) {
            reason_ = "the server did not start: " + out;
            return;
        }
        running_ = true;
    }

    // The newest installed server's program folder.
    static std::filesystem::path ServerPrograms() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
        });
        return found.empty() ? std::filesystem::path() : found.back();
    }

    // Runs a program (as the server's user) without a shell; true when it exits with 0.
    bool Run(std::vector<std::string> args, std::string* output = nullptr) const {
        args.insert(args.begin(), runAs_.begin(), runAs_.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        gchar* out = nullptr;
        gchar* err = nullptr;
        gint status = 0;
        GError* error = nullptr;
        const bool spawned = g_spawn_sync("/", argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                                          &err, &status, &error);
        if (output) *output = std::string(out ? out : "") + (err ? err : "") + (error ? error->message : "");
        g_free(out);
        g_free(err);
        if (error) g_error_free(error);
        return spawned && g_spawn_check_wait_status(status, nullptr);
    }

    std::filesystem::path bin_, root_, data_, socketDir_;
    std::vector<std::string> runAs_;
    std::string user_;
    bool running_ = false;
    int databases_ = 0;
    static inline std::string reason_;
    static inline bool absent_ = false;
};

}  // namespace vexlo::testing

// Skips the test, saying why, when the server's programs are not installed;
// fails it when they are and the server cannot run.
#define VEXLO_REQUIRE_POSTGRES(server)                                                       \
    auto* server = ::vexlo::testing::PrivatePostgres::Get();                                 \
    if (!server && ::vexlo::testing::PrivatePostgres::ProgramsAbsent())                      \
        GTEST_SKIP() << "SKIPPED, no PostgreSQL: " << ::vexlo::testing::PrivatePostgres::Reason(); \
    if (!server) FAIL() << "the private PostgreSQL server: " << ::vexlo::testing::PrivatePostgres::Reason()
