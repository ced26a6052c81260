// Cycle archives and backup mode: names, the archive list, the snapshot,
// clearing a user, and the folder moves of the mode switch.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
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

// A file that cannot be opened reads as an empty string, so a check against real contents also
// fails when the file is missing, while a check against "" cannot tell an empty file from a
// missing one. Binary mode keeps the bytes as they are.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file, but not its parent folder, which must already exist. The
// temporary stream closes at the end of the statement, so the text can be read back by the next
// one.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The refusals run first and must leave folder a as it was, because the one successful move later
// needs photo.jpg still inside it. The target is blocked first by an empty folder, then by a file.
// After the move, a itself is the bad source: first missing, then a plain file.
TEST(FolderMove, MovesAFolderButNeverReplacesAnything) {
    TestWorkspace ws;
    const fs::path a = ws.Folder() / "a", b = ws.Folder() / "b";
    fs::create_directory(a);
    WriteFile(a / "photo.jpg", "x");
    std::error_code ec;

    fs::create_directory(b);  // an empty folder: rename(2) would replace it silently
    EXPECT_FALSE(MoveFolder(a, b, ec));
    EXPECT_TRUE(ec);
    EXPECT_TRUE(fs::exists(a / "photo.jpg"));
    fs::remove(b);
    WriteFile(b, "a file");
    EXPECT_FALSE(MoveFolder(a, b, ec));
    fs::remove(b);

    // Name b is free again here, so the same call that was refused twice now succeeds. This shows
    // that the refusals came from the target and not from the source.
    EXPECT_TRUE(MoveFolder(a, b, ec)) << ec.message();
    EXPECT_EQ(ReadFile(b / "photo.jpg"), "x");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(MoveFolder(a, ws.Folder() / "c", ec));  // gone
    WriteFile(a, "a file");
    EXPECT_FALSE(MoveFolder(a, ws.Folder() / "c", ec));  // not a folder
}

// A base name is the prefix, the user name, the user id, then day, month and year without leading
// zeros, joined by underscores. User name and id are checked because the result becomes a file
// name and a folder name. In the last case the literal is split after \xe9 because B and C are hex
// digits and would otherwise be read as part of the escape.
TEST(ArchiveNames, OnlySafeNamesBecomeFileNames) {
    const Date christmas{2006, 12, 25};
    EXPECT_EQ(cycles::MakeArchiveBaseName("John", 3, christmas), "ZeltBKJohn_3_25_12_2006");
    EXPECT_EQ(cycles::MakeArchiveBaseName("O'Neil Jo_hn", 2, {2024, 1, 5}), "ZeltBKO'Neil Jo_hn_2_5_1_2024");
    // At most 20 characters, cut between characters.
    EXPECT_EQ(cycles::MakeArchiveBaseName("abcdefghijklmnopqrstuvwxyz", 1, christmas),
              "ZeltBKabcdefghijklmnopqrst_1_25_12_2006");
    // Twenty-one characters of three bytes each, 63 bytes in all. The limit of 20 counts
    // characters, so 60 bytes must remain. A cut at 20 bytes would keep six characters and two
    // bytes of the seventh, which is broken UTF-8.
    const std::string cjk = "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7"
                            "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7"
                            "\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7\xe5\xa4\xa7";
    EXPECT_EQ(cycles::MakeArchiveBaseName(cjk, 1, christmas), "ZeltBK" + cjk.substr(0, 60) + "_1_25_12_2006");

    // The string with a NUL inside needs its explicit length of 3: built from the bare literal it
    // would end at the NUL and become the acceptable name "a". The last entry is valid UTF-8 for
    // U+0085, a control character above the ASCII range, so a check of single bytes below 0x20
    // would miss it.
    const std::vector<std::string> unsafe = {"",           "a/b",       "..", "a\\b", std::string("a\0b", 3),
                                             "tab\there", "bell\x07",           "c1\xc2\x85"};
    for (const std::string& bad : unsafe) {
        EXPECT_FALSE(cycles::MakeArchiveBaseName(bad, 1, christmas)) << bad;
    }
    // User id 0 is refused here and by the parser as well, so the two functions agree on which
    // names can exist.
    EXPECT_FALSE(cycles::MakeArchiveBaseName("John", 0, christmas));
    // A name stored by the handheld in Windows-1252 is named as the page shows it.
    EXPECT_EQ(cycles::MakeArchiveBaseName("A\xe9" "BC", 4, christmas), "ZeltBKA\xc3\xa9" "BC_4_25_12_2006");
}

// A user name may contain underscores, so the four numbers are taken from the end and what is left
// is the name: Jo_hn_3_25_12_2006 gives year 2006, month 12, day 25, id 3 and then Jo_hn.
// Splitting from the front would take "Jo" as the name and "hn" as the id.
TEST(ArchiveNames, ParsedFromTheEndInTheOneFormTheProgramWrites) {
    const auto john = cycles::ParseArchiveBaseName("ZeltBKJo_hn_3_25_12_2006");
    ASSERT_TRUE(john);
    EXPECT_EQ(john->userName, "Jo_hn");
    EXPECT_EQ(john->userId, 3);
    // The list text puts the month first, while the file name puts the day first.
    EXPECT_EQ(john->ListText(), "For Jo_hn On 12/25/2006");
    // Each entry breaks one part of the form: an empty name, an id of 0 or 256, a field that is
    // not a number, a missing field, a leading zero, a path or ".." as the name, a missing prefix,
    // a negative year, or text after the year. With the year left out, reading from the end takes
    // 12, 25 and 3 as the date and finds no id before them.
    for (const char* bad : {"ZeltBK_3_25_12_2006", "ZeltBKJohn_0_25_12_2006", "ZeltBKJohn_256_1_1_2006",
                            "ZeltBKJohn_3_x_12_2006", "ZeltBKJohn_3_25_12", "ZeltBKJohn_03_25_12_2006",
                            "ZeltBK../x_3_1_1_2006", "ZeltBK.._3_1_1_2006", "KorvaneDB", "ZeltBKJohn_3_25_12_-2006",
                            "ZeltBKJohn_3_25_12_2006/../x"}) {
        EXPECT_FALSE(cycles::ParseArchiveBaseName(bad)) << bad;
    }
}

// The order must come from the parsed date. Sorted by file name, John's 25 December 2006 would
// come before his 2 January 2007, because "5" sorts before "_" in 3_25 and 3_2_.
TEST(ArchiveList, NewestFirstAndOddFilesLeftOut) {
    TestWorkspace ws;
    const fs::path res = ws.Folder() / "res";
    for (const char* file : {"ZeltBKJohn_3_25_12_2006.mdb", "ZeltBKAnn_2_1_2_2007.mdb", "ZeltBKJohn_3_2_1_2007.mdb",
                             "ZeltBKbroken.mdb", "ZeltBKJohn_3_25_12_2006.txt", "ZeltBKx_9_9_9_x.mdb",
                             "ZeltBKJohn_3_25_12_2006.mdb.partial"})
        WriteFile(res / file, "");
    // A folder with a perfectly valid archive name, so the name check alone cannot keep it out.
    // Both the list and IsExistingArchive have to look at the kind of entry too.
    fs::create_directory(res / "ZeltBKDir_2_1_1_2001.mdb");
    const auto list = cycles::ListArchives(res);
    std::string seen;
    for (const auto& entry : list) seen += entry.text + "=" + entry.value + "|";
    EXPECT_EQ(seen,
              "For Ann On 2/1/2007=ZeltBKAnn_2_1_2_2007|For John On 1/2/2007=ZeltBKJohn_3_2_1_2007|"
              "For John On 12/25/2006=ZeltBKJohn_3_25_12_2006|");
    // This call takes the working folder and a base name, and finds the file in res with .mdb
    // added, whereas ListArchives is given the res folder itself.
    EXPECT_TRUE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKAnn_2_1_2_2007"));
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKAnn_2_1_2_2008"));
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "ZeltBKDir_2_1_1_2001"));
    // As a path this leads to the archive that exists, so only the check of the name can refuse
    // it.
    EXPECT_FALSE(cycles::IsExistingArchive(ws.Folder(), "../res/ZeltBKAnn_2_1_2_2007"));
}

// Two users with a row in every table the new cycle touches.
void AddTwoUsers(DbSession& db) {
    // The meal ids carry their owner: a user has 1024 ids in MealExtDB and 512 in MealPortionsDB,
    // starting at user id times that size. User 2 therefore owns 2048 to 3071 and 1024 to 1535.
    // The rows sit on the first and last id of that range and on the first one past it, to catch
    // limits that are off by one. The attributes 32 and ' ' are the same character, as number and
    // as text.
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
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(db.Execute(sql)) << sql << ": " << db.LastError();
    }
}

// Joins fields with "|" and rows with ";", so one string compares a whole result: two rows of one
// column read "2;2". No rows give an empty string. Queries whose order matters carry their own
// order by.
std::string Rows(DbSession& db, const std::string& sql) {
    std::string out;
    for (const Record& row : db.Query(sql)) {
        if (!out.empty()) out += ";";
        for (size_t i = 0; i < row.Size(); ++i) out += (i ? "|" : "") + AsText(row.At(i));
    }
    return out;
}

// The live session stays open throughout, so the archive has to be taken through the database and
// not by copying its file. The checks then compare what was kept for user 2 with what remained in
// the working database.
TEST(CycleArchive, IsASnapshotOfTheLiveDatabaseReducedToTheUser) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession live;
    // Rows written through a connection that stays open sit in the
    // write-ahead log, not yet in the database file: a file copy misses them.
    AddTwoUsers(live);
    // Measurement 12 with type 0 gives the name 120.jpg. The two other files show how photos are
    // chosen: not.jpg belongs to no measurement and is still copied, while notes.txt is left out.
    WriteFile(ws.Folder() / "images" / "120.jpg", "two");
    WriteFile(ws.Folder() / "images" / "not.jpg", "placeholder");
    WriteFile(ws.Folder() / "images" / "notes.txt", "not a photo");
    std::string error;
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), "ZeltBKTwo_2_1_1_2007", 2, error)) << error;

    // The temporary data source is gone again.
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
    DbSession archive(RegisterDataSource("check", ws.Folder() / "res" / "ZeltBKTwo_2_1_1_2007.mdb") ? "check" : "");
    EXPECT_EQ(Rows(archive, "select ID from UserDB"), "2");
    EXPECT_EQ(Rows(archive, "select UserID from UserMoreInfoDB union all select UserID from DailyUpperBodyDB"), "2;2");
    // User 2's range starts at 2 * 1024 = 2048 and ends at 3071. Row 1024 belongs to user 1 and
    // row 3072 would belong to user 3, so both are dropped.
    EXPECT_EQ(Rows(archive, "select ID from MealExtDB order by ID"), "2048;3071");
    EXPECT_EQ(Rows(archive, "select ID from MealPortionsDB order by ID"), "1024;1535");
    EXPECT_EQ(Rows(archive, "select ID from MeasurementDB union all select MeasurementID from MeasExtDB union all "
                            "select ID from MeasBitmapDB"),
              "12;12;12");
    // The sleep rows of both users remain: this table is not reduced to the archived user.
    EXPECT_EQ(Rows(archive, "select count(*) from SleepDB"), "2");
    const fs::path photos = ws.Folder() / "ZeltBKTwo_2_1_1_2007";
    EXPECT_EQ(ReadFile(photos / "120.jpg"), "two");
    EXPECT_TRUE(fs::exists(photos / "not.jpg"));
    EXPECT_FALSE(fs::exists(photos / "notes.txt"));
    // The working database is untouched.
    EXPECT_EQ(Rows(live, "select count(*) from UserDB union all select count(*) from MeasurementDB"), "2;2");
}

// The old archive here is plain text and not a database, because the test only compares its bytes
// before and after.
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
    // The blocker is a folder with another folder inside it, so it can neither be opened as a
    // database file nor be removed by a plain delete.
    EXPECT_FALSE(cycles::CreateArchive(live, ws.Folder(), "ZeltBKTwo_2_1_1_2007", 2, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(old), "the archive made this morning");
    EXPECT_FALSE(fs::exists(ws.Folder() / "ZeltBKTwo_2_1_1_2007"));
    EXPECT_EQ(Rows(live, "select count(*) from UserDB union all select count(*) from MeasurementDB"), "2;2");
    // This path would lead out of res to a place where no blocker stands, so the refusal has to
    // come from the name.
    EXPECT_FALSE(cycles::CreateArchive(live, ws.Folder(), "../ZeltBKTwo_2_1_1_2007", 2, error));
}

// The files of a folder, "name=contents" sorted, links shown as "name->".
std::string Listing(const fs::path& folder) {
    std::vector<std::string> entries;
    // With an error code, a missing folder gives an empty range instead of an exception, so its
    // listing is an empty string.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The link test comes first and does not follow the link, so a link shows up as such and
        // its target is never read.
        entries.push_back(entry.is_symlink() ? name + "->" : name + "=" + ReadFile(entry.path()));
    }
    // The order in which a directory is read is unspecified; sorting makes the result comparable
    // as one string.
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const auto& e : entries) out += e + "|";
    return out;
}

// Every file the new cycle may leave beside an archive while it works.
std::vector<fs::path> PartialFiles(const fs::path& working, const std::string& base) {
    std::vector<fs::path> out;
    // Besides the unfinished database itself these are the companion files SQLite may create next
    // to it: the write-ahead log, its shared-memory index and the rollback journal.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        out.push_back(working / "res" / (base + ".mdb.partial" + suffix));
    // The photo folder must stay the last entry: the clean-up test writes all the entries before
    // it as files and creates this one as a folder.
    out.push_back(working / (base + ".partial"));
    return out;
}

// Limits the size of any file this process writes, as a full disk would.
class FileSizeLimit {
public:
    // The limit holds for the whole process, including SQLite's files, so it must be large enough
    // for the database. The signal has to be ignored before a write can pass the limit, since its
    // default action ends the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        // Only the soft limit is lowered. The hard limit keeps its old value, so the destructor
        // can raise the soft limit again without special rights.
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};

// Three archives are attempted under one name: one for user 1, one for user 2 that fails, and one
// for user 2 that succeeds. The user id found in the database and the text of 120.jpg tell which
// archive is in place after each step.
TEST(CycleArchive, AnOlderArchiveStaysUntilTheNewOneIsComplete) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession live;
    AddTwoUsers(live);
    const std::string base = "ZeltBKTwo_2_1_1_2007";
    const fs::path images = ws.Folder() / "images", photos = ws.Folder() / base;
    WriteFile(images / "120.jpg", "this morning's photo");
    std::string error;
    // This morning's archive (it holds user 1, to tell it from a new one).
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), base, 1, error)) << error;
    const std::string photosBefore = Listing(photos);
    // Photo 120.jpg belongs to user 2's measurement, yet it is in this archive of user 1: photos
    // are copied without regard to the user.
    ASSERT_EQ(photosBefore, "120.jpg=this morning's photo|");

    // A photo too big for the disk space left: the copy fails part-way.
    WriteFile(images / "120.jpg", "a newer photo");
    const fs::path big = images / "200.jpg";
    { std::ofstream(big) << "x"; }
    // 16 MiB against the limit of 8 MiB set below: the small database still fits, so the failure
    // comes while copying this photo, when the new database has already been begun.
    fs::resize_file(big, 16 << 20);  // sparse: takes no space until copied
    {
        // The inner block ends the limit before the old archive is opened for checking.
        FileSizeLimit full(8 << 20);
        EXPECT_FALSE(cycles::CreateArchive(live, ws.Folder(), base, 2, error));
    }
    EXPECT_NE(error.find("200.jpg"), std::string::npos) << error;
    // The older archive, its photos, and nothing half-written.
    ASSERT_TRUE(RegisterDataSource("check", cycles::ArchiveDatabaseFile(ws.Folder(), base)));
    {
        // The block closes this session before the archive is replaced further down, so no open
        // connection holds the old file or its log.
        DbSession archive("check");
        EXPECT_EQ(Rows(archive, "select ID from UserDB"), "1");
    }
    EXPECT_EQ(Listing(photos), photosBefore);
    for (const fs::path& partial : PartialFiles(ws.Folder(), base)) EXPECT_FALSE(fs::exists(partial)) << partial;

    // With room again the new archive replaces both.
    fs::remove(big);
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), base, 2, error)) << error;
    {
        // The name "check" still points to the same path, so a new session opens whatever file
        // stands there now.
        DbSession archive("check");
        EXPECT_EQ(Rows(archive, "select ID from UserDB"), "2");
    }
    EXPECT_EQ(Listing(photos), "120.jpg=a newer photo|");
    for (const fs::path& partial : PartialFiles(ws.Folder(), base)) EXPECT_FALSE(fs::exists(partial)) << partial;
}

// SQLite replays a log found beside a database on the next open, and it checks the log only
// against itself. A log left from the old archive would therefore put old pages into the new file
// of the same name.
TEST(CycleArchive, AReplacedArchivesLogIsNeverReadIntoTheNewOne) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    DbSession live;
    AddTwoUsers(live);
    const std::string base = "ZeltBKTwo_2_1_1_2007";
    const fs::path file = cycles::ArchiveDatabaseFile(ws.Folder(), base);
    std::string error;
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), base, 1, error)) << error;
    // The old archive was being viewed when the program was killed: its log
    // holds a change that never reached the file.
    ASSERT_TRUE(RegisterDataSource("check", file));
    {
        // The log has to be copied while this session is open: closing the last connection writes
        // the log into the database and deletes it.
        DbSession viewed("check");
        ASSERT_TRUE(viewed.Execute("INSERT INTO UserDB VALUES (9, 'Stale', '', 0, 32)")) << viewed.LastError();
        ASSERT_TRUE(fs::exists(file.string() + "-wal"));
        for (const char* suffix : {"-wal", "-shm"})
            fs::copy_file(file.string() + suffix, ws.Root() / (std::string("kept") + suffix));
    }
    // The session is closed by now, so the saved copies are put back by hand to give the state a
    // killed program leaves. Overwriting is allowed in case a companion file is still there.
    for (const char* suffix : {"-wal", "-shm"})
        fs::copy_file(ws.Root() / (std::string("kept") + suffix), file.string() + suffix,
                      fs::copy_options::overwrite_existing);

    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), base, 2, error)) << error;
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    DbSession archive("check");
    // User 9 would appear here if the old log had been replayed, and user 1 if the old file had
    // stayed. The integrity check after it would notice a mixture of old and new pages.
    EXPECT_EQ(Rows(archive, "select ID, UserName from UserDB"), "2|Two");
    EXPECT_EQ(Rows(archive, "PRAGMA integrity_check"), "ok");
}

// Both links have names ending in .jpg, so the ending alone would let them through. The listing
// would also reveal a link that was copied as a link, because it shows one as "name->".
TEST(CycleArchive, PhotosAreCopiedWithoutFollowingLinks) {
    TestWorkspace ws;
    const fs::path images = ws.Folder() / "images", outside = ws.Root() / "outside";
    fs::create_directory(outside);
    WriteFile(outside / "secret.jpg", "not a photo of this program");
    WriteFile(images / "100.jpg", "a photo");
    fs::create_symlink(outside / "secret.jpg", images / "link.jpg");
    fs::create_directory_symlink(outside, images / "folder.jpg");
    std::string error;
    ASSERT_TRUE(cycles::CopyPhotos(images, ws.Folder() / "copy", error)) << error;
    EXPECT_EQ(Listing(ws.Folder() / "copy"), "100.jpg=a photo|");
    // A photo folder that is itself a link is not read.
    fs::create_directory_symlink(images, ws.Folder() / "linked");
    EXPECT_FALSE(cycles::CopyPhotos(ws.Folder() / "linked", ws.Folder() / "copy2", error));
}

TEST(CycleArchive, TheStartRemovesWhatAnUnfinishedArchiveLeft) {
    TestWorkspace ws;
    const std::string base = "ZeltBKTwo_2_1_1_2007";
    const std::vector<fs::path> leftovers = PartialFiles(ws.Folder(), base);
    // Stops before the last entry, which is the photo folder and is created separately.
    for (size_t i = 0; i + 1 < leftovers.size(); ++i) WriteFile(leftovers[i], "half");
    fs::create_directory(leftovers.back());
    WriteFile(leftovers.back() / "100.jpg", "half-copied photo");
    // What the program did not leave is kept, whatever its name.
    const std::vector<fs::path> kept = {ws.Folder() / "res" / (base + ".mdb"), ws.Folder() / "res" / "notes.mdb.partial",
                                        ws.Folder() / "res" / "KorvaneDB.mdb", ws.Folder() / base / "100.jpg",
                                        ws.Folder() / "holiday.partial" / "1.jpg"};
    // Some of these files may already exist in the workspace, so a file is written only where none
    // stands. The names ending in .partial lack the archive form, and the archive names lack
    // .partial: both marks are needed for removal.
    for (const fs::path& file : kept) {
        fs::create_directories(file.parent_path());
        if (!fs::exists(file)) WriteFile(file, "kept");
    }
    // The clean-up is part of PrepareProcess, so it has to run after the leftovers have been laid
    // out.
    CQuenbyDB::PrepareProcess();
    for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST(ClearUserData, DeletesOnlyThePhotosTheProgramWroteForTheUser) {
    // "<id><type>.jpg" names one file for two rows: measurement 1's photo of
    // type 20 and measurement 12's first photo are both "120.jpg".
    struct Case {
        const char* what;
        // The cleared user is always user 1; ownMeasurement is given to that user and
        // otherMeasurement to user 2.
        int ownMeasurement, otherMeasurement;
        // Empty when no file is expected to go.
        const char* gone;  // the cleared user's own photo file
        const char* kept;
    };
    // In the first case user 1 owns measurement 1, whose rows give 10.jpg and 120.jpg; the second
    // is also the name of user 2's first photo, so only 10.jpg goes. In the second case user 1
    // owns measurement 12 and its 120.jpg, but user 2's type-20 row gives the same name, so the
    // file stays.
    for (const Case& c : {Case{"a type-20 row of the user names another's photo", 1, 12, "10.jpg", "120.jpg"},
                          Case{"another's type-20 row names the user's photo", 12, 1, "", "120.jpg"}}) {
        SCOPED_TRACE(c.what);
        TestWorkspace ws;
        CQuenbyDB::PrepareProcess();
        DbSession db;
        const std::string own = std::to_string(c.ownMeasurement), other = std::to_string(c.otherMeasurement);
        // The photo rows are the same in both cases; only the owner of measurements 1 and 12
        // changes.
        for (const std::string& sql : std::vector<std::string>{
                 "INSERT INTO UserDB VALUES (1, 'One', '', 0, 32), (2, 'Two', '', 0, 32)",
              "INSERT INTO MeasurementDB (ID, UserID, Attribute) VALUES (" + own + ", 1, 'U'), (" + other + ", 2, 'U')",
              "INSERT INTO MeasBitmapDB (ID, Type, Attribute) VALUES (1, 0, 'U'), (1, 20, 'U'), (12, 0, 'U')"})
            ASSERT_TRUE(db.Execute(sql)) << sql << ": " << db.LastError();
        const fs::path images = ws.Folder() / "images";
        for (const char* photo : {"10.jpg", "BeforeMod10.jpg", "120.jpg", "BeforeMod120.jpg"})
            WriteFile(images / photo, "x");
        ASSERT_TRUE(cycles::ClearUserData(db, 1, cycles::ClearScope::NewCycle, true, images));
        if (*c.gone) {
            EXPECT_FALSE(fs::exists(images / c.gone));
            EXPECT_FALSE(fs::exists(images / (std::string("BeforeMod") + c.gone)));
        }
        EXPECT_TRUE(fs::exists(images / c.kept));
        EXPECT_TRUE(fs::exists(images / (std::string("BeforeMod") + c.kept)));
    }
}

// Deleted files cannot be rolled back, so photos may go only once the database change is final.
// The test first forces a failure, then runs a new cycle for user 1 on the same data, and last
// removes user 2. Each stage builds on what the one before left.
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
    // The renamed table makes one statement fail. The counts that follow must equal the starting
    // rows, two and four, so whatever ran before the failure was rolled back.
    EXPECT_FALSE(cycles::ClearUserData(db, 1, cycles::ClearScope::NewCycle, true, images));
    EXPECT_EQ(Rows(db, "select count(*) from DailyUpperBodyDB union all select count(*) from MealExtDB"), "2;4");
    EXPECT_EQ(Rows(db, "select Attribute from MeasurementDB where ID = 12"), "U");
    EXPECT_TRUE(fs::exists(images / "100.jpg"));
    ASSERT_TRUE(db.Execute("ALTER TABLE MeasExtDB_away RENAME TO MeasExtDB"));

    ASSERT_TRUE(cycles::ClearUserData(db, 1, cycles::ClearScope::NewCycle, true, images));
    // A new cycle keeps the user's own row. The flag changes from 32 to 85, the code of 'U', for
    // both users, including the one not being cleared.
    EXPECT_EQ(Rows(db, "select ID, Attribute from UserDB order by ID"), "1|85;2|85");
    EXPECT_EQ(Rows(db, "select UserID from UserMoreInfoDB union all select UserID from DailyUpperBodyDB"), "2;2");
    EXPECT_EQ(Rows(db, "select ID from MealExtDB order by ID"), "2048;3071;3072");
    EXPECT_EQ(Rows(db, "select ID from MealPortionsDB order by ID"), "1024;1535;1536");
    // User 1's measurement 10 is gone from the three tables, and the remaining rows change from
    // 'U' to 'N'. The next check expects 78, which is the code of 'N' in a numeric column.
    EXPECT_EQ(Rows(db, "select ID, Attribute from MeasurementDB union all select MeasurementID, Attribute from "
                       "MeasExtDB union all select ID, Attribute from MeasBitmapDB"),
              "12|N;12|N;12|N");
    EXPECT_EQ(Rows(db, "select RecordAttr from DailyUpperBodyDB"), "78");
    EXPECT_EQ(Rows(db, "select count(*) from SleepDB"), "2");
    EXPECT_FALSE(fs::exists(images / "100.jpg"));
    EXPECT_FALSE(fs::exists(images / "BeforeMod100.jpg"));
    EXPECT_TRUE(fs::exists(images / "120.jpg"));

    // A new cycle keeps the user's templates and its vital and sleep rows.
    EXPECT_EQ(Rows(db, "select UserID from tmpUpperBodyDB order by UserID"), "1;2");

    // The whole user (deleting it), without touching the flags: the user row
    // and every other row of the user go too, with its photo files.
    ASSERT_TRUE(cycles::ClearUserData(db, 2, cycles::ClearScope::WholeUser, false, images));
    EXPECT_EQ(Rows(db, "select ID from UserDB"), "1");
    // Row 3072 is 3 * 1024, the first id past user 2's range, and survives although no user 3
    // exists.
    EXPECT_EQ(Rows(db, "select ID from MealExtDB"), "3072");
    EXPECT_EQ(Rows(db, "select UserID from tmpUpperBodyDB union all select UserID from SleepDB"), "1;1");
    // User 1's measurement went in the new cycle and user 2's goes now, so both tables are empty.
    EXPECT_EQ(Rows(db, "select count(*) from MeasurementDB union all select count(*) from MeasBitmapDB"), "0;0");
    EXPECT_FALSE(fs::exists(images / "120.jpg"));
    EXPECT_FALSE(fs::exists(images / "BeforeMod120.jpg"));
    EXPECT_TRUE(fs::exists(images / "12.jpg"));  // not a name of user 2's photos
}

// Sets up a working photo folder and one archive with its own photo, each holding a file with a
// telling name, so that looking into images shows which set is in place. The archive's database is
// an empty file because these tests check only that it is found, registered and named.
class BackupModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CQuenbyDB::PrepareProcess();
        WriteFile(ws.Folder() / "images" / "working.jpg", "working");
        WriteFile(ws.Folder() / "res" / (archive + ".mdb"), "");
        fs::create_directory(ws.Folder() / archive);
        WriteFile(ws.Folder() / archive / "archived.jpg", "archived");
    }
    // The mode is kept twice, in process globals and in the registry, and the four values must
    // agree. A registry value that is missing compares unequal, so it counts as not being in
    // backup mode.
    bool InBackupMode() {
        const auto& registry = platform::Registry::Current();
        return BackupMode && DataSourceName == kBackupDataSource &&
               registry.ReadDword(platform::kZeltInfoKey, "IsBkMode") == 1u &&
               registry.ReadString(platform::kZeltInfoKey, "UserInfo") == archive;
    }
    bool Shows(const char* photo) { return fs::exists(ws.Folder() / "images" / photo); }

    TestWorkspace ws;
    const std::string archive = "ZeltBKTwo_2_1_1_2007";
    // Counts the calls of the callback, so a test can check that a refused switch never asks for a
    // reconnect.
    int reconnects = 0;
    std::function<void()> reconnect = [this] { ++reconnects; };
};

// Entering moves images to tmpBkImages and the archive's folder to images; leaving makes the same
// two moves backwards. Each completed switch calls reconnect once.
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
    // The value must be absent here, not merely 0: a failed switch puts back the state from before
    // it, while a completed return writes 0 and an empty UserInfo.
    EXPECT_FALSE(platform::Registry::Current().ReadDword(platform::kZeltInfoKey, "IsBkMode"));
    EXPECT_FALSE(platform::Registry::Current().ReadString(platform::kZeltInfoKey, "UserInfo"));
    fs::remove(ws.Folder() / "tmpBkImages");

    // The archive's photos cannot take the images name: the first move is undone.
    fs::remove_all(ws.Folder() / archive);
    // Merely removing the folder would not do, since an archive without photos can be viewed. A
    // file under that name makes the second move fail after the first has succeeded.
    WriteFile(ws.Folder() / archive, "a file, not a folder");
    EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::MoveFailed);
    EXPECT_FALSE(BackupMode);
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_FALSE(fs::exists(ws.Folder() / "tmpBkImages"));
    EXPECT_EQ(reconnects, 0);
}

TEST_F(BackupModeTest, RestoreUndoesItsFirstMoveWhenTheSecondFails) {
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    // Takes away the source of the second move, so that images can go back to the archive name but
    // nothing can take its place.
    fs::rename(ws.Folder() / "tmpBkImages", ws.Folder() / "elsewhere");
    EXPECT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::MoveFailed);
    EXPECT_TRUE(InBackupMode());
    EXPECT_TRUE(Shows("archived.jpg"));
    // The archive name is free again because the first move was undone; its photos are back in
    // images and a later attempt can repeat both moves.
    EXPECT_FALSE(fs::exists(ws.Folder() / archive));
    fs::rename(ws.Folder() / "elsewhere", ws.Folder() / "tmpBkImages");
    EXPECT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(Shows("working.jpg"));
}

TEST_F(BackupModeTest, AnArchiveWithoutPhotosDoesNotLockTheProgramInBackupMode) {
    fs::remove_all(ws.Folder() / archive);
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    // Entering has to provide an images folder even without archived photos, so that the way back
    // finds a folder to move away.
    EXPECT_TRUE(fs::is_directory(ws.Folder() / "images"));
    EXPECT_FALSE(Shows("working.jpg"));
    ASSERT_EQ(cycles::LeaveBackupMode(ws.Folder(), reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(Shows("working.jpg"));
}

TEST_F(BackupModeTest, AStartAfterAnInterruptedViewPutsThePhotosBack) {
    auto& registry = platform::Registry::Current();
    const fs::path images = ws.Folder() / "images", parked = ws.Folder() / "tmpBkImages",
                   photos = ws.Folder() / archive;
    // Ended after the first move: the working photos are parked.
    ASSERT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    ASSERT_TRUE(cycles::LeaveBackupMode(ws.Folder(), reconnect) == cycles::SwitchResult::Done);
    // After the round trip IsBkMode is 0 and UserInfo is empty. Writing the archive name again,
    // and renaming the folders by hand, builds the interrupted state; the recovery takes from
    // UserInfo which archive was concerned.
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", archive);
    fs::rename(images, parked);
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_FALSE(fs::exists(parked));
    EXPECT_EQ(registry.ReadString(platform::kZeltInfoKey, "UserInfo"), "");

    // Ended after the second move, before the mode was written.
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", archive);
    fs::rename(images, parked);
    // Now images holds the archive's photos and the archive's own name is free, so recovery has to
    // undo both moves, the later one first.
    fs::rename(photos, images);
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_TRUE(fs::exists(photos / "archived.jpg"));
    EXPECT_FALSE(fs::exists(parked));

    // A parked folder nobody knows about is left alone.
    fs::create_directory(parked);
    // UserInfo was emptied by the recovery before, so nothing links the parked folder to a view
    // and it has to stay.
    cycles::RecoverInterruptedView(ws.Folder());
    EXPECT_TRUE(fs::exists(parked));
    EXPECT_TRUE(Shows("working.jpg"));
}

TEST_F(BackupModeTest, NothingMovesWhenTheSettingsCannotBeWritten) {
    // The settings file cannot be replaced (a full disk, a read-only folder).
    fs::create_directory(ws.Root() / "registry.tmp");
    // A folder stands where the settings' temporary file would be written, so the write fails. The
    // checks below show that this is noticed while both photo folders are still in their places.
    EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::SettingsNotWritten);
    EXPECT_FALSE(BackupMode);
    EXPECT_EQ(DataSourceName, kMainDataSource);
    EXPECT_TRUE(DataSourceFile(kBackupDataSource).empty());
    EXPECT_TRUE(Shows("working.jpg"));
    EXPECT_TRUE(fs::exists(ws.Folder() / archive / "archived.jpg"));
    EXPECT_FALSE(fs::exists(ws.Folder() / "tmpBkImages"));
    EXPECT_EQ(reconnects, 0);
    // With the settings writable again the switch works.
    fs::remove(ws.Root() / "registry.tmp");
    EXPECT_EQ(cycles::EnterBackupMode(ws.Folder(), archive, reconnect), cycles::SwitchResult::Done);
    EXPECT_TRUE(InBackupMode());
}

TEST_F(BackupModeTest, TheSwitchIsRecordedBeforeAnyFolderMoves) {
    // Each time the settings file is replaced: are the working photos still in place?
    std::vector<bool> photosInPlace;
    platform::Registry::SetBeforeReplaceHook([&] { photosInPlace.push_back(Shows("working.jpg")); });
    const auto result = cycles::EnterBackupMode(ws.Folder(), archive, reconnect);
    // The hook refers to a local vector, so it is removed before any assertion can leave the test
    // early.
    platform::Registry::SetBeforeReplaceHook(nullptr);
    ASSERT_EQ(result, cycles::SwitchResult::Done);
    // Without a recorded call the loop below would pass without having checked anything.
    ASSERT_FALSE(photosInPlace.empty());
    for (const bool inPlace : photosInPlace) EXPECT_TRUE(inPlace);
    EXPECT_TRUE(InBackupMode());
}

}  // namespace
}  // namespace vexlo
