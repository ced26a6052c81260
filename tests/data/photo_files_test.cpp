// The photo store's backends: the images/ folder and the table PhotoFileDB,
// the latter on the working SQLite database and on a private PostgreSQL
// server this process starts (PrivatePostgres.h). Every case runs
// on each: a photo stored, replaced, rolled back, refused, removed and
// exported, always together with a row of the same transaction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "PrivatePostgres.h"
#include "TestWorkspace.h"
#include "data/CycleArchive.h"
#include "data/DbSession.h"
#include "data/PhotoFiles.h"
#include "data/ProcessState.h"
#include "platform/AtomicFile.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::TestWorkspace;
using Bytes = std::vector<std::uint8_t>;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Text(const Bytes& b) { return {b.begin(), b.end()}; }

// Bytes a text column would not keep: every byte value, NULs among them, and
// more than one read buffer of the driver.
Bytes Picture(unsigned seed, size_t size = 200000) {
    Bytes b(size);
    std::mt19937 noise(seed);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i < 256 ? i : noise());
    return b;
}

enum class Where { Folder, SqliteTable, PostgresTable };

std::string Describe(const ::testing::TestParamInfo<Where>& info) {
    switch (info.param) {
        case Where::Folder: return "Folder";
        case Where::SqliteTable: return "SqliteTable";
        case Where::PostgresTable: return "PostgresTable";
    }
    return "?";
}

class PhotoFilesTest : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override {
        CQuenbyDB::PrepareProcess();
        std::string dsn;  // the working database
        if (GetParam() == Where::PostgresTable) {
            VEXLO_REQUIRE_POSTGRES(server);
            dsn = server->NewDatabase();  // a connection string
        }
        desk_ = std::make_unique<DbSession>(dsn);
        other_ = std::make_unique<DbSession>(dsn);
        ASSERT_TRUE(desk_->IsConnected()) << desk_->LastError();
        // A row written in the same transaction as the photo, as the measurement's rows are.
        ASSERT_TRUE(desk_->Execute("CREATE TABLE PhotoRowTest (ID INTEGER)")) << desk_->LastError();
        files_ = Open(*desk_);
        ASSERT_TRUE(files_);
    }

    std::unique_ptr<PhotoFiles> Open(DbSession& session) {
        if (GetParam() == Where::Folder) return OpenFolderPhotoFiles(Images());
        std::string error;
        auto files = OpenDatabasePhotoFiles(session, &error);
        EXPECT_TRUE(files) << error;
        return files;
    }

    [[nodiscard]] fs::path Images() const { return ws_.Folder() / "images"; }

    // One save: the row and the photo, in one transaction. `fail` gives up
    // after both were written (a commit that does not happen).
    bool Save(int row, const std::string& name, const Bytes& bytes, const std::string& keepAs = {}, bool fail = false) {
        auto replacement = files_->Replace(name);
        if (!replacement->Stage(bytes)) {
            problem_ = replacement->Problem();
            replacement->RolledBack();
            return false;
        }
        const bool saved = desk_->InTransaction([&] {
            return desk_->Execute("insert into PhotoRowTest (ID) values (?)", {std::int64_t{row}}) &&
                   replacement->Place(keepAs) && !fail;
        });
        problem_ = replacement->Problem();
        if (saved) replacement->Committed();
        else replacement->RolledBack();
        return saved;
    }

    std::string Rows() {
        // Sorted here: the statements' ordering is the dialect's business.
        std::vector<std::int64_t> ids;
        for (const Record& r : desk_->Query("select ID from PhotoRowTest")) ids.push_back(AsInt(r.At(0)).value_or(-1));
        std::sort(ids.begin(), ids.end());
        std::string out;
        for (const auto id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
        return out;
    }

    // Sets a refusal up: the database refuses photo rows, the folder new files.
    void Refuse(bool on) {
        if (GetParam() == Where::Folder) {
            platform::SetWriteRefusalHook(on ? platform::WriteRefusalHook([](const fs::path&) { return ENOSPC; })
                                             : platform::WriteRefusalHook());
            return;
        }
        if (GetParam() == Where::SqliteTable) {
            ASSERT_TRUE(desk_->Execute(on ? "CREATE TRIGGER refuse BEFORE INSERT ON PhotoFileDB BEGIN SELECT "
                                            "RAISE(ABORT, 'refused'); END"
                                          : "DROP TRIGGER refuse"))
                << desk_->LastError();
            return;
        }
        if (on) {
            ASSERT_TRUE(desk_->Execute("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "'BEGIN RAISE EXCEPTION ''refused''; END'"))
                << desk_->LastError();
            ASSERT_TRUE(desk_->Execute(
                "CREATE TRIGGER refuse BEFORE INSERT ON PhotoFileDB FOR EACH ROW EXECUTE FUNCTION refuse()"))
                << desk_->LastError();
        } else {
            ASSERT_TRUE(desk_->Execute("DROP TRIGGER refuse ON PhotoFileDB")) << desk_->LastError();
        }
    }

    void TearDown() override { platform::SetWriteRefusalHook({}); }

    TestWorkspace ws_;
    std::unique_ptr<DbSession> desk_, other_;
    std::unique_ptr<PhotoFiles> files_;
    std::string problem_;
};

TEST_P(PhotoFilesTest, AStoredPhotoReadsBackWholeAndAnotherConnectionSeesIt) {
    const Bytes photo = Picture(1);
    EXPECT_FALSE(files_->Has("20.jpg"));
    EXPECT_FALSE(files_->Read("20.jpg"));
    EXPECT_FALSE(files_->LocalFile("20.jpg"));
    ASSERT_TRUE(Save(2, "20.jpg", photo)) << problem_;
    EXPECT_EQ(Rows(), "2");
    EXPECT_TRUE(files_->Has("20.jpg"));
    ASSERT_TRUE(files_->Read("20.jpg"));
    EXPECT_EQ(*files_->Read("20.jpg"), photo);
    const auto stamp = files_->Stamp("20.jpg");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->bytes, static_cast<std::int64_t>(photo.size()));
    const auto local = files_->LocalFile("20.jpg");
    ASSERT_TRUE(local);
    EXPECT_EQ(ReadFile(*local), Text(photo));
    // Another desk (a second connection to the same database).
    const auto there = Open(*other_);
    ASSERT_TRUE(there);
    ASSERT_TRUE(there->Read("20.jpg"));
    EXPECT_EQ(*there->Read("20.jpg"), photo);
}

TEST_P(PhotoFilesTest, AReplacementTakesTheNameAndKeepsTheFirstPreviousPhotoOnce) {
    const Bytes first = Picture(1), second = Picture(2, 5000), third = Picture(3, 7000);
    ASSERT_TRUE(Save(2, "20.jpg", first)) << problem_;
    const auto firstFile = files_->LocalFile("20.jpg");
    ASSERT_TRUE(firstFile);
    ASSERT_TRUE(Save(4, "20.jpg", second, "BeforeMod20.jpg")) << problem_;
    EXPECT_EQ(*files_->Read("20.jpg"), second);
    EXPECT_EQ(*files_->Read("BeforeMod20.jpg"), first);
    // The copy a reader gets is of the new photo (a cached copy is not reused).
    const auto secondFile = files_->LocalFile("20.jpg");
    ASSERT_TRUE(secondFile);
    EXPECT_EQ(ReadFile(*secondFile), Text(second));
    EXPECT_NE(files_->Stamp("20.jpg"), std::nullopt);
    // The photo as the handheld had it is kept once: a later change keeps it.
    ASSERT_TRUE(Save(6, "20.jpg", third, "BeforeMod20.jpg")) << problem_;
    EXPECT_EQ(*files_->Read("20.jpg"), third);
    EXPECT_EQ(*files_->Read("BeforeMod20.jpg"), first);
    EXPECT_EQ(Rows(), "2,4,6");
}

TEST_P(PhotoFilesTest, ARolledBackSaveLeavesThePreviousPhotoAndNoRow) {
    const Bytes first = Picture(1), second = Picture(2);
    // A first photo that is rolled back leaves none.
    EXPECT_FALSE(Save(2, "20.jpg", first, {}, true));
    EXPECT_FALSE(files_->Has("20.jpg"));
    ASSERT_TRUE(Save(2, "20.jpg", first)) << problem_;
    EXPECT_FALSE(Save(4, "20.jpg", second, "BeforeMod20.jpg", true));
    EXPECT_EQ(*files_->Read("20.jpg"), first);
    EXPECT_FALSE(files_->Has("BeforeMod20.jpg"));
    EXPECT_EQ(Rows(), "2");
    for (const auto& entry : fs::directory_iterator(Images()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(platform::kTemporaryPrefix)) << entry.path();
}

TEST_P(PhotoFilesTest, ARefusedWriteIsNotASaveAndTheNextTrySucceeds) {
    const Bytes first = Picture(1), second = Picture(2);
    ASSERT_TRUE(Save(2, "20.jpg", first)) << problem_;
    Refuse(true);
    EXPECT_FALSE(Save(4, "20.jpg", second));
    EXPECT_FALSE(problem_.empty());
    if (GetParam() == Where::Folder) EXPECT_EQ(problem_, "its photo could not be written (No space left on device)");
    else EXPECT_EQ(problem_, "the database refused the change");
    EXPECT_EQ(*files_->Read("20.jpg"), first);
    EXPECT_EQ(Rows(), "2");
    // The connection stays usable: the next save, once allowed, is kept.
    Refuse(false);
    ASSERT_TRUE(Save(4, "20.jpg", second)) << problem_;
    EXPECT_EQ(*files_->Read("20.jpg"), second);
    EXPECT_EQ(Rows(), "2,4");
}

TEST_P(PhotoFilesTest, ARemovalGoesWithItsRowsOrNotAtAll) {
    ASSERT_TRUE(Save(2, "20.jpg", Picture(1))) << problem_;
    ASSERT_TRUE(Save(4, "40.jpg", Picture(2))) << problem_;
    // Given up: the rows stay, and so does the photo.
    EXPECT_FALSE(desk_->InTransaction([&] {
        return desk_->Execute("delete from PhotoRowTest where ID = 2") && files_->RemoveWithRows({"20.jpg"}) && false;
    }));
    EXPECT_TRUE(files_->Has("20.jpg"));
    EXPECT_EQ(Rows(), "2,4");
    ASSERT_TRUE(desk_->InTransaction([&] {
        return desk_->Execute("delete from PhotoRowTest where ID = 2") &&
               files_->RemoveWithRows({"20.jpg", "BeforeMod20.jpg"});
    }));
    EXPECT_TRUE(files_->RemoveAfterCommit({"20.jpg", "BeforeMod20.jpg"}).empty());
    EXPECT_FALSE(files_->Has("20.jpg"));
    EXPECT_FALSE(files_->LocalFile("20.jpg"));
    EXPECT_TRUE(files_->Has("40.jpg"));
    EXPECT_EQ(Rows(), "4");
}

TEST_P(PhotoFilesTest, ExportWritesEveryPhotoIntoANewFolder) {
    const Bytes a = Picture(1), b = Picture(2, 3000);
    ASSERT_TRUE(Save(2, "20.jpg", a)) << problem_;
    ASSERT_TRUE(Save(4, "40.jpg", b)) << problem_;
    ASSERT_TRUE(Save(6, "BeforeMod40.jpg", a)) << problem_;
    ASSERT_TRUE(Save(8, "notes.txt", b)) << problem_;  // not a photo: not exported
    const fs::path target = ws_.Root() / "archive-photos";
    std::string error;
    ASSERT_TRUE(files_->ExportTo(target, error)) << error;
    std::string listing;
    for (const char* name : {"20.jpg", "40.jpg", "BeforeMod40.jpg", "notes.txt"})
        listing += std::string(name) + (fs::exists(target / name) ? "+" : "-");
    EXPECT_EQ(listing, "20.jpg+40.jpg+BeforeMod40.jpg+notes.txt-");
    EXPECT_EQ(ReadFile(target / "20.jpg"), Text(a));
    EXPECT_EQ(ReadFile(target / "40.jpg"), Text(b));
    // Never into a folder that exists.
    EXPECT_FALSE(files_->ExportTo(target, error));
}

INSTANTIATE_TEST_SUITE_P(Backends, PhotoFilesTest,
                         ::testing::Values(Where::Folder, Where::SqliteTable, Where::PostgresTable), Describe);

using PhotoTableTest = PhotoFilesTest;

// A database moved onto the table brings the photos of its folder: only
// photos, never through a link, all of them or (given up) none.
TEST_P(PhotoTableTest, ImportTakesEveryPhotoOfAFolderInTheCallersTransaction) {
    const fs::path folder = ws_.Root() / "old-images", outside = ws_.Root() / "outside.jpg";
    fs::create_directory(folder);
    const Bytes a = Picture(1), b = Picture(2, 900);
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "20.jpg", std::span<const std::uint8_t>(a)));
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "BeforeMod20.jpg", std::span<const std::uint8_t>(b)));
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "notes.txt", "not a photo"));
    ASSERT_TRUE(platform::WriteFileAtomically(outside, "someone else's"));
    fs::create_symlink(outside, folder / "40.jpg");
    ASSERT_TRUE(Save(2, "20.jpg", b)) << problem_;  // replaced by the folder's

    std::string error;
    EXPECT_FALSE(desk_->InTransaction([&] { return ImportPhotosFrom(*desk_, folder, error) && false; }));
    EXPECT_EQ(*files_->Read("20.jpg"), b);
    EXPECT_FALSE(files_->Has("BeforeMod20.jpg"));

    ASSERT_TRUE(desk_->InTransaction([&] { return ImportPhotosFrom(*desk_, folder, error); })) << error;
    EXPECT_EQ(*files_->Read("20.jpg"), a);
    EXPECT_EQ(*files_->Read("BeforeMod20.jpg"), b);
    EXPECT_FALSE(files_->Has("40.jpg"));
    EXPECT_FALSE(files_->Has("notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Tables, PhotoTableTest, ::testing::Values(Where::SqliteTable, Where::PostgresTable),
                         Describe);

TEST(PhotoBackendChoice, TheSettingOrTheServerChoosesTheDatabaseButNeverForAnArchive) {
    struct Case {
        const char* setting;  // nullptr: unset
        const char* dataSource;
        bool backupMode;
        PhotoBackendKind expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, PhotoBackendKind::Folder},
        {"database", nullptr, false, PhotoBackendKind::Database},
        {"Database", nullptr, false, PhotoBackendKind::Database},
        {"folder", nullptr, false, PhotoBackendKind::Folder},
        {nullptr, "Driver={PostgreSQL Unicode};Server=db;Database=vexlo", false, PhotoBackendKind::Database},
        {"folder", "Driver={PostgreSQL Unicode};Server=db;Database=vexlo", false, PhotoBackendKind::Folder},
        {"database", nullptr, true, PhotoBackendKind::Folder},
        {nullptr, "Driver={PostgreSQL Unicode};Server=db;Database=vexlo", true, PhotoBackendKind::Folder},
    };
    for (const Case& c : cases) {
        TestWorkspace ws;
        auto& registry = platform::Registry::Current();
        registry.CreateKey(platform::kZeltInfoKey);
        if (c.setting) registry.WriteString(platform::kZeltInfoKey, kPhotoStoreValue, c.setting);
        if (c.dataSource) registry.WriteString(platform::kZeltInfoKey, "DataSource", c.dataSource);
        BackupMode = c.backupMode;
        EXPECT_EQ(ChosenPhotoBackend(), c.expected)
            << (c.setting ? c.setting : "-") << " " << (c.dataSource ? "server" : "-") << " " << c.backupMode;
        BackupMode = false;
    }
}

// The database backend chosen: the pages' "res://images/<name>" shows the
// stored photo's cached copy, the new cycle clears the user's photo rows
// with its rows, and the archive's photo folder is written from the table.
TEST(DatabasePhotos, TheCycleAndThePagesWorkFromTheTable) {
    TestWorkspace ws;
    CQuenbyDB::PrepareProcess();
    platform::Registry::Current().CreateKey(platform::kZeltInfoKey);
    platform::Registry::Current().WriteString(platform::kZeltInfoKey, kPhotoStoreValue, "database");
    DbSession live;
    for (const char* sql : {"INSERT INTO UserDB VALUES (1, 'One', '', 0, 32), (2, 'Two', '', 0, 32)",
                            "INSERT INTO MeasurementDB (ID, UserID, Attribute) VALUES (10, 1, 'U'), (12, 2, 'U')",
                            "INSERT INTO MeasBitmapDB (ID, Type, Attribute) VALUES (10, 0, 'U'), (12, 0, 'U')"})
        ASSERT_TRUE(live.Execute(sql)) << sql << ": " << live.LastError();
    const auto files = OpenPhotoFiles(live, ws.Folder() / "images");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->Kind(), PhotoBackendKind::Database);
    const Bytes one = Picture(1), two = Picture(2), before = Picture(3);
    const auto put = [&](const std::string& name, const Bytes& bytes) {
        auto r = files->Replace(name);
        ASSERT_TRUE(r->Stage(bytes));
        ASSERT_TRUE(live.InTransaction([&] { return r->Place({}); })) << r->Problem();
        r->Committed();
    };
    put("100.jpg", one);
    put("BeforeMod100.jpg", before);
    put("120.jpg", two);
    // A file of that name in images/ is not the stored photo.
    std::ofstream(ws.Folder() / "images" / "120.jpg") << "a stale file";

    const fs::path images = ws.Folder() / "images";
    EXPECT_EQ(PageImageFile(images, "not.jpg"), images / "not.jpg");
    const auto local = files->LocalFile("120.jpg");
    ASSERT_TRUE(local);
    EXPECT_EQ(PageImageFile(images, "120.jpg"), *local);
    EXPECT_EQ(ReadFile(PageImageFile(images, "120.jpg")), Text(two));

    const std::string base = "ZeltBKTwo_2_1_1_2007";
    std::string error;
    ASSERT_TRUE(cycles::CreateArchive(live, ws.Folder(), base, 2, error)) << error;
    const fs::path photos = cycles::ArchivePhotoFolder(ws.Folder(), base);
    EXPECT_EQ(ReadFile(photos / "120.jpg"), Text(two));
    EXPECT_EQ(ReadFile(photos / "100.jpg"), Text(one));
    {
        // The archive keeps its photos in its folder only.
        ASSERT_TRUE(RegisterDataSource("check", cycles::ArchiveDatabaseFile(ws.Folder(), base)));
        DbSession archive("check");
        EXPECT_FALSE(archive.Count("select count(*) from PhotoFileDB"));
    }

    ASSERT_TRUE(cycles::ClearUserData(live, 1, cycles::ClearScope::NewCycle, true, images));
    EXPECT_FALSE(files->Has("100.jpg"));
    EXPECT_FALSE(files->Has("BeforeMod100.jpg"));
    ASSERT_TRUE(files->Read("120.jpg"));
    EXPECT_EQ(*files->Read("120.jpg"), two);
    EXPECT_EQ(ReadFile(images / "120.jpg"), "a stale file");
}

}  // namespace
}  // namespace vexlo
