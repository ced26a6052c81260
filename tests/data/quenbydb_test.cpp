#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestWorkspace.h"
#include "support/FakePage.h"
#include "data/ProcessState.h"
#include "handheld/DesktopSoftware.h"

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

// Sets no order, so tests using it find rows in the order they were inserted. It states the same
// condition as category 0 and user 2 passed to FindDayPosition, which lets both day lookups be
// compared.
const char* kUser2Plans = " where category = 0 and UserID = 2";

// Writes past the cursor, so a controller already open must call Open again to count the row. A
// failed ASSERT here ends only this helper, not the calling test. 78 is the character code of 'N',
// a new record.
void AddUser(DbSession& db, int id, const std::string& name) {
    ASSERT_TRUE(db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, ?, '', 0, 78)",
                           {std::int64_t{id}, name}));
}

// SQL cannot bind a table name, so it is joined into the text and must be a fixed name from the
// test; the values are bound. The default category 0 is the one kUser2Plans selects.
void AddPlan(DbSession& db, const char* table, int day, int user, const char* date, int category = 0) {
    ASSERT_TRUE(db.Execute(std::string("INSERT INTO ") + table + " (day, date, category, UserID) VALUES (?, ?, ?, ?)",
                           {std::int64_t{day}, std::string(date), std::int64_t{category}, std::int64_t{user}}));
}

// Gives -1 both when the row cannot be fetched and when its day is null. The fetch also matters to
// UpdateRow, which compares the stored row with the row as last read.
int DayAt(CQuenbyDB& c, int position) {
    auto row = c.FetchRow(position);
    return row ? static_cast<int>(row->Int("day").value_or(-1)) : -1;
}

TEST(QuenbyDB, EmptyTablePartStartsANewRecord) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    EXPECT_TRUE(c.IsNewRecord());
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.GetPosition(), 1);  // position 0, shown as the record to be added
    EXPECT_FALSE(c.FetchRow(1));

    // No row has been written here: CommitNewRecord only ends new-record mode and raises the count
    // from 0 to 1. Storing the row is AddRow's part.
    c.CommitNewRecord();
    EXPECT_FALSE(c.IsNewRecord());
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_EQ(c.GetPosition(), 1);
    c.CommitNewRecord();  // flag clear: nothing changes
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_EQ(c.GetPosition(), 1);
}

TEST(QuenbyDB, ReopeningOnNoRowsAfterDataEntersNewRecordMode) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    AddPlan(c.Session(), "DailyUpperBodyDB", 1, 2, "2026-01-01");
    AddPlan(c.Session(), "DailyUpperBodyDB", 5, 2, "2026-01-05");
    // The constructor opened the cursor before these rows existed, so it still stands in
    // new-record mode with a count of 0. Opening again counts them and moves to the first.
    c.Open("DailyUpperBodyDB", kUser2Plans);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetPosition(), 1);
    EXPECT_FALSE(c.IsNewRecord());
    EXPECT_EQ(DayAt(c, 2), 5);

    // Both rows have category 0, so this matches none. The count of 2 and the position from the
    // previous open must not survive.
    c.Open("DailyUpperBodyDB", " where category = 1 and UserID = 2");
    EXPECT_TRUE(c.IsNewRecord());
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.GetPosition(), 1);
}

TEST(QuenbyDB, NextIdIsTheNextEvenNumber) {
    TestWorkspace ws;
    TestController c("IrrMeasDB", " where UserID = 1");
    EXPECT_EQ(c.NextId(), 2);  // empty table
    const std::pair<int, int> cases[] = {{7, 8}, {8, 10}, {31, 32}};
    // An odd maximum goes up by one (7 gives 8), an even one by two (8 gives 10). Emptying the
    // table first makes the inserted ID the only one.
    for (const auto& [max, next] : cases) {
        ASSERT_TRUE(c.Execute("Delete * from IrrMeasDB"));
        ASSERT_TRUE(c.Execute("INSERT INTO IrrMeasDB (ID, UserID) VALUES (?, 1)", {std::int64_t{max}}));
        EXPECT_EQ(c.NextId(), next) << "after a maximum of " << max;
    }
}

// Success means the statement ran, not that it touched a row. A caller that must know whether a
// record existed has to ask separately.
TEST(QuenbyDB, ExecuteReportsOnlyRealFailures) {
    TestWorkspace ws;
    TestController c("UserDB", " ");
    EXPECT_TRUE(c.Execute("Delete * from UserDB where ID = 200"));  // matches nothing
    EXPECT_FALSE(c.Execute("Delete * from NoSuchTable"));
    EXPECT_FALSE(c.Execute("this is not SQL"));
}

TEST(QuenbyDB, TextFromOutsideNeverChangesAStatement) {
    TestWorkspace ws;
    TestController c("UserDB", " ");
    // Pasted into the statement, the quote and bracket would end the text value and the rest would
    // empty the table. As a bound parameter it is stored character for character, and both users
    // remain.
    const std::string hostile = "O'Brien'); Delete * from UserDB; --";
    AddUser(c.Session(), 2, "Keeper");
    AddUser(c.Session(), 4, hostile);
    c.Open("UserDB", " order by ID");
    ASSERT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.FetchRow(2)->Text("UserName"), hostile);
    EXPECT_EQ(c.FetchRow(1)->Text("UserName"), "Keeper");
}

TEST(QuenbyDB, CursorRowsFollowWritesLikeTheTableDoes) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    // Day 3 goes in first and therefore stands at position 1, day 1 at position 2. The update of
    // position 2 below must reach day 1, which tells position apart from day number.
    AddPlan(c.Session(), "DailyUpperBodyDB", 3, 2, "2026-01-03");
    AddPlan(c.Session(), "DailyUpperBodyDB", 1, 2, "2026-01-01");
    c.Open("DailyUpperBodyDB", kUser2Plans);

    // An update shows on the next fetch of that position.
    Record changes = c.BlankRecord();
    changes.Set("note", std::string("heavy day"));
    ASSERT_TRUE(c.UpdateRow(2, changes));
    auto row = c.FetchRow(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Text("note"), "heavy day");
    EXPECT_EQ(row->Int("day"), 1);
    EXPECT_EQ(row->Text("date"), "2026-01-01");  // columns not set are left alone

    // A row added through the cursor joins its end.
    c.BeginNewRecord();
    // The count rises to 3 here, before the row exists. AddRow then fills that place and must not
    // count it a second time. The opposite order, AddRow before CommitNewRecord, also ends one
    // higher.
    c.CommitNewRecord();
    Record added = c.BlankRecord();
    added.Set("day", std::int64_t{5});
    added.Set("category", std::int64_t{0});
    added.Set("UserID", std::int64_t{2});
    ASSERT_TRUE(c.AddRow(added));
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c.GetPosition(), 3);
    EXPECT_EQ(DayAt(c, 3), 5);

    // A row deleted since the open can no longer be fetched.
    ASSERT_TRUE(c.Execute("Delete * from DailyUpperBodyDB where day = 3"));
    // Position 1 held day 3. Positions do not close up after a delete, so the place stays empty
    // until the next Open, when day 1 moves from position 2 to 1.
    EXPECT_FALSE(c.FetchRow(1));
    c.Open("DailyUpperBodyDB", kUser2Plans);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(DayAt(c, 1), 1);
}

TEST(QuenbyDB, DayLookupsAgreeWithTheCursorOrder) {
    TestWorkspace ws;
    TestController c("DailyAerobicsDB", kUser2Plans);
    // Rows arrive out of day order, interleaved with other users and the
    // actual category, with deletes in between.
    const int days[] = {9, 2, 30, 4, 16, 11};
    // Each day is stored three times: the wanted row, a neighbouring day for user 3, and the same
    // day in category 1. A lookup that ignored user or category would hit a wrong row or count a
    // wrong position.
    for (int d : days) {
        AddPlan(c.Session(), "DailyAerobicsDB", d, 2, "2026-01-01");
        AddPlan(c.Session(), "DailyAerobicsDB", d + 1, 3, "2026-01-01");
        AddPlan(c.Session(), "DailyAerobicsDB", d, 2, "2026-01-01", 1);
    }
    ASSERT_TRUE(c.Execute("Delete * from DailyAerobicsDB where day = 30"));
    AddPlan(c.Session(), "DailyAerobicsDB", 23, 2, "2026-01-01");
    c.Open("DailyAerobicsDB", kUser2Plans);
    // Six days were added, day 30 was deleted and day 23 added: 9, 2, 4, 16, 11, 23 at positions 1
    // to 6.
    ASSERT_EQ(c.GetCount(), 6);
    for (int d : {9, 2, 4, 16, 11, 23}) {
        const int pos = c.FindDayPosition("DailyAerobicsDB", d, 0, 2);
        EXPECT_EQ(DayAt(c, pos), d);
        // Starts at 0, which is no valid position, so a call that left it unset could not pass the
        // comparison.
        int rowPos = 0;
        ASSERT_TRUE(c.FindDayRow("DailyAerobicsDB", d, rowPos, kUser2Plans));
        EXPECT_EQ(rowPos, pos);
    }
    EXPECT_EQ(c.FindDayPosition("DailyAerobicsDB", 30, 0, 2), -1);
    int below = 0;
    // On a miss FindDayRow still reports a position. User 3 has day 12, nearer to 15 than 11 is,
    // so the fallback must keep to the same condition as the search itself.
    EXPECT_FALSE(c.FindDayRow("DailyAerobicsDB", 15, below, kUser2Plans));
    EXPECT_EQ(DayAt(c, below), 11);  // the greatest day below 15
    // User 2's smallest day is 2, so nothing lies below 1. The position found by the previous call
    // must be overwritten with -1.
    EXPECT_FALSE(c.FindDayRow("DailyAerobicsDB", 1, below, kUser2Plans));
    EXPECT_EQ(below, -1);
}

TEST(QuenbyDB, NavigationDefaultsMoveAndShow) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    for (int d : {1, 5, 10}) AddPlan(c.Session(), "DailyUpperBodyDB", d, 2, "2026-01-01");
    c.Open("DailyUpperBodyDB", kUser2Plans);

    c.OnLast(nullptr, nullptr);
    EXPECT_EQ(c.GetPosition(), 3);
    EXPECT_EQ(c.shown, 1);
    c.OnLast(nullptr, nullptr);  // already at the last record: not shown again
    c.OnNext(nullptr, nullptr);
    EXPECT_EQ(c.shown, 1);

    c.OnAdd(nullptr, nullptr);
    EXPECT_TRUE(c.IsNewRecord());
    EXPECT_EQ(c.GetPosition(), 4);  // beyond the count: Next and Last are off
    // Leaves new-record mode and counts back from the last stored row, 3, not from the displayed
    // 4, so it lands on 2.
    c.OnPrev(nullptr, nullptr);
    EXPECT_FALSE(c.IsNewRecord());
    EXPECT_EQ(c.GetPosition(), 2);
    c.OnFirst(nullptr, nullptr);
    EXPECT_EQ(c.GetPosition(), 1);
    c.OnPrev(nullptr, nullptr);
    EXPECT_EQ(c.GetPosition(), 1);
    // The total fits one showing each for OnLast, the OnPrev that left the new record, and
    // OnFirst. Stepping back from record 1 moves nothing and shows nothing.
    EXPECT_EQ(c.shown, 3);
}

TEST(QuenbyDB, FirstConstructionRegistersTheWorkingFolderAndChoosesTheUser) {
    TestWorkspace ws;
    // No controller exists yet to register the data source, and the DbSession below needs it to
    // find the file.
    RegisterDataSource(MainRegistrationAttributes(ws.Folder()));
    {
        DbSession db;
        // The higher ID goes in first, so the choice of user 3 further down comes from the
        // smallest ID and not from the first insert.
        AddUser(db, 4, "Fourth");
        AddUser(db, 3, "Third");
    }
    // Start again from another working folder holding its own database.
    const auto other = ws.Root() / "elsewhere";
    std::filesystem::create_directories(other / "res");
    std::filesystem::copy_file(VEXLO_TEST_DELIVERED_DB, other / "res" / kDatabaseFileName);
    std::filesystem::current_path(other);
    CQuenbyDB::ResetProcessStateForTests();
    // Set after the reset, so the 1 expected below can only come from the construction that
    // follows.
    JumpDay = 9;

    TestController c("UserDB", " ");
    // The source was registered for the first folder; constructing in the new working folder
    // points it at that folder's file.
    EXPECT_EQ(DataSourceFile(kMainDataSource), other / "res" / kDatabaseFileName);
    EXPECT_EQ(c.GetCount(), 0);  // the other folder's database has no users
    EXPECT_EQ(CurrentUserID, 0);
    EXPECT_EQ(JumpDay, 1);

    // The reset makes the next construction count as the first again. Without it the data source
    // and the current user would stay those of the other folder.
    std::filesystem::current_path(ws.Folder());
    CQuenbyDB::ResetProcessStateForTests();
    TestController back("UserDB", " ");
    EXPECT_EQ(CurrentUserID, 3);
    EXPECT_TRUE(back.UserExists(4));
    EXPECT_FALSE(back.UserExists(5));
    EXPECT_EQ(back.SmallestUserId(), 3);
}

TEST(QuenbyDB, ReconnectFollowsTheDataSourceName) {
    TestWorkspace ws;
    TestController c("UserDB", " ");
    AddUser(c.Session(), 2, "Normal");
    const auto archive = ws.Root() / "archive.mdb";
    std::filesystem::copy_file(VEXLO_TEST_DELIVERED_DB, archive);
    ASSERT_TRUE(RegisterDataSource(std::string("DSN=") + kBackupDataSource + ";DBQ=" + archive.string()));

    // Changing the global alone does not move an open controller. Reconnect takes up the name, and
    // Open then rebuilds the cursor on the new connection.
    DataSourceName = kBackupDataSource;
    c.Reconnect();
    c.Open("UserDB", " ");
    EXPECT_EQ(c.GetCount(), 0);

    // Viewing another archive re-points the same data source.
    const auto archive2 = ws.Root() / "archive2.mdb";
    // This archive is a copy of the main database and so holds user 2, while the first archive
    // holds nobody. The count of 1 below proves that the connection moved to the second file.
    std::filesystem::copy_file(ws.Folder() / "res" / kDatabaseFileName, archive2);
    ASSERT_TRUE(RegisterDataSource(std::string("DSN=") + kBackupDataSource + ";DBQ=" + archive2.string()));
    // The name is unchanged, but the open connection still belongs to the first archive until it
    // is made again.
    c.Reconnect();
    c.Open("UserDB", " ");
    EXPECT_EQ(c.GetCount(), 1);

    DataSourceName = kMainDataSource;
    c.Reconnect();
    AddUser(c.Session(), 4, "Normal too");
    c.Open("UserDB", " ");
    // User 2 was there from the start and user 4 was just added, so the main database was left as
    // it was while the archives were viewed.
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_TRUE(RemoveDataSource(kBackupDataSource));
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
}

TEST(QuenbyDB, FailedTransactionLeavesNothingChanged) {
    TestWorkspace ws;
    TestController c("UserDB", " ");
    AddUser(c.Session(), 2, "Stays");
    // The callback's result decides between commit and rollback. The first delete succeeds and its
    // result is not looked at; the failing second one makes the callback return false, which must
    // bring user 2 back.
    const bool ok = c.Session().InTransaction([&] {
        c.Execute("Delete * from UserDB where ID = 2");
        return c.Execute("Delete * from NoSuchTable");
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(c.UserExists(2));
    EXPECT_TRUE(c.Session().InTransaction([&] { return c.Execute("Delete * from UserDB where ID = 2"); }));
    EXPECT_FALSE(c.UserExists(2));
}

// The database may not grow past its present size on this connection: the
// engine answers every write that needs a new page as a full disk does.
void FillTheDisk(CQuenbyDB& c) {
    const auto pages = c.Session().Count("PRAGMA page_count");
    ASSERT_TRUE(pages);
    // SQLite does not store this limit in the file, so it binds this connection only and lasts
    // until raised or until the connection closes.
    ASSERT_TRUE(c.Execute("PRAGMA max_page_count = " + std::to_string(*pages)));
}

TEST(QuenbyDB, AFailedCommitLeavesTheConnectionReadyForTheNextSave) {
    TestWorkspace ws;
    TestController c("UserDB", " ");
    // A goal far larger than any free page the file may hold.
    const std::string goal(1 << 20, 'g');
    // The goal is 1 << 20, or 1,048,576 characters, so storing it needs many new pages. The result
    // tells whether the whole transaction was committed, not just whether the insert ran.
    const auto save = [&](int id) {
        return c.InTransaction([&] {
            return c.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, 'Big', ?, 0, 78)",
                             {std::int64_t{id}, goal});
        });
    };
    FillTheDisk(c);
    EXPECT_FALSE(save(2));
    // Asked straight after the failed save, before another statement runs on the session.
    EXPECT_EQ(c.Session().FailureReason(), "the disk is full");
    EXPECT_FALSE(c.UserExists(2));
    // Space is back: the same connection saves, and the save is committed
    // (another connection sees it).
    c.Execute("PRAGMA max_page_count = 1073741823");
    // Repeats the ID of the failed attempt, so no trace of that row may remain. A transaction left
    // open would also stop this one, since SQLite does not begin a transaction inside another.
    EXPECT_TRUE(save(2));
    EXPECT_TRUE(save(4));
    // A separate connection sees committed rows only. Asking through c would also find rows of a
    // transaction that was never finished.
    DbSession other;
    EXPECT_EQ(other.Count("select count(*) from UserDB where ID in (2, 4)"), 2);
    // A transaction that is given up also leaves the connection as it found it.
    EXPECT_FALSE(c.InTransaction([&] { return c.Execute("Delete * from UserDB where ID = 2") && false; }));
    EXPECT_TRUE(c.InTransaction([&] { return c.Execute("Delete * from UserDB where ID = 4"); }));
    // The delete of user 2 was rolled back and that of user 4 committed, which leaves one.
    EXPECT_EQ(other.Count("select count(*) from UserDB where ID in (2, 4)"), 1);
}

// The .dll ending is dropped in either case and may be absent; the spelling of the name itself is
// kept.
TEST(HandheldSoftware, LibraryNamesMapToThisPlatform) {
    EXPECT_EQ(handheld::PlatformLibraryName("CondMgr.dll"), "libCondMgr.so");
    EXPECT_EQ(handheld::PlatformLibraryName("HsApi.DLL"), "libHsApi.so");
    EXPECT_EQ(handheld::PlatformLibraryName("Instaide"), "libInstaide.so");
}

TEST(HandheldSoftware, TheStandInKeepsUsersQueuesAndConduitsPerPerson) {
    TestWorkspace ws;
    const auto home = ws.Folder() / "handheld";
    setenv("VEXLO_HANDHELD_HOME", home.c_str(), 1);
    // Library names are matched without regard to case.
    const auto folder = ws.Folder() / "software";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(VEXLO_TEST_DELIVERY_RES) / "libInstaide.so",
                               folder / "libINSTAIDE.so");
    std::filesystem::copy_file(std::filesystem::path(VEXLO_TEST_DELIVERY_RES) / "libCondMgr.so", folder / "libCondMgr.so");
    const handheld::Library instaide(folder, "InstAide.dll");
    auto* count = instaide.Function<handheld::PltGetUserCountFn>("PltGetUserCount");
    auto* get = instaide.Function<handheld::PltGetUserFn>("PltGetUser");
    auto* install = instaide.Function<handheld::PltInstallFileFn>("PltInstallFile");
    ASSERT_TRUE(count && get && install);
    // The home folder does not exist yet: that counts as no users, not as an error.
    EXPECT_EQ(count(), 0);
    std::filesystem::create_directories(home);
    // One user per line. The temporary stream closes at the end of the statement, so the text is
    // on disk before the next count.
    std::ofstream(home / "users") << "Ann\nB/../x\n";
    EXPECT_EQ(count(), 2);
    char name[100];
    // "Ann" needs 4 bytes with its terminator. A buffer size of 3 is refused, and size is
    // overwritten with 4, so it has to be set again before the next call.
    short size = 3;
    EXPECT_EQ(get(0, name, &size), -2);  // too small: the size needed comes back
    EXPECT_EQ(size, 4);
    size = sizeof name;
    EXPECT_EQ(get(1, name, &size), 0);
    EXPECT_STREQ(name, "B/../x");
    // Indexes start at 0, so with two users 2 is the first one out of range.
    EXPECT_EQ(get(2, name, &size), -1);
    const auto package = ws.Folder() / "Vexlo.prc";
    std::ofstream(package) << "package";
    EXPECT_EQ(install("Nobody", package.c_str()), -1);
    EXPECT_EQ(install("B/../x", package.c_str()), 0);
    // The slash becomes %2F and each dot %2E, so the user name makes a single folder instead of a
    // path leading upwards.
    EXPECT_TRUE(std::filesystem::exists(home / "install" / "B%2F%2E%2E%2Fx" / "Vexlo.prc"));

    const handheld::Library condMgr(folder, "condmgr.DLL");
    auto* add = condMgr.Function<handheld::CmInstallCreatorFn>("CmInstallCreator");
    auto* setName = condMgr.Function<handheld::CmSetCreatorNameFn>("CmSetCreatorName");
    auto* remove = condMgr.Function<handheld::CmRemoveConduitByCreatorIDFn>("CmRemoveConduitByCreatorID");
    ASSERT_TRUE(add && setName && remove);
    // A name can be set only for an installed creator. The calls below follow one entry through
    // its life: add, refused second add, name, remove, refused second remove.
    EXPECT_EQ(setName("Zelt", "/x/VexloDB.dll"), handheld::kCmErrNotInstalled);
    EXPECT_EQ(add("Zelt", 1), 0);
    EXPECT_EQ(add("Zelt", 1), handheld::kCmErrCreatorInUse);
    EXPECT_EQ(add("../x", 1), -1012);
    EXPECT_EQ(setName("Zelt", "/x/VexloDB.dll"), 0);
    EXPECT_EQ(remove("Zelt"), 0);
    EXPECT_EQ(remove("Zelt"), handheld::kCmErrNotInstalled);
}

// One manager per program: the first construction that finds it installed
// starts it; the later ones leave it running. (Each start of the stand-in is
// logged: "started", or "already running" when it meets a running one.)
TEST(HandheldSoftware, TheFirstConstructionThatFindsTheManagerStartsItOnce) {
    TestWorkspace ws;
    const auto res = ws.Folder() / "res";
    // The manager keeps its state in the person's handheld folder.
    const auto home = ws.Folder() / "handheld";
    setenv("VEXLO_HANDHELD_HOME", home.c_str(), 1);
    const auto readLog = [&] {
        // While no log exists the stream fails to open and the result is an empty text, so polling
        // can begin before the manager has written anything.
        std::ifstream in(home / "HotSync.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The search resumes one character after each hit. "already running" does not contain
    // "started", so the two counts cannot mix.
    const auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    };
    // Polls every 50 ms: up to 100 times (5 seconds) for a first occurrence, up to 20 times (1
    // second) for further ones. It returns the log even when the time runs out, so the caller has
    // to check the count.
    const auto waitFor = [&](const std::string& word, int times) {
        std::string log = readLog();
        for (int i = 0; i < (times > 1 ? 20 : 100) && count(log, word) < times; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            log = readLog();
        }
        return log;
    };
    {
        TestController none("UserDB", " ");  // no stand-in installed: nothing is started
        EXPECT_FALSE(handheld::StartHotSyncManager(res));
    }
    for (const char* file : {"libCondMgr.so", "HotSync"})
        std::filesystem::copy_file(std::filesystem::path(VEXLO_TEST_DELIVERY_RES) / file, res / file);

    TestController first("UserDB", " ");  // installed now: this one starts it
    EXPECT_EQ(count(waitFor("started", 1), "started"), 1);
    TestController second("ExSetupDB", " ");
    TestController third("UserDB", " ");
    // A start of our own after them, logged as "already running". Had the
    // later constructions started the manager again, two more such lines
    // would come: a second is waited for, for a second at most.
    EXPECT_TRUE(handheld::StartHotSyncManager(res));
    // Waits with the long limit for the line that must come, so that the one-second wait below is
    // spent only on looking for a surplus line.
    waitFor("already running", 1);
    const std::string log = waitFor("already running", 2);
    EXPECT_EQ(count(log, "started"), 1) << log;
    EXPECT_EQ(count(log, "already running"), 1) << log;
    // The close file makes the running manager end. Otherwise it would go on after the test, with
    // its state in this test's folder.
    std::ofstream(home / "HotSync.close").put('\n');
    EXPECT_NE(waitFor("stopped", 1).find("stopped"), std::string::npos) << readLog();
}

}  // namespace
}  // namespace vexlo

namespace vexlo {
namespace {

TEST(QuenbyDB, AnAddedRowIsTheOneShownAndUpdatedNext) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    AddPlan(c.Session(), "DailyUpperBodyDB", 1, 2, "2026-01-01");
    c.Open("DailyUpperBodyDB", kUser2Plans);
    // Sets no ID or date; the three columns given are enough for the row to match kUser2Plans.
    const auto added = [&](int day) {
        Record row = c.BlankRecord();
        row.Set("day", std::int64_t{day});
        row.Set("category", std::int64_t{0});
        row.Set("UserID", std::int64_t{2});
        return c.AddRow(row);
    };
    // Added while a row is shown (a copy), then through new-record mode.
    ASSERT_TRUE(added(4));
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetPosition(), 2);
    // The row for day 4 was added outside new-record mode, where AddRow itself raised the count to
    // 2 and moved there. Here AddRow and CommitNewRecord together must raise it only once, to 3.
    c.BeginNewRecord();
    ASSERT_TRUE(added(9));
    c.CommitNewRecord();
    EXPECT_EQ(c.GetCount(), 3);
    ASSERT_EQ(c.GetPosition(), 3);
    EXPECT_EQ(DayAt(c, c.GetPosition()), 9);

    Record edit = c.BlankRecord();
    edit.Set("note", std::string("edited"));
    // Position 3 must stand for day 9. If the cursor paired it with the wrong row, the note would
    // land on the copied day 4.
    ASSERT_TRUE(c.UpdateRow(c.GetPosition(), edit));
    EXPECT_EQ(c.FetchRow(2)->Text("note"), "");  // the copied row keeps its values
    EXPECT_EQ(c.FetchRow(3)->Text("note"), "edited");
}

TEST(QuenbyDB, AnUpdateNeverReachesARecordThatTookOverTheRowIdentity) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    AddPlan(c.Session(), "DailyUpperBodyDB", 1, 2, "2026-01-01");
    AddPlan(c.Session(), "DailyUpperBodyDB", 3, 2, "2026-01-03");
    c.Open("DailyUpperBodyDB", kUser2Plans);
    ASSERT_EQ(DayAt(c, 2), 3);

    // Another connection deletes day 3 and adds day 7, which takes its identity.
    DbSession other;
    const auto identity = [&](int day) {
        return AsInt(other.QueryValue("select rowid from DailyUpperBodyDB where day = ?", {std::int64_t{day}})
                         .value_or(Value{}));
    };
    const auto day3 = identity(3);
    // SQLite normally gives a new row the highest row identity plus one. With identities 1 and 2,
    // deleting 2 lets the next insert take 2 again, so day 7 gets day 3's old identity.
    ASSERT_TRUE(other.Execute("Delete * from DailyUpperBodyDB where day = 3"));
    AddPlan(other, "DailyUpperBodyDB", 7, 2, "2026-01-07");
    // Checked by itself because two empty results would also compare equal on the next line.
    ASSERT_TRUE(day3);
    ASSERT_EQ(identity(7), day3);

    Record edit = c.BlankRecord();
    edit.Set("note", std::string("for day 3"));
    // The identity still leads to a row, but its key columns are no longer those read at position
    // 2, so nothing is written.
    EXPECT_FALSE(c.UpdateRow(2, edit));
    EXPECT_EQ(AsText(*other.QueryValue("select note from DailyUpperBodyDB where day = 7")), "");
    // The row still carrying its key is updated as before, also after its
    // own update changed a key column.
    ASSERT_EQ(DayAt(c, 1), 1);
    Record moved = c.BlankRecord();
    moved.Set("day", std::int64_t{2});
    EXPECT_TRUE(c.UpdateRow(1, moved));
    // The stored day is now 2. The controller must compare with the key as its own update left it,
    // or this second save would be refused. The text "for day 3" is simply reused.
    EXPECT_TRUE(c.UpdateRow(1, edit));
    EXPECT_EQ(AsText(*other.QueryValue("select note from DailyUpperBodyDB where day = 2")), "for day 3");
}

TEST(QuenbyDB, DayTypeListOffersThePersonalCalendarOrTheRhythm) {
    TestWorkspace ws;
    TestController c("DailyUpperBodyDB", kUser2Plans);
    testing::FakePage page;
    page.Add("day", "select");
    // User 2 has no personal calendar yet, so the days of type 1 come from the built-in rhythm.
    c.FillDayTypeSelect(&page, 2, 1);
    const auto rhythm = page.OptionValues("day");
    ASSERT_FALSE(rhythm.empty());
    EXPECT_EQ(rhythm.front(), "1");
    EXPECT_EQ(rhythm[1], "5");
    EXPECT_EQ(rhythm[2], "10");
    for (const auto& d : rhythm) EXPECT_EQ(CQuenbyDB::DefaultDayType(std::stoi(d)), 1) << d;

    // Day 4 is stored before day 1 and the list still shows 1 first, so it is sorted by day. Day 2
    // has another type and stays out.
    for (int day : {4, 1})
        ASSERT_TRUE(c.Execute("INSERT INTO DailyCustomDB (day, dayType, UserID) VALUES (?, 1, 2)", {std::int64_t{day}}));
    ASSERT_TRUE(c.Execute("INSERT INTO DailyCustomDB (day, dayType, UserID) VALUES (2, 2, 2)"));
    // Filling again replaces the earlier options, and once personal rows exist rhythm days such as
    // 5 and 10 are not mixed in.
    c.FillDayTypeSelect(&page, 2, 1);
    EXPECT_EQ(page.OptionValues("day"), (std::vector<std::string>{"1", "4"}));
}

TEST(QuenbyDB, UserListShowsStoredNamesOfAnyBytesCutByCharacters) {
    TestWorkspace ws;
    TestController c("UserDB", "");
    std::string cjk21;
    for (int i = 0; i < 21; ++i) cjk21 += "\xE5\x90\x8D";
    // The literal is split because a hex escape takes in all hex digits after it, and B and C are
    // hex digits. The lone byte E9 is not valid UTF-8 and is shown as the Latin-1 character é.
    AddUser(c.Session(), 2, "A\xE9" "BC");
    AddUser(c.Session(), 4, cjk21);
    testing::FakePage page;
    page.Add("AllUserCtrl", "select");
    c.FillUserSelector(&page);
    std::map<std::string, std::string> textOf;
    for (const auto& [text, value] : page.Options("AllUserCtrl")) textOf[value] = text;
    EXPECT_EQ(textOf["2"], "AéBC");
    // Each character takes 3 bytes, so 45 bytes are 15 whole characters. A cut counted in bytes
    // could fall inside a character.
    EXPECT_EQ(textOf["4"], cjk21.substr(0, 45) + "..");
}

TEST(YearList, HoldsTheShownYearAndTheYearsAroundToday) {
    // Pins today's date, so the expected years hold whenever the test runs. The clock is shared,
    // hence the Release at the end.
    ProgramClock::Set({{2026, 12, 16}, {9, 0, 0}});
    const auto years = [](int shown, int before, int after) {
        std::vector<int> out;
        for (const auto& o : YearOptions(shown, before, after)) {
            EXPECT_EQ(o.text, o.value);
            out.push_back(std::stoi(o.value));
        }
        return out;
    };
    EXPECT_EQ(years(2026, 2, 1), (std::vector<int>{2024, 2025, 2026, 2027}));
    // The range around today is 2024 to 2027. A shown year outside it is added once in sorted
    // place, without filling the gap between; one inside it is not repeated.
    EXPECT_EQ(years(2018, 2, 1), (std::vector<int>{2018, 2024, 2025, 2026, 2027}));
    EXPECT_EQ(years(2031, 2, 1), (std::vector<int>{2024, 2025, 2026, 2027, 2031}));

    testing::FakePage page;
    page.Add("year", "select");
    // The range counts from today and not from the shown year: 2026 - 110 gives 1916, and 0 years
    // ahead ends the list at 2026. 2018 is only selected.
    page.FillYearSelect("year", 2018, 110, 0);
    EXPECT_EQ(page.GetSelectValue("year"), "2018");
    EXPECT_EQ(page.OptionValues("year").front(), "1916");
    EXPECT_EQ(page.OptionValues("year").back(), "2026");
    ProgramClock::Release();
}

}  // namespace
}  // namespace vexlo
