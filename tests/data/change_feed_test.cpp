// The change feed against a private PostgreSQL server (scripts/with-postgres.sh
// starts one and names it in VEXLO_TEST_PG_*). "Another desk" is a plain
// libpq connection of the test; the program's own connections are DbSessions.
#include <gtest/gtest.h>
#include <glib.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "data/ChangeFeed.h"
#include "data/DbSession.h"
#include "data/RowVersion.h"
#include "platform/Registry.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A private ODBC configuration and settings file naming the server.
class ServerFixture : public ::testing::Test {
protected:
    static constexpr const char* kDsn = "vexlo_feed_pg";

    void SetUp() override {
        if (Env("VEXLO_TEST_PG_HOST").empty()) FAIL() << "no private server (run through scripts/with-postgres.sh)";
        char pattern[] = "/tmp/vexlo-feed-XXXXXX";
        root_ = mkdtemp(pattern);
        std::ofstream(root_ / "odbc.ini") << "[" << kDsn << "]\nDriver=PostgreSQL Unicode\nServername="
                                           << Env("VEXLO_TEST_PG_HOST") << "\nPort=" << Env("VEXLO_TEST_PG_PORT")
                                           << "\nDatabase=" << Env("VEXLO_TEST_PG_DB")
                                           << "\nUsername=" << Env("VEXLO_TEST_PG_USER") << "\n";
        setenv("ODBCINI", (root_ / "odbc.ini").c_str(), 1);
        platform::Registry::SetCurrentLocation(root_ / "registry");
        other_ = PQconnectdb(OtherDesk().c_str());
        ASSERT_EQ(PQstatus(other_), CONNECTION_OK) << PQerrorMessage(other_);
        Other("DROP TABLE IF EXISTS \"UserDB\", \"Meal Log\", \"Late\" CASCADE");
        Other("CREATE TABLE \"UserDB\" (\"ID\" integer, \"UserName\" text)");
        Other("CREATE TABLE \"Meal Log\" (day integer)");
    }
    void TearDown() override {
        if (other_) PQfinish(other_);
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    static std::string OtherDesk() {
        return "host=" + Env("VEXLO_TEST_PG_HOST") + " port=" + Env("VEXLO_TEST_PG_PORT") +
               " dbname=" + Env("VEXLO_TEST_PG_DB") + " user=" + Env("VEXLO_TEST_PG_USER");
    }
    // A statement of the other desk, committed on its own.
    void Other(const std::string& sql) {
        PGresult* r = PQexec(other_, sql.c_str());
        const auto status = PQresultStatus(r);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(other_);
        PQclear(r);
    }
    std::string OtherValue(const std::string& sql) {
        PGresult* r = PQexec(other_, sql.c_str());
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }

    // Runs the main loop until `done` or the time is up.
    static bool RunLoopUntil(const std::function<bool()>& done, int ms) {
        const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
        while (!done() && g_get_monotonic_time() < end) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
        }
        return done();
    }
    static void RunLoopFor(int ms) { RunLoopUntil([] { return false; }, ms); }

    // What a feed reads within a few seconds, until `last` arrives.
    static std::vector<std::string> ReadUntil(ChangeFeed& feed, const std::string& last) {
        std::vector<std::string> tables;
        const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (g_get_monotonic_time() < end && (tables.empty() || tables.back() != last)) {
            if (!feed.Read(tables)) break;
            g_usleep(5000);
        }
        return tables;
    }

    fs::path root_;
    PGconn* other_ = nullptr;
};

TEST_F(ServerFixture, EveryTableGetsItsTriggerOnce) {
    DbSession desk(kDsn);
    ASSERT_TRUE(desk.IsConnected()) << desk.LastError();
    const auto triggers = [&] { return OtherValue("select count(*) from pg_trigger where tgname = 'vexlo_changed'"); };
    std::string error;
    ASSERT_TRUE(EnsureChangeTriggers(desk, &error)) << error;
    EXPECT_EQ(triggers(), "2");
    ASSERT_TRUE(EnsureChangeTriggers(desk, &error)) << error;
    EXPECT_EQ(triggers(), "2");
    // A table made later is given its trigger by the next start.
    Other("CREATE TABLE \"Late\" (x integer)");
    ASSERT_TRUE(EnsureChangeTriggers(desk, &error)) << error;
    EXPECT_EQ(triggers(), "3");
    // The connection is usable after it.
    EXPECT_TRUE(desk.Execute("INSERT INTO \"UserDB\" VALUES (1, 'a')"));
}

TEST_F(ServerFixture, AnotherDesksWritesReachTheFeedAndOurOwnDoNot) {
    DbSession desk(kDsn);
    ASSERT_TRUE(desk.IsConnected()) << desk.LastError();
    EXPECT_NE(desk.ServerSession(), 0);
    EXPECT_TRUE(DbSession::IsOwnServerSession(desk.ServerSession()));
    std::string error;
    ASSERT_TRUE(EnsureChangeTriggers(desk, &error)) << error;

    ChangeFeed feed(std::string("DSN=") + kDsn);
    ASSERT_TRUE(feed.Connect()) << feed.LastError();
    EXPECT_FALSE(DbSession::IsOwnServerSession(feed.BackendPid()));

    Other("INSERT INTO \"UserDB\" VALUES (2, 'b')");
    EXPECT_EQ(ReadUntil(feed, "UserDB"), std::vector<std::string>{"UserDB"});

    // Our own save, then another desk's: only the other desk's is read.
    ASSERT_TRUE(desk.Execute("UPDATE \"UserDB\" SET \"UserName\" = 'mine'"));
    ASSERT_TRUE(desk.InTransaction([&] { return desk.Execute("DELETE FROM \"UserDB\" WHERE \"ID\" = 1"); }));
    Other("UPDATE \"Meal Log\" SET day = 2");
    EXPECT_EQ(ReadUntil(feed, "Meal Log"), std::vector<std::string>{"Meal Log"});

    // A transaction rolled back announces nothing.
    Other("BEGIN");
    Other("DELETE FROM \"UserDB\"");
    Other("ROLLBACK");
    Other("INSERT INTO \"Meal Log\" VALUES (3)");
    EXPECT_EQ(ReadUntil(feed, "Meal Log"), std::vector<std::string>{"Meal Log"});
}

TEST_F(ServerFixture, ABurstOfSavesIsOneRefresh) {
    {
        DbSession desk(kDsn);
        ASSERT_TRUE(EnsureChangeTriggers(desk));
    }
    int refreshes = 0;
    ChangeWatch watch(std::string("DSN=") + kDsn, [&] { ++refreshes; },
                      ChangeWatch::Timing{std::chrono::milliseconds(150), std::chrono::milliseconds(3000),
                                          std::chrono::milliseconds(100), std::chrono::milliseconds(800)});
    // The connection is made from the main loop, which never waits for it.
    ASSERT_TRUE(RunLoopUntil([&] { return watch.IsConnected(); }, 5000)) << watch.Feed().LastError();
    for (int i = 0; i < 25; ++i) Other("INSERT INTO \"UserDB\" VALUES (" + std::to_string(i) + ", 'x')");
    EXPECT_TRUE(RunLoopUntil([&] { return refreshes > 0; }, 5000));
    RunLoopFor(400);
    EXPECT_EQ(refreshes, 1);

    // The feed goes on: a later save is the next refresh.
    Other("DELETE FROM \"Meal Log\"");
    EXPECT_TRUE(RunLoopUntil([&] { return refreshes == 2; }, 5000));
    RunLoopFor(300);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ServerFixture, ALostConnectionIsTakenUpAgainAndRefreshes) {
    {
        DbSession desk(kDsn);
        ASSERT_TRUE(EnsureChangeTriggers(desk));
    }
    int refreshes = 0;
    ChangeWatch watch(std::string("DSN=") + kDsn, [&] { ++refreshes; },
                      ChangeWatch::Timing{std::chrono::milliseconds(50), std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(100), std::chrono::milliseconds(800)});
    ASSERT_TRUE(RunLoopUntil([&] { return watch.IsConnected(); }, 5000)) << watch.Feed().LastError();
    const int pid = watch.Feed().BackendPid();
    Other("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    // Saves made while it was away were not announced: one refresh on its return.
    EXPECT_TRUE(RunLoopUntil([&] { return watch.IsConnected() && watch.Feed().BackendPid() != pid && refreshes == 1; },
                             5000));
    EXPECT_EQ(watch.Attempts(), 2);
    Other("INSERT INTO \"Meal Log\" VALUES (9)");
    EXPECT_TRUE(RunLoopUntil([&] { return refreshes == 2; }, 5000));
}

TEST_F(ServerFixture, AServerThatNeverAnswersDoesNotHoldUpTheMainLoop) {
    // A socket that takes connections into its queue and never answers them.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (root_ / ".s.PGSQL.5").string();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    int refreshes = 0;
    ChangeWatch watch("Server=" + root_.string() + ";Port=5;Database=x;UID=y", [&] { ++refreshes; },
                      ChangeWatch::Timing{std::chrono::milliseconds(50), std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(50), std::chrono::milliseconds(50),
                                          std::chrono::milliseconds(200)});
    // The loop keeps turning while the attempt waits: a timer of its own fires on time.
    const gint64 start = g_get_monotonic_time();
    gint64 longestTurn = 0;
    while (g_get_monotonic_time() - start < 1000 * 1000) {
        const gint64 before = g_get_monotonic_time();
        g_main_context_iteration(nullptr, FALSE);
        longestTurn = std::max(longestTurn, g_get_monotonic_time() - before);
        g_usleep(2000);
    }
    EXPECT_FALSE(watch.IsConnected());
    // Waiting for the server would hold one turn for the whole connection
    // time-out (5 s); half a second leaves room for a busy machine.
    EXPECT_LT(longestTurn, 500 * 1000) << "a turn of the main loop waited for the server";
    // Each unanswered attempt was given up and another made.
    EXPECT_GE(watch.Attempts(), 3);
    EXPECT_EQ(refreshes, 0);
    close(silent);
}

TEST_F(ServerFixture, AServerAwayIsTriedLessAndLessOften) {
    int refreshes = 0;
    ChangeWatch watch("Server=" + root_.string() + "/nowhere;Port=1;Database=x;UID=y", [&] { ++refreshes; },
                      ChangeWatch::Timing{std::chrono::milliseconds(50), std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(20), std::chrono::milliseconds(160)});
    EXPECT_FALSE(watch.IsConnected());
    RunLoopFor(1000);
    // 20, 40, 80, then every 160 ms: about nine attempts in a second, where a
    // fixed 20 ms would make fifty.
    EXPECT_GE(watch.Attempts(), 4);
    EXPECT_LE(watch.Attempts(), 11);
    EXPECT_EQ(refreshes, 0);
}

// The "row unchanged since read" condition on the server's own types: a
// row as read matches, any change of one of its values is seen.
TEST_F(ServerFixture, ARowAsReadMatchesAndAnyChangeIsSeenOnTheServer) {
    Other("CREATE TABLE \"Readings\" (\"ID\" integer, hr double precision, note text, bits bytea, n bigint)");
    Other("INSERT INTO \"Readings\" VALUES (2, 62, 'first', '\\x0100', 5)");
    DbSession desk(kDsn);
    ASSERT_TRUE(desk.IsConnected()) << desk.LastError();
    const RowVersioning versioning = RowVersioning::ForTable(desk, "\"Readings\"");
    ASSERT_TRUE(versioning.Known());
    const auto read = [&] {
        auto rows = desk.Query("Select *, " + versioning.SelectExpression() + " from \"Readings\"");
        EXPECT_EQ(rows.size(), 1u);
        auto version = versioning.Take(rows.at(0));
        EXPECT_EQ(rows.at(0).Size(), 5u);
        return version.value_or(RowVersion{});
    };
    const auto save = [&](const RowVersion& version) {
        const SqlCondition unchanged = versioning.Unchanged(version);
        std::vector<Value> params = {std::int64_t{2}};
        params.insert(params.end(), unchanged.params.begin(), unchanged.params.end());
        const auto changed =
            desk.ExecuteCounted("UPDATE \"Readings\" SET n = n + 1 WHERE \"ID\" = ?" + unchanged.sql, params);
        EXPECT_TRUE(changed.has_value()) << desk.LastError();
        return changed.value_or(-1);
    };
    const struct {
        const char* set;
        const char* change;
    } cases[] = {
        {"hr = 0.3", "hr = 0.1::float8 + 0.2::float8"},  // the next float up
        {"hr = 1.0 / 3", "hr = 0.333333333333333"},
        {"hr = NULL", "hr = 0"},
        {"note = NULL", "note = ''"},
        {"note = ''", "note = NULL"},
        {"note = 'a,b:c'", "note = 'a,b:c '"},
        {"bits = '\\x010002'", "bits = '\\x010003'"},
        {"bits = NULL", "bits = ''"},
    };
    for (const auto& c : cases) {
        Other(std::string("UPDATE \"Readings\" SET ") + c.set);
        const RowVersion version = read();
        EXPECT_EQ(save(version), 1) << c.set << ": the row as read did not match";
        const RowVersion saved = read();
        Other(std::string("UPDATE \"Readings\" SET ") + c.change);
        EXPECT_EQ(save(saved), 0) << c.change << ": the change was not seen";
    }
}

}  // namespace

// --- connection strings (no server needed) ----------------------------------------

TEST(ChangeFeedParameters, OdbcAttributesBecomeLibpqKeywords) {
    using Params = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* odbc;
        Params libpq;
    } cases[] = {
        {"Driver={PostgreSQL Unicode};Server=db.local;Port=5433;Database=vexlo;UID=desk1;PWD=secret;sslmode=require",
         {{"host", "db.local"}, {"port", "5433"}, {"dbname", "vexlo"}, {"user", "desk1"}, {"password", "secret"},
          {"sslmode", "require"}}},
        // Braces keep separators and quotes; "}}" is one brace; names in any case.
        {"servername=/run/pg; PWD={a;b}}c' OR 1=1};uid={x y}", {{"host", "/run/pg"}, {"password", "a;b}c' OR 1=1"}, {"user", "x y"}}},
        {"Username=u;Password=p;Unknown=1;Host=h", {{"user", "u"}, {"password", "p"}, {"host", "h"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LibpqParameters(c.odbc), c.libpq) << c.odbc;
}

TEST(ChangeFeedParameters, ARegisteredDataSourceFillsWhatTheStringLeavesOut) {
    char pattern[] = "/tmp/vexlo-feed-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    std::ofstream(root / "odbc.ini") << "[club]\nDriver=PostgreSQL Unicode\nServername=server.club\nPort=5432\n"
                                        "Database=club\nUsername=front\nPassword=pw\nSSLmode=verify-full\n";
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    const auto params = LibpqParameters("DSN=club;UID=desk2");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"user", "desk2"}, {"host", "server.club"}, {"port", "5432"}, {"dbname", "club"}, {"password", "pw"},
        {"sslmode", "verify-full"}};
    EXPECT_EQ(params, expected);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace vexlo
