#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace vexlo::platform {
namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/vexlo-atomic-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

int Temporaries(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(kTemporaryPrefix)) ++n;
    return n;
}

TEST(AtomicFile, TheOldFileStaysUntilTheNewOneIsCommitted) {
    Folder folder;
    const fs::path photo = folder / "20.jpg";
    Put(photo, "old photo");
    chmod(photo.c_str(), 0640);

    AtomicFile file(photo);
    ASSERT_TRUE(file.ok()) << file.Error();
    ASSERT_TRUE(file.Write(std::string_view("new ")));
    ASSERT_TRUE(file.Write(std::string_view("photo")));
    EXPECT_EQ(Read(photo), "old photo");
    EXPECT_EQ(file.TemporaryPath().parent_path(), folder.Path());
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(Read(photo), "old photo");
    EXPECT_EQ(Temporaries(folder.Path()), 1);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(photo), "new photo");
    EXPECT_EQ(Temporaries(folder.Path()), 0);
    struct stat st {};
    ASSERT_EQ(stat(photo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its mode";

    ASSERT_TRUE(CopyFileAtomically(photo, folder / "tmpBkImg.jpg"));
    EXPECT_EQ(Read(folder / "tmpBkImg.jpg"), "new photo");
    std::string error;
    EXPECT_FALSE(CopyFileAtomically(folder / "missing.jpg", folder / "tmpBkImg.jpg", &error));
    EXPECT_NE(error.find("missing.jpg"), std::string::npos) << error;
    EXPECT_EQ(Read(folder / "tmpBkImg.jpg"), "new photo");
}

// However the replacement ends without its commit, the old file is whole
// and no temporary is left.
TEST(AtomicFile, AnUnfinishedReplacementLeavesTheOldFileAndNoTemporary) {
    Folder folder;
    const fs::path photo = folder / "40.jpg";
    const struct {
        const char* how;
        void (*end)(const fs::path&);
    } cases[] = {
        {"abandoned", [](const fs::path& target) {
             AtomicFile file(target);
             file.Write(std::string_view("half"));
             file.Abandon();
         }},
        {"dropped before its commit", [](const fs::path& target) {
             AtomicFile file(target);
             file.Write(std::string_view("half"));
             file.Finish();
         }},
        {"refused by a full disk", [](const fs::path& target) {
             // The file size limit refuses a write as a full disk would.
             signal(SIGXFSZ, SIG_IGN);
             rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             rlimit small = old;
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
             std::string error;
             const bool written = WriteFileAtomically(target, std::string(100000, 'x'), &error);
             setrlimit(RLIMIT_FSIZE, &old);
             EXPECT_FALSE(written);
             EXPECT_NE(error.find("40.jpg"), std::string::npos) << error;
         }},
    };
    for (const auto& c : cases) {
        Put(photo, "old photo");
        c.end(photo);
        EXPECT_EQ(Read(photo), "old photo") << c.how;
        EXPECT_EQ(Temporaries(folder.Path()), 0) << c.how;
    }
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder / "no-such-folder" / "20.jpg", std::string_view("x"), &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

// A writer killed at any moment leaves the file as it was before or as it
// was meant to be, whole; the temporary it leaves is removed at the next start.
TEST(AtomicFile, AWriterKilledInTheMiddleLeavesAWholeFile) {
    Folder folder;
    const fs::path photo = folder / "60.jpg";
    const std::string first(3 << 20, 'a'), second(2 << 20, 'b');
    Put(photo, first);
    for (int kill = 0; kill < 12; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n) WriteFileAtomically(photo, n % 2 ? first : second);
        }
        // Kill it while a new file is being written (or after a while).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const auto after = std::chrono::steady_clock::now() + std::chrono::microseconds(500 * (kill + 1));
        while (std::chrono::steady_clock::now() < until &&
               (std::chrono::steady_clock::now() < after || Temporaries(folder.Path()) == 0)) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = Read(photo);
        EXPECT_TRUE(now == first || now == second) << "kill " << kill << ": " << now.size() << " bytes";
        RemoveLeftoverTemporaries(folder.Path());
        EXPECT_EQ(Temporaries(folder.Path()), 0);
    }
}

TEST(AtomicFile, OnlyLeftoverTemporariesAreRemoved) {
    Folder folder;
    const std::string leftover = std::string(kTemporaryPrefix) + "20.jpg.1.2.3";
    Put(folder / leftover, "half");
    Put(folder / "20.jpg", "photo");
    Put(folder / ".hidden", "kept");
    fs::create_directory(folder / (std::string(kTemporaryPrefix) + "folder"));
    fs::create_symlink(folder / "20.jpg", folder / (std::string(kTemporaryPrefix) + "link"));
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.Path()), 1);
    EXPECT_FALSE(fs::exists(folder / leftover));
    EXPECT_EQ(Read(folder / "20.jpg"), "photo");
    EXPECT_TRUE(fs::exists(folder / ".hidden"));
    EXPECT_TRUE(fs::is_directory(folder / (std::string(kTemporaryPrefix) + "folder")));
    EXPECT_TRUE(fs::is_symlink(folder / (std::string(kTemporaryPrefix) + "link")));
    EXPECT_EQ(RemoveLeftoverTemporaries(folder / "missing"), 0);
}

}  // namespace
}  // namespace vexlo::platform
