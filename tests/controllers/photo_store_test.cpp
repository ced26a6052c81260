// The measurement photo store: a store cut short (a kill, a refused write)
// leaves the stored photo whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "codecs.h"
#include "controllers/tracking/MeasureImage.h"
#include "data/TestWorkspace.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A noisy picture (so its JPEG is large and slow to write) saved where a person would pick it.
fs::path MakePicture(const fs::path& file, int width, int height, unsigned seed) {
    auto picture = imagekit::Image::create(width, height, 24);
    EXPECT_TRUE(picture);
    std::mt19937 noise(seed);
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < static_cast<size_t>(width) * 3; ++x) picture->row(y)[x] = static_cast<std::uint8_t>(noise());
    EXPECT_TRUE(imagekit::save_bmp(*picture, file));
    return file;
}

// The JPEG the store writes for a chosen file.
std::string StoredBytes(const CMeasureImage& image) {
    return std::string(image.Jpeg().begin(), image.Jpeg().end());
}

bool Store(CQuenbyDB& db, const CMeasureImage& image, int id) {
    PhotoStore store(image, 0);
    if (!store.Prepare()) return false;
    if (!db.InTransaction([&] { return store.Write(db, id); })) {
        store.RolledBack();
        return false;
    }
    store.Committed();
    return true;
}

int Temporaries(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(platform::kTemporaryPrefix)) ++n;
    return n;
}

// A process storing photo after photo is killed while it writes one (or
// after a while); every time, the photo file is one of the two pictures,
// whole, and the temporary it leaves is removed as the next start does.
TEST(PhotoStore, AStoreKilledInTheMiddleLeavesTheStoredPhotoWhole) {
    TestWorkspace ws;
    CMeasureImage first, second;
    ASSERT_TRUE(first.Load(MakePicture(ws.Root() / "first.bmp", 1600, 1200, 1)));
    ASSERT_TRUE(second.Load(MakePicture(ws.Root() / "second.bmp", 1200, 1600, 2)));
    const std::string firstBytes = StoredBytes(first), secondBytes = StoredBytes(second);
    const fs::path images = ws.Folder() / "images", photo = images / "20.jpg";
    ASSERT_TRUE(platform::WriteFileAtomically(photo, firstBytes));

    for (int kill = 0; kill < 8; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TestController db("MeasBitmapDB", "");
            for (int n = 0;; ++n) Store(db, n % 2 ? first : second, 2);
        }
        // Kill it while the photo is being written: its new file (or the
        // photo itself, were it written in place) is incomplete.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::error_code ec;
            const auto size = fs::file_size(photo, ec);
            const bool midWrite = Temporaries(images) > 0 || ec || (size != firstBytes.size() && size != secondBytes.size());
            if (midWrite || std::chrono::steady_clock::now() > until) break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the storing process ended by itself";
        const std::string now = Read(photo);
        EXPECT_TRUE(now == firstBytes || now == secondBytes) << "kill " << kill << ": " << now.size() << " bytes";
        platform::RemoveLeftoverTemporaries(images);
        EXPECT_EQ(Temporaries(images), 0);
    }
    TestController db("MeasBitmapDB", "");
    const auto check = db.Session().Query("pragma integrity_check");
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(AsText(check.front().At(0)), "ok");
}

// The database refuses the row: the previous photo file and row stay, and
// nothing is left beside them.
TEST(PhotoStore, ARefusedRowKeepsThePreviousPhoto) {
    TestWorkspace ws;
    CMeasureImage first, second;
    ASSERT_TRUE(first.Load(MakePicture(ws.Root() / "first.bmp", 120, 90, 3)));
    ASSERT_TRUE(second.Load(MakePicture(ws.Root() / "second.bmp", 90, 120, 4)));
    TestController db("MeasBitmapDB", "");
    ASSERT_TRUE(Store(db, first, 2));
    const fs::path images = ws.Folder() / "images";
    const std::string stored = Read(images / "20.jpg");
    ASSERT_EQ(stored, StoredBytes(first));

    ASSERT_TRUE(db.Execute("CREATE TRIGGER no_photos BEFORE UPDATE ON MeasBitmapDB BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    PhotoStore store(second, 0);
    ASSERT_TRUE(store.Prepare());
    EXPECT_FALSE(db.InTransaction([&] { return store.Write(db, 2); }));
    store.RolledBack();
    EXPECT_EQ(store.Problem(), "the database refused the change");
    EXPECT_EQ(Read(images / "20.jpg"), stored);
    EXPECT_EQ(Temporaries(images), 0);
    const auto rows = db.Session().Query("select Width, Height from MeasBitmapDB where ID = 2 and Type = 0");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(AsInt(rows.front().At(0)), 120);

    // A commit that fails after the new file was put in place: the previous file comes back.
    ASSERT_TRUE(db.Execute("DROP TRIGGER no_photos"));
    PhotoStore late(second, 0);
    ASSERT_TRUE(late.Prepare());
    EXPECT_FALSE(db.InTransaction([&] { return late.Write(db, 2) && false; }));
    late.RolledBack();
    EXPECT_EQ(Read(images / "20.jpg"), stored);
    EXPECT_EQ(Temporaries(images), 0);
}

// A phone's JPEG is stored as the phone compressed it, without what tells
// where it was taken: here the kit's own JPEG with an EXIF segment (a GPS
// position) and a comment added, which the store drops and nothing else.
TEST(PhotoStore, APhoneJpegIsStoredAsItsCameraCompressedItWithoutItsLocation) {
    TestWorkspace ws;
    auto picture = imagekit::Image::create(640, 480, 24);
    ASSERT_TRUE(picture);
    std::mt19937 noise(5);
    for (int y = 0; y < 480; ++y)
        for (size_t x = 0; x < 640 * 3; ++x) picture->row(y)[x] = static_cast<std::uint8_t>(noise());
    auto plain = imagekit::encode_jpeg(*picture);
    ASSERT_TRUE(plain);
    const std::string exif = std::string("\xFF\xE1\x00\x1D" "Exif\0\0", 10) + "GPSLatitude 51.5074 N";
    const std::string comment = std::string("\xFF\xFE\x00\x0F", 4) + "taken at home";
    std::string phone(plain->begin(), plain->end());
    const size_t afterJfif = 4 + (static_cast<unsigned char>(phone[4]) << 8 | static_cast<unsigned char>(phone[5]));
    phone.insert(afterJfif, exif + comment);
    const fs::path chosen = ws.Root() / "phone.jpg";
    ASSERT_TRUE(platform::WriteFileAtomically(chosen, phone));

    CMeasureImage image;
    ASSERT_TRUE(image.Load(chosen));
    TestController db("MeasBitmapDB", "");
    ASSERT_TRUE(Store(db, image, 2));
    EXPECT_EQ(Read(ws.Folder() / "images" / "20.jpg"), std::string(plain->begin(), plain->end()));
    const auto rows = db.Session().Query("select Width, Height from MeasBitmapDB where ID = 2 and Type = 0");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(AsInt(rows.front().At(0)), 160);
    EXPECT_EQ(AsInt(rows.front().At(1)), 120);
}

}  // namespace
}  // namespace vexlo
