/*
 * Checks how the data source is chosen, how the engine behind a connection is recognised, and how
 * driver diagnostics become a reason for the user; the rest runs against a PostgreSQL server. The
 * database tests declare a TestWorkspace first and open sessions or controllers after it, so the
 * connections close before the workspace goes. Statements passed to Execute and Query are written
 * in the program's own dialect and translated for the engine, while ExecuteNative and QueryNative
 * carry plain server SQL for set-up and inspection. The server chosen with SetServerForThisRun
 * outlives the call, so a test that sets it affects what later code connects to.
 */
#include <gtest/gtest.h>

#include "TestWorkspace.h"
#include "data/DataCopy.h"
#include "data/DatabaseCheck.h"
#include "data/Engine.h"

namespace vexlo {
namespace {

using testing::OnServer;
using testing::TestController;
using testing::TestWorkspace;

// Three sources are tried in order: the server named for this run, then the registry setting, then
// the working database. The steps walk through that order and back again, because dropping the
// run's choice must bring the stored setting into force, not the working database.
TEST(DataSourceChoice, TheRunsChoiceOrTheSettingOrTheWorkingDatabase) {
    TestWorkspace ws;
    // An empty argument clears the run's choice; without this a server chosen earlier in the
    // process would hide the registry values tested below.
    SetServerForThisRun({});
    auto& registry = platform::Registry::Current();
    EXPECT_FALSE(IsServerMode());
    ASSERT_TRUE(registry.CreateKey(platform::kZeltInfoKey));
    ASSERT_TRUE(registry.WriteString(platform::kZeltInfoKey, kDataSourceSetting, ""));
    EXPECT_FALSE(ServerConnectionString());  // an empty setting is no choice
    const std::string setting = "Driver={PostgreSQL Unicode};Servername=db.example;Database=vexlo";
    ASSERT_TRUE(registry.WriteString(platform::kZeltInfoKey, kDataSourceSetting, setting));
    EXPECT_EQ(ServerConnectionString(), setting);
    // The run's choice wins while the setting is still stored, and leaves that setting untouched,
    // as the next check after clearing it shows.
    SetServerForThisRun("Driver={PostgreSQL Unicode};Servername=other;Database=x");
    EXPECT_EQ(ServerConnectionString(), "Driver={PostgreSQL Unicode};Servername=other;Database=x");
    SetServerForThisRun({});
    EXPECT_EQ(ServerConnectionString(), setting);
    EXPECT_TRUE(IsServerMode());
    ASSERT_TRUE(registry.WriteString(platform::kZeltInfoKey, kDataSourceSetting, ""));

    // A connection string and a data source name travel through the same parameter, so the two
    // must be told apart by their form.
    EXPECT_TRUE(IsConnectionString(setting));
    EXPECT_FALSE(IsConnectionString(kMainDataSource));
    // Both spellings of the password key are dropped, and the parts on either side keep their
    // order: Port=5 survives although it follows them.
    EXPECT_EQ(ShownConnectionString("Driver={PostgreSQL Unicode};Servername=s;UID=desk1;PWD=secret;Password=x;Port=5"),
              "Driver={PostgreSQL Unicode};Servername=s;UID=desk1;Port=5");
    // The message of a server that cannot be used names it, never its password.
    SetServerForThisRun("Driver={PostgreSQL Unicode};Servername=db.example;UID=desk1;pwd=hunter2");
    // The key is in lower case here, so it has to be matched without regard to case before the
    // connection string goes into a message.
    const std::string message = ServerUnusableMessage("the server cannot be reached: no answer");
    EXPECT_NE(message.find("Servername=db.example;UID=desk1"), std::string::npos) << message;
    EXPECT_NE(message.find("the server cannot be reached"), std::string::npos);
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    SetServerForThisRun({});
}

// The name is compared without regard to case, and an empty name, from a driver that reports none,
// falls back to SQLite.
TEST(EngineChoice, TheDriversNameForTheEngine) {
    EXPECT_EQ(EngineForDbmsName("PostgreSQL").Kind(), EngineKind::Postgres);
    EXPECT_EQ(EngineForDbmsName("postgresql").Kind(), EngineKind::Postgres);
    EXPECT_EQ(EngineForDbmsName("SQLite").Kind(), EngineKind::Sqlite);
    EXPECT_EQ(EngineForDbmsName("").Kind(), EngineKind::Sqlite);
}

// The kind comes from the open connection and not from the run's mode, so one process can hold a
// server session and a file session side by side.
TEST(EngineChoice, TheSessionLearnsItsEngineFromTheConnection) {
    TestWorkspace ws;
    TestController c("UserDB", "");
    EXPECT_EQ(c.Session().Engine().Kind(), OnServer() ? EngineKind::Postgres : EngineKind::Sqlite);
    // An archive is always a database file, in server mode too.
    const auto archive = ws.Root() / "archive.mdb";
    std::filesystem::copy_file(VEXLO_TEST_DELIVERED_DB, archive);
    // The name has to be registered before the session below opens it, since DbSession is given
    // just the data source name and finds the file through DBQ.
    ASSERT_TRUE(RegisterDataSource(std::string("DSN=") + kBackupDataSource + ";DBQ=" + archive.string()));
    DbSession backup(kBackupDataSource);
    ASSERT_TRUE(backup.IsConnected());
    EXPECT_EQ(backup.Engine().Kind(), EngineKind::Sqlite);
}

// The diagnostics have the form "SQLSTATE: message", with several records joined by "; ". The
// reason is the exact wording expected back.
struct FailureCase {
    EngineKind engine;
    const char* diagnostics;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.diagnostics; }

class FailureWords : public ::testing::TestWithParam<FailureCase> {};

// FailureReason works on text alone, so both engines can be checked here without a connection.
TEST_P(FailureWords, TellWhyAWriteFailed) {
    const Engine& engine = GetParam().engine == EngineKind::Postgres ? PostgresEngine() : SqliteEngine();
    EXPECT_EQ(engine.FailureReason(GetParam().diagnostics), GetParam().reason);
}

// The SQLite rows all carry HY000, so the message has to decide. For PostgreSQL the state usually
// decides: 53100 is a full disk, and 40001, 40P01 and 55P03 are all conflicts with another
// session. A full disk reported under HY000 must still be found by its message, and a leading
// notice such as 01000 must not hide the 40001 behind it. Whatever matches nothing, such as 23502,
// is a refused change.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, FailureWords,
    ::testing::Values(
        FailureCase{EngineKind::Sqlite, "HY000: database or disk is full (13)", "the disk is full"},
        FailureCase{EngineKind::Sqlite, "HY000: database is locked (5)", "the database is in use by another program"},
        FailureCase{EngineKind::Sqlite, "HY000: attempt to write a readonly database (8)",
                    "the database cannot be written"},
        FailureCase{EngineKind::Sqlite, "HY000: no such table: x (1)", "the database refused the change"},
        FailureCase{EngineKind::Postgres, "53100: ERROR: could not extend file \"base/1/2\": No space left on device",
                    "the disk is full"},
        FailureCase{EngineKind::Postgres, "HY000: ERROR: could not extend file: No space left on device",
                    "the disk is full"},
        FailureCase{EngineKind::Postgres,
                    "01000: notice; 40001: ERROR: could not serialize access due to concurrent update",
                    "the database is in use by another program"},
        FailureCase{EngineKind::Postgres, "40P01: ERROR: deadlock detected", "the database is in use by another program"},
        FailureCase{EngineKind::Postgres, "55P03: ERROR: canceling statement due to lock timeout",
                    "the database is in use by another program"},
        FailureCase{EngineKind::Postgres, "25006: ERROR: cannot execute UPDATE in a read-only transaction",
                    "the database cannot be written"},
        FailureCase{EngineKind::Postgres, "42501: ERROR: permission denied for table userdb",
                    "the database cannot be written"},
        FailureCase{EngineKind::Postgres, "08S01: server closed the connection unexpectedly",
                    "the database server cannot be reached"},
        FailureCase{EngineKind::Postgres, "57P01: FATAL: terminating connection due to administrator command",
                    "the database server cannot be reached"},
        FailureCase{EngineKind::Postgres, "23502: ERROR: null value in column \"id\"", "the database refused the change"},
        FailureCase{EngineKind::Postgres, "42P01: ERROR: relation \"nosuch\" does not exist",
                    "the database refused the change"}));

// --- on the server only (the suite is left out of the working-database run) ---

TEST(ServerEngine, RowsKeepTheirIdentityAndTheirOrderThroughUpdates) {
    TestWorkspace ws;
    TestController c("UserDB", "");
    // The IDs are stored out of numeric order, so a result sorted by ID (2, 4, 6) cannot pass for
    // the stored order (6, 2, 4).
    for (int id : {6, 2, 4})
        ASSERT_TRUE(c.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, ?, '', 0, 78)",
                              {std::int64_t{id}, "user " + std::to_string(id)}));
    // An update writes a new version of the row on the server: an unordered
    // scan must still see the rows as they were stored, and the cursor must
    // still reach the updated row.
    c.Open("UserDB", "");
    ASSERT_EQ(c.GetCount(), 3);
    // The second pass updates a row that the first has already rewritten, which fails if the
    // cursor holds on to the physical place of the old version. Row numbers start at 1, so this is
    // the row with ID 6.
    for (int pass = 0; pass < 2; ++pass) {
        // Just two fields are set on the blank record; the checks below still find ID 6 in the
        // row, so the fields left unset must not be written over it.
        Record edit = c.BlankRecord();
        edit.Set("UserName", std::string("renamed ") + std::to_string(pass));
        edit.Set("UserGoal", std::string("goal"));
        ASSERT_TRUE(c.UpdateRow(1, edit)) << c.Session().LastError();
    }
    EXPECT_EQ(c.FetchRow(1)->Text("UserName"), "renamed 1");
    std::vector<std::int64_t> order;
    // There is no ORDER BY in the statement: the order asserted next comes from the one the
    // translation adds on the row identity.
    for (const Record& row : c.Session().Query("Select * from UserDB")) order.push_back(row.Int("ID").value_or(0));
    EXPECT_EQ(order, (std::vector<std::int64_t>{6, 2, 4}));
    c.Open("UserDB", "");
    EXPECT_EQ(c.FetchRow(1)->Int("ID"), 6);
    EXPECT_EQ(c.FetchRow(3)->Int("ID"), 4);
    // The identity column stays out of every record.
    EXPECT_EQ(c.BlankRecord().Size(), 5u);
    // Five is the number of columns named in the INSERT above; a sixth would be the identity
    // column leaking into the record.
    EXPECT_EQ(c.FetchRow(2)->Size(), 5u);
    EXPECT_FALSE(c.FetchRow(2)->Has(kServerRowColumn));
}

TEST(ServerEngine, TextIsOrderedWithoutRegardToCaseAndNumbersAsNumbers) {
    TestWorkspace ws;
    DbSession db;
    // Names of five letters get muscle 10 and "beta" gets 9. Compared as text, "10" would come
    // before "9" and put "beta" last. "Alpha" and "alpha" are equal once case is ignored, and all
    // rows share ID 1000, so the stored order alone can settle them.
    for (const char* name : {"beta", "Alpha", "alpha", "Gamma"})
        ASSERT_TRUE(db.Execute("INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName) VALUES (?, 9, ?, ?)",
                               {std::int64_t{1000}, std::int64_t{std::string(name).size() == 5 ? 10 : 9}, std::string(name)}));
    std::vector<std::string> names;
    for (const Record& row : db.Query("Select * from ExSetupDB where ExGroup = 9 ORDER BY ExMuscle, ExName"))
        names.push_back(row.Text("ExName"));
    // Numbers first by value (9 before 10); equal names keep their stored order.
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "Alpha", "alpha", "Gamma"}));
}

TEST(ServerEngine, DateArithmeticKeepsTheStoredText) {
    TestWorkspace ws;
    DbSession db;
    ASSERT_TRUE(db.Execute("INSERT INTO DailyAerobicsDB (day, date, category, UserID) VALUES (6, '2026-02-27', 0, 1)"));
    // An empty date cannot be cast to a date, so the translation turns it into NULL first;
    // otherwise this one row would make the whole update fail.
    ASSERT_TRUE(db.Execute("INSERT INTO DailyAerobicsDB (day, date, category, UserID) VALUES (7, '', 0, 1)"));
    // Both rows have a day above 5, and the one with the empty date counts as changed too, hence
    // 2.
    EXPECT_EQ(db.ExecuteCounted("update DailyAerobicsDB set DailyAerobicsDB.date = DailyAerobicsDB.date+3 where day > 5"),
              2)
        << db.LastError();
    // February 2026 has 28 days, so three days after the 27th is 2 March, written back in the same
    // YYYY-MM-DD form.
    EXPECT_EQ(AsText(*db.QueryValue("select date from DailyAerobicsDB where day = 6")), "2026-03-02");
    EXPECT_TRUE(IsNull(*db.QueryValue("select date from DailyAerobicsDB where day = 7")));
}

TEST(ServerEngine, ARefusedWriteIsNamedAndTheNextSaveWorks) {
    TestWorkspace ws;
    TestController c("UserDB", "");
    DbSession& db = c.Session();
    // The setting applies to transactions begun later in this session, so the refusal comes from
    // the INSERT inside save and not from this statement.
    ASSERT_TRUE(db.ExecuteNative("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    const auto save = [&](int id) {
        return c.InTransaction([&] {
            return db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, 'x', '', 0, 78)",
                              {std::int64_t{id}});
        });
    };
    EXPECT_FALSE(save(2));
    // The reason is read before anything else runs on the session, while the refused write is
    // still its latest failure.
    EXPECT_EQ(db.FailureReason(), "the database cannot be written");
    ASSERT_TRUE(db.ExecuteNative("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"));
    // PostgreSQL rejects further statements in a failed transaction until it is rolled back, so
    // this save succeeds only if InTransaction ended the first one properly.
    EXPECT_TRUE(save(4));
    EXPECT_FALSE(db.UserExists(2));
    EXPECT_TRUE(db.UserExists(4));
}

TEST(ServerEngine, AWriteWaitingForAnotherConnectionGivesUp) {
    TestWorkspace ws;
    DbSession holder, waiter;
    ASSERT_TRUE(holder.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (2, 'a', '', 0, 78)"));
    // The waiter gives up sooner here than the program's ten seconds.
    ASSERT_TRUE(waiter.ExecuteNative("SET lock_timeout = '200ms'"));
    // Starts as true so that the test fails if the holder's own update fails and the lambda
    // returns before the waiter has tried.
    bool written = true;
    // The holder's uncommitted update keeps the row locked while the waiter tries to write it.
    // Both run on this one thread, so without a lock timeout the waiter would block for good and
    // the holder could never release the row. Returning false rolls the holder back, which is why
    // the call is expected to be false.
    ASSERT_FALSE(holder.InTransaction([&] {
        if (!holder.Execute("UPDATE UserDB SET UserName = 'held' WHERE ID = 2")) return false;
        written = waiter.Execute("UPDATE UserDB SET UserName = 'waited' WHERE ID = 2");
        return false;
    }));
    EXPECT_FALSE(written);
    EXPECT_EQ(waiter.FailureReason(), "the database is in use by another program");
    // The rollback has released the row, and the waiter's session must still be usable after its
    // timeout.
    EXPECT_TRUE(waiter.Execute("UPDATE UserDB SET UserName = 'later' WHERE ID = 2"));
    EXPECT_EQ(AsText(*holder.QueryValue("select UserName from UserDB where ID = 2")), "later");
    // The shorter timeout was set on the waiter's session alone; the holder still shows the one
    // the program gives its connections.
    EXPECT_EQ(AsText(*holder.QueryValue("SHOW lock_timeout")), "10s");
}

TEST(ServerEngine, TheStartUpCheckReadsTheServerAndRefusesOneThatCannotBeWritten) {
    TestWorkspace ws;
    // The working folder's file is not looked at in server mode.
    std::filesystem::remove(ws.Folder() / "res" / kDatabaseFileName);
    // No value means that the database can be used; a value is the reason why it cannot.
    EXPECT_EQ(CheckDatabase(kMainDataSource, ws.Folder() / "res" / kDatabaseFileName), std::nullopt);
    {
        DbSession admin(ws.Server()->ConnectionString());
        // The new default holds for sessions started afterwards, so the check below meets it on a
        // connection of its own. The admin session ends with this block.
        ASSERT_TRUE(admin.ExecuteNative("ALTER DATABASE " + ws.Server()->Name() + " SET default_transaction_read_only = on"));
    }
    const auto reason = CheckDatabase(kMainDataSource, ws.Folder() / "res" / kDatabaseFileName);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "the database on the server cannot be written");
    // The server itself still answers here, but the database does not exist; the message has to
    // name it so that the user can see which part of the connection is wrong.
    SetServerForThisRun(testing::WithDatabase(ws.Server()->ConnectionString(), "vexlo_no_such_database"));
    const auto unreachable = CheckDatabase(kMainDataSource, ws.Folder() / "res" / kDatabaseFileName);
    ASSERT_TRUE(unreachable);
    EXPECT_NE(unreachable->find("vexlo_no_such_database"), std::string::npos) << *unreachable;
}

TEST(ServerEngine, TheSnapshotIsADatabaseFileWithTheServersRows) {
    TestWorkspace ws;
    DbSession db;
    // The comma and the double quotes in the name would be split or lost by a copy that went
    // through delimited text without quoting.
    ASSERT_TRUE(db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (2, 'Ann, \"A\"', '', 0, 78)"));
    ASSERT_TRUE(db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (4, 'Bo', '', 0, 78)"));
    // Updated after both inserts, so on the server Ann's row has a newer version than Bo's. The
    // snapshot must still list Ann first.
    ASSERT_TRUE(db.Execute("UPDATE UserDB SET UserGoal = 'first' WHERE ID = 2"));
    const auto file = ws.Root() / "snapshot.mdb";
    std::string error;
    ASSERT_TRUE(db.Engine().WriteSnapshot(db, file.string(), error)) << error;
    // Opened by its connection string, with no registered data source, and read as SQLite although
    // the run is in server mode.
    DbSession copy(SqliteConnectionString(file));
    ASSERT_TRUE(copy.IsConnected());
    EXPECT_EQ(copy.Engine().Kind(), EngineKind::Sqlite);
    std::vector<std::string> users;
    for (const Record& row : copy.Query("Select * from UserDB")) users.push_back(row.Text("UserName") + "/" + row.Text("UserGoal"));
    EXPECT_EQ(users, (std::vector<std::string>{"Ann, \"A\"/first", "Bo/"}));
    EXPECT_EQ(copy.Count("select count(*) from ExSetupDB"), db.Count("select count(*) from ExSetupDB"));
}

TEST(ServerEngine, StatementsGoInOneRoundTripWithTheirParametersIntact) {
    TestWorkspace ws;
    DbSession session;
    ASSERT_TRUE(session.IsConnected());
    // A statement prepared on the server is a named plan there while it runs.
    EXPECT_EQ(session.Count("select count(*) from pg_prepared_statements where ? = 1", {std::int64_t{1}}), 0);
    // Values of every kind still arrive as given, bytes and text with
    // quotes, backslashes and markers in it.
    ASSERT_TRUE(session.ExecuteNative("CREATE TEMP TABLE sent (t text, n bigint, r double precision, b bytea)"));
    const std::vector<std::string> texts = {"O'Brien", "back\\slash \\' end\\", "a ? b $1 :x", "caf\u00e9 \u2014 \U0001F600",
                                            "line\nbreak\ttab", "';DROP TABLE sent;--", ""};
    Blob bytes;
    // Takes in all byte values from 0 to 255; the zero at the front would end the data at once if
    // it were handled as a C string.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(i));
    for (const std::string& text : texts)
        ASSERT_TRUE(session.ExecuteNative("INSERT INTO sent VALUES (?, ?, ?, ?)",
                                          {text, std::int64_t{-9007199254740993}, 0.1, bytes}))
            << session.LastError();
    // Rows are matched to the texts by index, and native SQL gets no added ORDER BY. This relies
    // on the new table being read in the order it was filled.
    const auto rows = session.QueryNative("SELECT t, n, r, b FROM sent");
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Text("t"), texts[i]);
        // The magnitude is 2^53 + 1, which a double cannot hold: a value sent or read through one
        // would come back as -9007199254740992.
        EXPECT_EQ(rows[i].Int("n"), -9007199254740993);
        // Compared exactly, so the value must be passed with enough digits to give back the same
        // double.
        EXPECT_EQ(rows[i].Real("r"), 0.1);
        // get_if yields null when the value is not a Blob, for example if the bytes came back as
        // text, so the pointer is checked before it is read.
        const auto* stored = std::get_if<Blob>(&rows[i].Get("b"));
        ASSERT_TRUE(stored) << i;
        EXPECT_EQ(*stored, bytes);
    }
}

TEST(ServerEngine, AnEmptyTextForANumberIsNoValue) {
    // A page's empty field reaches the database as ''; SQLite keeps it and
    // reads it back as no number, the server stores no value.
    TestWorkspace ws;
    TestController c("WeightsDB", "");
    Record row = c.BlankRecord();
    row.Set("ID", std::int64_t{900});
    row.Set("Weights", std::string(""));
    row.Set("WtAttributes", std::string(""));
    ASSERT_TRUE(c.AddRow(row)) << c.Session().LastError();
    // After AddRow the cursor stands on the new row, so its position leads to what was really
    // stored and not to the record passed in.
    const auto stored = c.FetchRow(c.GetPosition());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->Real("Weights"));
    EXPECT_FALSE(stored->Int("WtAttributes"));
    // The empty text becomes NULL for a numeric column, and a comparison with NULL matches no row:
    // the result is a count of 0, not an error.
    EXPECT_EQ(c.Session().Count("select count(*) from WeightsDB where ID = ?", {std::string("")}), 0);
    // Text stays text, the empty one included.
    ASSERT_TRUE(c.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (2, ?, ?, 0, 78)",
                          {std::string("Ann"), std::string("")}));
    EXPECT_EQ(c.Session().Count("select count(*) from UserDB where UserGoal = ?", {std::string("")}), 1);
}

TEST(ServerEngine, DeliveredTablesWithoutARowIdentityGetOne) {
    TestWorkspace ws;
    DbSession db;
    // As a tool that knows only the delivered columns would have made them.
    ASSERT_TRUE(db.ExecuteNative("ALTER TABLE tips DROP COLUMN vexlo_row"));
    ASSERT_TRUE(db.ExecuteNative("CREATE TABLE ownkeys (name text PRIMARY KEY, n integer)"));
    // The translation adds ORDER BY vexlo_row for a delivered table, so without the column the
    // query fails and gives no rows.
    const auto before = db.Query("select tipid from tips");
    ASSERT_TRUE(before.empty());  // unordered scans need the identity
    std::string error;
    ASSERT_TRUE(EnsureRowIdentity(db, &error)) << error;
    ASSERT_TRUE(EnsureRowIdentity(db, &error)) << error;  // once is enough
    const auto tips = db.Query("select tipid from tips");
    ASSERT_FALSE(tips.empty());
    // The tip with ID 1 must come first again: the new identities follow the order in which the
    // rows are stored.
    EXPECT_EQ(AsInt(tips.front().At(0)), 1);
    // InsertRow returns the identity of the new row, and the next query uses it as rowid, which
    // the translation maps to vexlo_row.
    const auto added = db.InsertRow("INSERT INTO tips (tipid, tiptext, type) VALUES (999, 'last', 99)");
    ASSERT_TRUE(added);
    EXPECT_EQ(AsInt(*db.QueryValue("select tipid from tips where rowid = ?", {*added})), 999);
    // The new row sorts last, so its identity must be higher than those given to the existing
    // rows.
    EXPECT_EQ(AsInt(db.Query("select tipid from tips").back().At(0)), 999);
    // A table of the program's own keeps its own key and columns.
    const auto ownColumns = db.QueryNative("SELECT count(*) FROM information_schema.columns WHERE table_name = 'ownkeys'");
    // Still just name and n; a third column would mean that an identity had been added to a table
    // that is not one of the delivered ones.
    EXPECT_EQ(AsInt(ownColumns.front().At(0)), 2);
}

}  // namespace
}  // namespace vexlo
