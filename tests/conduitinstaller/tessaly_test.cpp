// Tessaly as a setup program uses it: through tessaly-host, with the handheld
// stand-in, a private settings file, ODBC configuration and message channel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "handheldsim/HandheldState.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a search in it finds nothing.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a temporary folder of its own for the setup files, the handheld, the registry,
// the ODBC configuration and the channel. The places are passed in environment variables, which
// tessaly-host and the program inherit, so SetUp has to run before either is started.
class Tessaly : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // literal.
        char pattern[] = "/tmp/tessaly-test-XXXXXX";
        root_ = mkdtemp(pattern);
        setup_ = root_ / "setup";
        home_ = root_ / "handheld";
        fs::create_directories(setup_);
        fs::create_directories(root_ / "channel");
        // Replaces the mode left by the umask with access for the owner only.
        fs::permissions(root_ / "channel", fs::perms::owner_all);
        for (const char* file : {"libCondMgr.so", "libHsApi.so", "libInstaide.so", "HotSync", "Vexlo.prc",
                                 "KorvaneDB.mdb"})
            fs::copy_file(fs::path(VEXLO_DELIVERY_RES) / file, setup_ / file);
        // Plain text is enough here, because the tests look for the registered path of this file
        // and not for what is in it.
        std::ofstream(setup_ / "VexloDB.dll") << "conduit";
        setenv("VEXLO_HANDHELD_HOME", home_.c_str(), 1);
        setenv("VEXLO_REGISTRY", (root_ / "registry").c_str(), 1);
        setenv("ODBCINI", (root_ / "odbc.ini").c_str(), 1);
        setenv("VEXLO_CHANNEL_DIR", (root_ / "channel").c_str(), 1);
        setenv("VEXLO_HOME", (root_ / "work").c_str(), 1);
    }
    void TearDown() override {
        // If the handheld folder was never made, the stream does not open and the write does
        // nothing.
        std::ofstream(home_ / "HotSync.close").put('\n');
        // The form with an error code does not throw, so files that cannot be removed do not fail
        // the test.
        std::error_code ec;
        fs::remove_all(root_, ec);  // the manager ends when its folders go
    }

    // A failed assertion leaves only this helper; the failure is recorded, but the calling test
    // goes on.
    void Users(const std::vector<std::string>& users) { ASSERT_TRUE(vexlo::handheldsim::WriteUsers(home_, users)); }

    // Runs the host; its output, and the exit status in `status`.
    std::string Host(const std::vector<std::string>& args, int* status = nullptr) {
        // Single quotes keep paths with spaces whole for the shell, so an argument must not
        // contain one itself. The status handed back is the raw one from pclose, to be read with
        // WIFEXITED and WEXITSTATUS, or -1 when the pipe could not be opened.
        std::string command = std::string(TESSALY_HOST) + " --unattended";
        for (const auto& a : args) command += " '" + a + "'";
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        std::string out;
        char buffer[512];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
        const int rc = pipe ? pclose(pipe) : -1;
        if (status) *status = rc;
        return out;
    }

    // Joins columns with "|" and rows with ";", and shows NULL as nothing: one row of four columns
    // gives "1|Ann O'Hara|0|32". A failed open or query gives an empty string, which differs from
    // a count of "0". The file is opened as SQLite in spite of its extension.
    std::string Sql(const std::string& query) {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open((setup_ / "KorvaneDB.mdb").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    if (!out.empty()) out += ";";
                    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                        const auto* text = sqlite3_column_text(stmt, i);
                        out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
                    }
                }
            }
            // The statement has to go before the connection, since sqlite3_close refuses while one
            // is open. Finalizing a null statement is harmless.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    }

    std::string HotSyncName() {
        const std::string registry = ReadFile(root_ / "registry");
        const auto at = registry.find("\"HotSyncName\"=");
        if (at == std::string::npos) return "<none>";
        return registry.substr(at, registry.find('\n', at) - at);
    }

    // The condition is tested before the deadline, so it runs at least once even if the time is
    // already up. The steady clock keeps a change of the system time from altering the wait.
    bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    fs::path root_, setup_, home_;
};

TEST_F(Tessaly, InstallingTwiceRegistersTheConduitAnewAndKeepsOneFirstUser) {
    Users({"Zed", "Ann O'Hara"});
    const std::string first = Host({"setup", setup_.string()});
    // The sorted list, the first entry chosen.
    EXPECT_NE(first.find("dialog Select User\n"), std::string::npos) << first;
    EXPECT_NE(first.find("text For whom handheld application should be installed ?\n"), std::string::npos);
    EXPECT_NE(first.find("list Ann O'Hara|Zed\n"), std::string::npos) << first;
    EXPECT_NE(first.find("result 1\n"), std::string::npos) << first;

    const fs::path conduit = home_ / "conduits" / "Zelt";
    const std::string registration = ReadFile(conduit);
    EXPECT_NE(registration.find("Name=" + (setup_ / "VexloDB.dll").string() + "\n"), std::string::npos) << registration;
    EXPECT_NE(registration.find("Directory=Vexlo\n"), std::string::npos);
    EXPECT_NE(registration.find("Priority=2\n"), std::string::npos);
    EXPECT_NE(registration.find("Information=Conduit for Vexlo Version 2.0c\n"), std::string::npos);
    EXPECT_NE(ReadFile(home_ / "notifiers").find((setup_ / "VexloNotify.dll").string()), std::string::npos);
    EXPECT_TRUE(fs::exists(home_ / "install" / vexlo::handheldsim::UserFolderName("Ann O'Hara") / "Vexlo.prc"));
    // The apostrophe is stored as it stands.
    EXPECT_EQ(Sql("select ID, UserName, HandheldUID, Attribute from UserDB"), "1|Ann O'Hara|0|32");
    EXPECT_EQ(HotSyncName(), "\"HotSyncName\"=\"Ann O'Hara\"");
    EXPECT_TRUE(vexlo::handheldsim::ManagerRunning(home_));

    // The second installation removes the first registration and installs anew.
    std::ofstream(conduit, std::ios::app) << "Left=from before\n";
    const std::string second = Host({"setup", setup_.string()});
    EXPECT_NE(second.find("result 1\n"), std::string::npos) << second;
    // The line added by hand would still be there if the second setup had kept or extended the old
    // file.
    EXPECT_EQ(ReadFile(conduit).find("Left="), std::string::npos);
    EXPECT_NE(ReadFile(conduit).find("Priority=2\n"), std::string::npos);
    // The second setup added no second row for the user.
    EXPECT_EQ(Sql("select count(*) from UserDB"), "1");
    EXPECT_TRUE(vexlo::handheldsim::ManagerRunning(home_));
}

TEST_F(Tessaly, WithoutHotSyncUsersTheSetupIsToldAndGoesOn) {
    Users({});
    int status = -1;
    const std::string out = Host({"setup", setup_.string()}, &status);
    EXPECT_NE(out.find("message Vexlo Setup information Please install Palm Desktop first to run this setup\n"),
              std::string::npos)
        << out;
    // The host is not ended from inside the library.
    EXPECT_NE(out.find("result 1\n"), std::string::npos) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out.find("dialog Select User"), std::string::npos);
    // Nobody to install for: no package, no first user, no setting.
    EXPECT_FALSE(fs::exists(home_ / "install"));
    // "0" also shows that the table could be read, as a failed query would give an empty string.
    EXPECT_EQ(Sql("select count(*) from UserDB"), "0");
    EXPECT_EQ(HotSyncName(), "<none>");
    EXPECT_TRUE(fs::exists(home_ / "conduits" / "Zelt"));
    EXPECT_TRUE(vexlo::handheldsim::ManagerRunning(home_));  // started again
}

TEST_F(Tessaly, DecodeShowsTheTextOfAKnownCodeOnly) {
    const std::string known = Host({"decode", "-1003"});
    EXPECT_EQ(known,
              "message Tessaly.dll warning Error: Conduit Manager, conduit not previously installed!|\nresult 1\n");
    // A code without a text shows no message: the result line is the whole output.
    EXPECT_EQ(Host({"decode", "5"}), "result 1210\n");
    EXPECT_EQ(Host({"decode", "-1205"}), "message Tessaly.dll warning Error: HotSync in progress!|\nresult 1\n");
    EXPECT_EQ(Host({"decode", "-1206"}), "message Tessaly.dll warning Error: no handheld user chosen!|\nresult 1\n");
}

TEST_F(Tessaly, InstallConduitRefusesWhatItCannotDo) {
    Users({"Ann"});
    const std::string s = setup_.string();
    // Only the library folder and the conduit file vary, so each refusal below comes from the one
    // argument that was changed.
    const auto install = [&](const std::string& libraries, const std::string& conduitFile) {
        return Host({"install", libraries, s, "Zelt", conduitFile, "Vexlo.prc", "Vexlo", "Vexlo (Version 2.0c)", "2",
                     "Conduit for Vexlo Version 2.0c"});
    };
    EXPECT_EQ(install(s, "NoSuchConduit.dll"), "result -1204\n");
    EXPECT_EQ(install((root_ / "nothing").string(), "VexloDB.dll"), "result -1201\n");
    // Nothing is registered yet, and -1003 is the code whose text the decode test shows as
    // "conduit not previously installed".
    EXPECT_EQ(Host({"uninstall", s, "Zelt"}), "result -1003\n");
    EXPECT_EQ(Host({"close-hotsync", (root_ / "nothing").string()}), "result -1203\n");

    // A synchronisation in progress: nothing changes, the manager keeps running.
    ASSERT_EQ(Host({"uninstall", s, "Zelt"}), "result -1003\n");  // starts the manager
    // The manager is a process of its own and may come up after the host has returned, so its
    // start is waited for.
    ASSERT_TRUE(WaitFor([&] { return vexlo::handheldsim::ManagerRunning(home_); }));
    // This file marks a synchronisation as running. It is removed again below, before the
    // installation that is meant to get past this check.
    std::ofstream(home_ / "HotSync.syncing").put('\n');
    EXPECT_EQ(install(s, "VexloDB.dll"), "result -1205\n");
    EXPECT_FALSE(fs::exists(home_ / "conduits" / "Zelt"));
    EXPECT_TRUE(vexlo::handheldsim::ManagerRunning(home_));
    fs::remove(home_ / "HotSync.syncing");

    // Called directly (no setup window): registered, nobody chosen, nothing
    // queued, and the caller is told so with an error code of its own.
    EXPECT_EQ(install(s, "VexloDB.dll"), "result -1206\n");
    EXPECT_TRUE(fs::exists(home_ / "conduits" / "Zelt"));
    EXPECT_FALSE(fs::exists(home_ / "install"));
    // The registration made by the call that returned -1206 is a full one: it can be removed
    // normally, unlike the attempts above that found none.
    EXPECT_EQ(Host({"uninstall", s, "Zelt"}), "result 0\n");
    EXPECT_FALSE(fs::exists(home_ / "conduits" / "Zelt"));

    EXPECT_EQ(Host({"close-hotsync", s}), "result 0\n");
    EXPECT_FALSE(vexlo::handheldsim::ManagerRunning(home_));  // closed, and left closed
    EXPECT_EQ(Host({"setup-uninstall"}), "result 1\n");
    EXPECT_EQ(Host({"uninst-uninitialize"}), "result 0\n");
}

// Installs the conduit, starts the real program as a child process, then asks for the
// uninstallation and waits for the child to end by itself. The registration and the data source
// must be gone afterwards.
TEST_F(Tessaly, UninstallEndsTheRunningProgram) {
    Users({"Ann"});
    // The installed program: its folder holds res/ with the stand-in.
    const fs::path program = root_ / "work";
    fs::create_directories(program / "res");
    // The setup folder holds plain files only, so one flat pass copies it all. The target lies in
    // the folder that VEXLO_HOME names, where the program will find it.
    for (const auto& entry : fs::directory_iterator(setup_)) fs::copy_file(entry.path(), program / "res" / entry.path().filename());
    ASSERT_EQ(Host({"setup", (program / "res").string()}).find("result 1\n") != std::string::npos, true);
    ASSERT_TRUE(fs::exists(home_ / "conduits" / "Zelt"));

    // No tip of the day at start-up: the program waits for nothing.
    vexlo::platform::Registry::SetCurrentLocation(root_ / "registry");
    // This process writes to the same file that VEXLO_REGISTRY names for the child, so the setting
    // has to be stored before the fork.
    auto& registry = vexlo::platform::Registry::Current();
    registry.CreateKey(vexlo::platform::kTipKey);
    registry.WriteString(vexlo::platform::kTipKey, "ShowTip", "0");
    const pid_t pid = fork();
    if (pid == 0) {
        chdir(program.c_str());
        execl(VEXLO_PROGRAM, VEXLO_PROGRAM, "-ShellMin", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the test framework's
        // exit handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Up and answering its window messages (the data-changed query, wParam 0,
    // changes nothing).
    const bool answering = WaitFor(
        [&] { return vexlo::platform::SendMessage(vexlo::platform::kMainWindowClass, 0xBEC4, 0, 0).ok(); }, 60);
    // Only an expectation: an assertion would leave the test here, with the child still running.
    EXPECT_TRUE(answering);
    EXPECT_EQ(Host({"set-app-path", program.string()}), "result 0\n");
    // One request is enough, also while the program is still starting.
    EXPECT_EQ(Host({"uninst-initialize"}), "result null\n");
    int status = -1;
    // WNOHANG makes each try return at once. The try that returns the pid also reaps the child,
    // and WaitFor does not call the condition again after that.
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
        // The blocking wait after the kill reaps the child, so no process is still using the
        // folders when TearDown removes them.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the program still runs";
    // An exit of its own with status 0 is required; a child ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(home_ / "conduits" / "Zelt"));
    EXPECT_EQ(ReadFile(root_ / "odbc.ini").find("[KorvaneDB]"), std::string::npos);
}

}  // namespace
