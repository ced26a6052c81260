// Cycle archives and backup mode: names, the archive list, the snapshot,
// clearing a user, and the folder moves of the mode switch.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestWorkspace.h"
#include "data/BackupMode.h"
#include "data/CycleArchive.h"
#include "data/DbSession.h"
#include "data/FolderMove.h"
#include "data/ProcessState.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::TestWorkspace;

// Binary mode keeps the bytes exactly as written. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison with the expected text.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces earlier content. std::ofstream creates the file but not its folder, so the parent has
// to exist; the tests count on the workspace to provide images and res.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The refusals come first, so the later success also shows that they left the source usable. That
// success removes a, which sets up the last two cases: a source that is gone and a source that is
// a plain file.
TEST(FolderMove, MovesAFolderButNeverReplacesAnything) {
    TestWorkspace ws;
    const fs::path a = ws.Folder() / "a", b = ws.Folder() / "b";
    fs::create_directory(a);
    WriteFile(a / "photo.jpg", "x");
    std::error_code ec;

    fs::create_directory(b);  // an empty folder: rename(2) would replace it silently
    EXPECT_FALSE(MoveFolder(a, b, ec));
    // A refusal has to come with an error code. POSIX rename would accept the empty target, so
    // MoveFolder must report this one itself.
    EXPECT_TRUE(ec);
    EXPECT_TRUE(fs::exists(a / "photo.jpg"));
    fs::remove(b);
    WriteFile(b, "a file");
    EXPECT_FALSE(MoveFolder(a, b, ec));
    fs::remove(b);

    EXPECT_TRUE(MoveFolder(a, b, ec)) << ec.message();
    EXPECT_EQ(ReadFile(b / "photo.jpg"), "x");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(MoveFolder(a, ws.Folder() / "c", ec));  // gone
    WriteFile(a, "a file");
    EXPECT_FALSE(MoveFolder(a, ws.Folder() / "c", ec));  // not a folder
}

// A base name is the prefix and user name, then user id, day, month and year joined by underscores
// without leading zeros: id 2 on 5 January 2024 ends in _2_5_1_2024. Unusable input gives no value
// at all instead of an altered name.
TEST(ArchiveNames, OnlySafeNamesBecomeFileNames) {
    const Date christmas{2006, 12, 25};
    EXPECT_EQ(cycles::MakeArchiveBaseName("John", 3, christmas), "ZeltBKJohn_3_25_12_2006");
    EXPECT_EQ(cycles::MakeArchiveBaseName("O'Neil Jo_hn", 2, {2024, 1, 5}), "ZeltBKO'Neil Jo_hn_2_5_1_2024");
    // At most 20 characters, cut between characters.
    EXPECT_EQ(cycles::MakeArchiveBaseName("abcdefghijklmnopqrstuvwxyz", 1, christmas),
              "ZeltBKabcdefghijklmnopqrst_1_25_12_2006");
    // This is 21 characters of three bytes each. The limit counts characters, so 20 of them, or 60
    // bytes, remain; a cut after 20 bytes would split the seventh character.
    const std::string cjk = "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7"
                            "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7"
                            "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7";
    EXPECT_EQ(cycles::MakeArchiveBaseName(cjk, 1, christmas), "ZeltBK" + cjk.substr(0, 60) + "_1_25_12_2006");

    // The explicit length keeps the null byte inside "a\0b", which a plain literal would end at.
    // The last entry is the control character U+0085 in UTF-8, so a test for bytes below 0x20
    // would miss it.
    const std::vector<std::string> unsafe = {"",           "a/b",       "..", "a\\b", std::string("a\0b", 3),
                                             "tab\there", "bell\x07",           "c1\xc2\x85"};
    for (const std::string& bad : unsafe) {
        EXPECT_FALSE(cycles::MakeArchiveBaseName(bad, 1, christmas)) << bad;
    }
    // The user name is valid here, so the refusal comes from id 0 alone. The parser rejects id 0
    // as well, which keeps both directions in step.
    EXPECT_FALSE(cycles::MakeArchiveBaseName("John", 0, christmas));
    // A name stored by the handheld in Windows-1252 is named as the page shows it.
    EXPECT_EQ(cycles::MakeArchiveBaseName("A\xe9" "BC", 4, christmas), "ZeltBKA\xc3\xa9" "BC_4_25_12_2006");
}

// A user name may contain underscores, so only the last four fields have a fixed place. Taking
// 2006, 12, 25 and 3 off the right of ZeltBKJo_hn_3_25_12_2006 leaves Jo_hn. The list text puts
// the month first, although the file name puts the day first.
TEST(ArchiveNames, ParsedFromTheEndInTheOneFormTheProgramWrites) {
    const auto john = cycles::ParseArchiveBaseName("ZeltBKJo_hn_3_25_12_2006");
    ASSERT_TRUE(john);
    EXPECT_EQ(john->userName, "Jo_hn");
    EXPECT_EQ(john->userId, 3);
    EXPECT_EQ(john->ListText(), "For Jo_hn On 12/25/2006");
    // The id 256 is too large even with a valid date. The id 03 is refused because the writer adds
    // no leading zeros, so an archive has a single spelling. Slashes and ".." must fail because
    // the name is later joined to a folder path.
    for (const char* bad : {"ZeltBK_3_25_12_2006", "ZeltBKJohn_0_25_12_2006", "ZeltBKJohn_256_1_1_2006",
                            "ZeltBKJohn_3_x_12_2006", "ZeltBKJohn_3_25_12", "ZeltBKJohn_03_25_12_2006",
                            "ZeltBK../x_3_1_1_2006", "ZeltBK.._3_1_1_2006", "KorvaneDB", "ZeltBKJohn_3_25_12_-2006",
                            "ZeltBKJohn_3_25_12_2006/../x"}) {
        EXPECT_FALSE(cycles::ParseArchiveBaseName(bad)) << bad;
    }
}

// The dates are 1 February 2007, 2 January 2007 and 25 December 2006, so the order must come from
// the parsed date. Sorting John's files by name would put _25_12_2006 before _2_1_2007.
TEST(ArchiveList, NewestFirstAndOddFilesLeftOut) {
    TestWorkspace ws;
    const fs::path res = ws.Folder() / "res";
    for (const char* file : {"ZeltBKJohn_3_25_12_2006.mdb", "ZeltBKAnn_2_1_2_2007.mdb", "ZeltBKJohn_3_2_1_2007.mdb",
                             "ZeltBKbroken.mdb", "ZeltBKJohn_3_25_12_2006.txt", "ZeltBKx_9_9_9_x.mdb",
                             "ZeltBKJohn_3_25_12_2006.mdb.partial"})
        WriteFile(res / file, "");
    // The name is a valid archive name but belongs to a folder, so both the list and
    // IsExistingArchive have to check the file type as well.
    fs::create_directory(res / "ZeltBKDir_2_1_1_2001.mdb");
    const auto list = cycles::ListArchives(res);
    std::string seen;
    for (const auto& entry : list) seen += entry.text + "=" + entry.value + "|";
    EXPECT_EQ(seen,
              "For Ann On 2/1/2007=ZeltBKAnn_2_1_2_2007|For John On 1/2/2007=ZeltBKJohn_3_2_1_2007|"
              "For John On 12/25/2006=ZeltBKJohn_3_25_12_2006|");
    EXPECT_TRUE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKAnn_2_1_2_2007"));
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKAnn_2_1_2_2008"));
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKDir_2_1_1_2001"));
    // This path leads to a real archive file. It is refused because the argument must be a bare
    // base name.
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "../res/ZeltBKAnn_2_1_2_2007"));
}

// Two users with a row in every table the new cycle touches.
void AddTwoUsers(DbSession& db) {
    // Meal rows belong to a user by ID range: user id times 1024 in MealExtDB, times 512 in
    // MealPortionsDB. User 2 therefore owns 2048 to 3071 and 1024 to 1535. The rows sit on both
    // edges of those ranges, and 3072 and 1536 lie just past them, so an off-by-one error shows.
    for (const char* sql : {
             "INSERT INTO UserDB VALUES (1, 'One', '', 0, 32), (2, 'Two', '', 0, 32)",
             "INSERT INTO UserMoreInfoDB VALUES (1, '1970-01-01', 0, 0, 32), (2, '1970-01-01', 0, 0, 32)",
             "INSERT INTO DailyUpperBodyDB (day, category, UserID, RecordAttr) VALUES (1, 0, 1, 32), (1, 0, 2, 32)",
             "INSERT INTO MealExtDB (ID, Attribute) VALUES (1024, 32), (2048, 32), (3071, 32), (3072, 32)",
             "INSERT INTO MealPortionsDB (ID, Attribute) VALUES (512, 32), (1024, 32), (1535, 32), (1536, 32)",
             "INSERT INTO MeasurementDB (ID, UserID, Attribute) VALUES (10, 1, 'U'), (12, 2, 'U')",
             "INSERT INTO MeasExtDB (MeasurementID, Attribute) VALUES (10, 'U'), (12, 'U')",
             "INSERT INTO MeasBitmapDB (ID, Type, Attribute) VALUES (10, 0, 'U'), (12, 0, 'U')",
             "INSERT INTO SleepDB (ID, UserID, Attribute) VALUES (2, 1, ' '), (4, 2, ' ')"}) {
        ASSERT_TRUE(db.Execute(sql)) << sql << ": " << db.LastError();
    }
}

// Columns are joined by "|" and rows by ";", so two rows of two columns read "1|85;2|85". No rows
// give an empty string. The result is compared as one text, so row order counts.
std::string Rows(DbSession& db, const std::string& sql) {
    std::string out;
    for (const Record& row : db.Query(sql)) {
        if (!out.empty()) out += ";";
        for (size_t i = 0; i < row.Size(); ++i) out += (i ? "|" : "") + AsText(row.At(i));
    }
    return out;
}

// The reduction to user 2 must happen in the copy. The closing count on the live session checks
// that both users are still there.
TEST(CycleArchive, IsASnapshotOfTheLiveDatabaseReducedToTheUser) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession live;
    // Rows written through a connection that stays open sit in the
    // write-ahead log, not yet in the database file: a file copy misses them.
    AddTwoUsers(live);
    WriteFile(ws.Folder() / "images" / "120.jpg", "two");
    WriteFile(ws.Folder() / "images" / "not.jpg", "placeholder");
    WriteFile(ws.Folder() / "images" / "notes.txt", "not a photo");
    std::string error;
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), "ZeltBKTwo_2_1_1_2007", 2, error)) << error;

    // The temporary data source is gone again.
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
    // The finished file needs a data source name of its own to be opened, because CreateArchive
    // has already removed the one it used.
    DbSession archive(RegisterDataSource("check", ws.Folder() / "res" / "ZeltBKTwo_2_1_1_2007.mdb") ? "check" : "");
    EXPECT_EQ(Rows(archive, "select ID from UserDB"), "2");
    EXPECT_EQ(Rows(archive, "select UserID from UserMoreInfoDB union all select UserID from DailyUpperBodyDB"), "2;2");
    EXPECT_EQ(Rows(archive, "select ID from MealExtDB order by ID"), "2048;3071");
    EXPECT_EQ(Rows(archive, "select ID from MealPortionsDB order by ID"), "1024;1535");
    EXPECT_EQ(Rows(archive, "select ID from MeasurementDB union all select MeasurementID from MeasExtDB union all "
                            "select ID from MeasBitmapDB"),
              "12;12;12");
    // Both users' sleep rows stay in the archive: the reduction does not touch SleepDB, just as a
    // new cycle does not.
    EXPECT_EQ(Rows(archive, "select count(*) from SleepDB"), "2");
    // The photos go into a folder named after the archive, directly in the working folder, while
    // the database file lies in res. EnterBackupMode later moves this same folder to images.
    const fs::path photos = ws.Folder() / "ZeltBKTwo_2_1_1_2007";
    EXPECT_EQ(ReadFile(photos / "120.jpg"), "two");
    EXPECT_TRUE(fs::exists(photos / "not.jpg"));
    EXPECT_FALSE(fs::exists(photos / "notes.txt"));
    // The working database is untouched.
    EXPECT_EQ(Rows(live, "select count(*) from UserDB union all select count(*) from MeasurementDB"), "2;2");
}

// The .partial path is taken by a folder with a child, which can neither be opened as a file nor
// be deleted by a plain remove. The old archive holds simple text, so any write to it would be
// noticed.
TEST(CycleArchive, AFailedArchiveLeavesTheOldOneAndTheWorkingData) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession live;
    AddTwoUsers(live);
    const fs::path old = ws.Folder() / "res" / "ZeltBKTwo_2_1_1_2007.mdb";
    WriteFile(old, "the archive made this morning");
    // Something stands where the snapshot would be written.
    fs::create_directories(old.string() + ".partial/blocked");
    std::string error;
    EXPECT_FALSE(cycles::CreateArchive(live, ws.Folder(), "ZeltBKTwo_2_1_1_2007", 2, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(old), "the archive made this morning");
    EXPECT_FALSE(fs::exists(ws.Folder() / "ZeltBKTwo_2_1_1_2007"));
    EXPECT_EQ(Rows(live, "select count(*) from UserDB union all select count(*) from MeasurementDB"), "2;2");
    EXPECT_FALSE(cycles::CreateArchive(live, ws.Folder(), "../ZeltBKTwo_2_1_1_2007", 2, error));
}

// Three stages share one database: a clear that fails, a new cycle for user 1, then the removal of
// user 2. Each builds on what the one before left, so their order matters.
TEST(ClearUserData, AllOrNothingAndPhotosOnlyAfterTheCommit) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession db;
    AddTwoUsers(db);
    const fs::path images = ws.Folder() / "images";
    for (const char* photo : {"100.jpg", "BeforeMod100.jpg", "120.jpg", "BeforeMod120.jpg", "12.jpg"})
        WriteFile(images / photo, "x");
    ASSERT_TRUE(db.Execute("INSERT INTO tmpUpperBodyDB (day, UserID) VALUES (5, 1), (5, 2)"));

    // A statement the database refuses part-way: nothing is cleared, no photo goes.
    ASSERT_TRUE(db.Execute("ALTER TABLE MeasExtDB RENAME TO MeasExtDB_away"));
    // The counts 2 and 4 are the numbers inserted, and the flag still reads U, so deletions and
    // flag updates are both rolled back. Photos have to wait for the commit because a deleted file
    // cannot be rolled back.
    EXPECT_FALSE(cycles::ClearUserData(db, 1, cycles::ClearScope::NewCycle, true, images));
    EXPECT_EQ(Rows(db, "select count(*) from DailyUpperBodyDB union all select count(*) from MealExtDB"), "2;4");
    EXPECT_EQ(Rows(db, "select Attribute from MeasurementDB where ID = 12"), "U");
    EXPECT_TRUE(fs::exists(images / "100.jpg"));
    ASSERT_TRUE(db.Execute("ALTER TABLE MeasExtDB_away RENAME TO MeasExtDB"));

    ASSERT_TRUE(cycles::ClearUserData(db, 1, cycles::ClearScope::NewCycle, true, images));
    // A new cycle keeps the user row itself. The flag change also reaches the other user: both
    // UserDB rows go from 32 to 85, and user 2's measurement rows go from U to N.
    EXPECT_EQ(Rows(db, "select ID, Attribute from UserDB order by ID"), "1|85;2|85");
    EXPECT_EQ(Rows(db, "select UserID from UserMoreInfoDB union all select UserID from DailyUpperBodyDB"), "2;2");
    EXPECT_EQ(Rows(db, "select ID from MealExtDB order by ID"), "2048;3071;3072");
    EXPECT_EQ(Rows(db, "select ID from MealPortionsDB order by ID"), "1024;1535;1536");
    EXPECT_EQ(Rows(db, "select ID, Attribute from MeasurementDB union all select MeasurementID, Attribute from "
                       "MeasExtDB union all select ID, Attribute from MeasBitmapDB"),
              "12|N;12|N;12|N");
    EXPECT_EQ(Rows(db, "select RecordAttr from DailyUpperBodyDB"), "78");
    EXPECT_EQ(Rows(db, "select count(*) from SleepDB"), "2");
    // Measurement 10 with type 0 goes with 100.jpg and its BeforeMod twin; measurement 12 with
    // type 0 goes with 120.jpg, which must survive until user 2 is cleared.
    EXPECT_FALSE(fs::exists(images / "100.jpg"));
    EXPECT_FALSE(fs::exists(images / "BeforeMod100.jpg"));
    EXPECT_TRUE(fs::exists(images / "120.jpg"));

    // A new cycle keeps the user's templates and its vital and sleep rows.
    EXPECT_EQ(Rows(db, "select UserID from tmpUpperBodyDB order by UserID"), "1;2");

    // The whole user (deleting it), without touching the flags: the user row
    // and every other row of the user go too, with its photo files.
    ASSERT_TRUE(cycles::ClearUserData(db, 2, cycles::ClearScope::WholeUser, false, images));
    EXPECT_EQ(Rows(db, "select ID from UserDB"), "1");
    EXPECT_EQ(Rows(db, "select ID from MealExtDB"), "3072");
    EXPECT_EQ(Rows(db, "select UserID from tmpUpperBodyDB union all select UserID from SleepDB"), "1;1");
    // Both counts are zero because user 1's measurements already went in the new cycle above.
    EXPECT_EQ(Rows(db, "select count(*) from MeasurementDB union all select count(*) from MeasBitmapDB"), "0;0");
    EXPECT_FALSE(fs::exists(images / "120.jpg"));
    EXPECT_FALSE(fs::exists(images / "BeforeMod120.jpg"));
    EXPECT_TRUE(fs::exists(images / "12.jpg"));  // not a name of user 2's photos
}

// Sets up normal mode with one archive ready to view. The photo names tell which folder currently
// holds the name images. The archive's .mdb is empty, since these tests look at the switch and not
// at the data.
class BackupModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CQuenbyDB::PrepareProcess();
        WriteFile(ws.Folder() / "images" / "working.jpg", "working");
        WriteFile(ws.Folder() / "res" / (archive + ".mdb"), "");
        fs::create_directory(ws.Folder() / archive);
        WriteFile(ws.Folder() / archive / "archived.jpg", "archived");
    }
    // The mode is held twice, in process globals and in the registry, and all four values must
    // agree. A missing registry value compares unequal, so it counts as not being in backup mode.
    bool InBackupMode() {
        const auto& registry = platform::Registry::Current();
        return BackupMode && DataSourceName == kBackupDataSource &&
               registry.ReadDword(platform::kZeltInfoKey, "IsBkMode") == 1u &&
               registry.ReadString(platform::kZeltInfoKey, "UserInfo") == archive;
    }
    bool Shows(const char* photo) { return fs::exists(ws.Folder() / "images" / photo); }

    TestWorkspace ws;
    const std::string archive = "ZeltBKTwo_2_1_1_2007";
    int reconnects = 0;
    // Stands in for reopening the database and only counts calls, so a test can tell whether a
    // switch got as far as reconnecting.
    std::function<void()> reconnect = [this] { ++reconnects; };
};

// Viewing parks images as tmpBkImages, then gives the archive's folder the name images. Restoring
// runs the two moves backwards. The first move must free the name images before the second can
// take it.
TEST_F(BackupModeTest, ViewAndRestoreSwapThePhotoFolders) {
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(InBackupMode());
    EXPECT_EQ(DataSourceFile(kBackupDataSource), ws.Folder() / "res" / (archive + ".mdb"));
    EXPECT_TRUE(Shows("archived.jpg"));
    EXPECT_TRUE(fs::exists(ws.Folder() / "tmpBkImages" / "working.jpg"));
    EXPECT_EQ(reconnects, 1);

    ASSERT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::Done);
    EXPECT_FALSE(BackupMode);
    EXPECT_EQ(DataSourceName, kMainDataSource);
    EXPECT_EQ(platform::Registry::Current().ReadDword(platform::kZeltInfoKey, "IsBkMode"), 0u);
    EXPECT_EQ(platform::Registry::Current().ReadString(platform::kZeltInfoKey, "UserInfo"), "");
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_TRUE(fs::exists(ws.Folder() / archive / "archived.jpg"));
    EXPECT_EQ(reconnects, 2);
}

TEST_F(BackupModeTest, AFailedMoveChangesNothing) {
    // Refused names and a missing archive file.
    for (const std::string& bad : {std::string(), std::string("../") + archive, std::string("ZeltBKTwo_2_1_1_2008")})
        EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), bad, reconnect), cycles::SwitchResult::NoArchive) << bad;

    // The parking name is taken (even by an empty folder).
    fs::create_directory(ws.Folder() / "tmpBkImages");
    EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::MoveFailed);
    EXPECT_FALSE(BackupMode);
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
    // These check that no value exists at all: a stored 0 or an empty text would fail too. A
    // refused switch must therefore leave no trace in a registry that had none.
    EXPECT_FALSE(platform::Registry::Current().ReadDword(platform::kZeltInfoKey, "IsBkMode"));
    EXPECT_FALSE(platform::Registry::Current().ReadString(platform::kZeltInfoKey, "UserInfo"));
    fs::remove(ws.Folder() / "tmpBkImages");

    // The archive's photos cannot take the images name: the first move is undone.
    fs::remove_all(ws.Folder() / archive);
    WriteFile(ws.Folder() / archive, "a file, not a folder");
    // Parking succeeds this time and the second move fails on the plain file, so the working
    // photos have to be moved back out of tmpBkImages.
    EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::MoveFailed);
    EXPECT_FALSE(BackupMode);
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_FALSE(fs::exists(ws.Folder() / "tmpBkImages"));
    EXPECT_EQ(reconnects, 0);
}

// With the parked folder gone, images can still move to the archive's name, but nothing can take
// its place. That first move must be undone, or images would be missing. Once the folder is back,
// the same call succeeds, so a failed restore can be repeated.
TEST_F(BackupModeTest, RestoreUndoesItsFirstMoveWhenTheSecondFails) {
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    fs::rename(ws.Folder() / "tmpBkImages", ws.Folder() / "elsewhere");
    EXPECT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::MoveFailed);
    EXPECT_TRUE(InBackupMode());
    EXPECT_TRUE(Shows("archived.jpg"));
    EXPECT_FALSE(fs::exists(ws.Folder() / archive));
    fs::rename(ws.Folder() / "elsewhere", ws.Folder() / "tmpBkImages");
    EXPECT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(Shows("working.jpg"));
}

// With no photo folder to move in, the switch must still provide an images folder, and restoring
// must still bring the working photos back.
TEST_F(BackupModeTest, AnArchiveWithoutPhotosDoesNotLockTheProgramInBackupMode) {
    fs::remove_all(ws.Folder() / archive);
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(fs::is_directory(ws.Folder() / "images"));
    EXPECT_FALSE(Shows("working.jpg"));
    ASSERT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(Shows("working.jpg"));
}

// A full round trip first leaves the registry in normal mode. Each interruption is then staged by
// hand: UserInfo names the archive while IsBkMode is still 0, which is how recovery recognises an
// unfinished view.
TEST_F(BackupModeTest, AStartAfterAnInterruptedViewPutsThePhotosBack) {
    auto& registry = platform::Registry::Current();
    const fs::path images = ws.Folder() / "images", parked = ws.Folder() / "tmpBkImages",
                   photos = ws.Folder() / archive;
    // Ended after the first move: the working photos are parked.
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    ASSERT_TRUE(cycles::LeaveBackupMode(ws.Folder(), reconnect) == cycles::SwitchResult::Done);
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", archive);
    fs::rename(images, parked);
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_FALSE(fs::exists(parked));
    EXPECT_EQ(registry.ReadString(platform::kZeltInfoKey, "UserInfo"), "");

    // Ended after the second move, before the mode was written.
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", archive);
    fs::rename(images, parked);
    fs::rename(photos, images);
    // Both moves were made, so recovery undoes them in reverse: images returns to the archive's
    // name, then the parked folder becomes images.
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_TRUE(fs::exists(photos / "archived.jpg"));
    EXPECT_FALSE(fs::exists(parked));

    // A parked folder nobody knows about is left alone.
    fs::create_directory(parked);
    // UserInfo was emptied by the recovery before, so nothing links this folder to an unfinished
    // view and it must not be moved or deleted.
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(fs::exists(parked));
    EXPECT_TRUE(Shows("working.jpg"));
}

}  // namespace
}  // namespace vexlo
