// Leaving backup mode at start-up: the photo folders go back whatever point
// the last run reached, no photo folder is lost, and a move that cannot be
// made is reported and leaves everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TestWorkspace.h"
#include "data/NormalModeRestore.h"
#include "platform/Registry.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::TestWorkspace;

constexpr const char* kArchive = "ZeltBKJohn_3_25_12_2006";
const std::string kArchiveDb = std::string("res/") + kArchive + ".mdb";

struct Case {
    const char* what;
    std::optional<std::uint32_t> backupMode;  // IsBkMode; nullopt: never written
    const char* archive;                      // UserInfo
    std::vector<std::string> before;          // files in the working folder
    std::vector<std::string> after;           // files there afterwards: exactly these
    bool normalAfter;                         // IsBkMode 0 and UserInfo empty afterwards
    bool reported;                            // "Failed to restore normal mode"
};

// a.jpg is an archive's photo, w.jpg a working photo, x.jpg anything else.
const Case kCases[] = {
    {"backup mode", 1, kArchive, {"images/a.jpg", "tmpBkImages/w.jpg", kArchiveDb},
     {std::string(kArchive) + "/a.jpg", "images/w.jpg", kArchiveDb}, true, false},
    {"restore stopped between its moves", 1, kArchive, {std::string(kArchive) + "/a.jpg", "tmpBkImages/w.jpg"},
     {std::string(kArchive) + "/a.jpg", "images/w.jpg"}, true, false},
    {"restore stopped before writing the settings", 1, kArchive, {std::string(kArchive) + "/a.jpg", "images/w.jpg"},
     {std::string(kArchive) + "/a.jpg", "images/w.jpg"}, true, false},
    {"archive without photos", 1, kArchive, {"tmpBkImages/w.jpg"}, {"images/w.jpg"}, true, false},
    {"archive's folder in the way", 1, kArchive,
     {"images/a.jpg", "tmpBkImages/w.jpg", std::string(kArchive) + "/x.jpg", kArchiveDb},
     {"images/a.jpg", "tmpBkImages/w.jpg", std::string(kArchive) + "/x.jpg", kArchiveDb}, false, true},
    // The name must be that of an archive that exists.
    {"archive without its database", 1, kArchive, {"images/a.jpg", "tmpBkImages/w.jpg"},
     {"images/a.jpg", "tmpBkImages/w.jpg"}, false, true},
    {"plain folder name", 1, "Photos", {"images/a.jpg", "tmpBkImages/w.jpg", "res/Photos.mdb"},
     {"images/a.jpg", "tmpBkImages/w.jpg", "res/Photos.mdb"}, false, true},
    {"name of another form", 1, "ZeltBKJohn_3_25_12", {"images/a.jpg", "tmpBkImages/w.jpg", "res/ZeltBKJohn_3_25_12.mdb"},
     {"images/a.jpg", "tmpBkImages/w.jpg", "res/ZeltBKJohn_3_25_12.mdb"}, false, true},
    {"archive name outside the folder", 1, "../elsewhere", {"images/a.jpg", "tmpBkImages/w.jpg"},
     {"images/a.jpg", "tmpBkImages/w.jpg"}, false, true},
    {"archive name missing", 1, "", {"images/a.jpg", "tmpBkImages/w.jpg"}, {"images/a.jpg", "tmpBkImages/w.jpg"},
     false, true},
    {"normal mode", 0, "", {"images/w.jpg"}, {"images/w.jpg"}, true, false},
    {"never in backup mode", std::nullopt, "", {"images/w.jpg"}, {"images/w.jpg"}, false, false},
    {"switch stopped after setting the photos aside", 0, "", {"tmpBkImages/w.jpg", std::string(kArchive) + "/a.jpg"},
     {"images/w.jpg", std::string(kArchive) + "/a.jpg"}, true, false},
    {"set-aside folder beside the photos in normal mode", 0, "", {"images/w.jpg", "tmpBkImages/x.jpg"},
     {"images/w.jpg", "tmpBkImages/x.jpg"}, true, false},
};

std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(NormalModeRestore, BringsThePhotoFoldersBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestWorkspace ws;
        // The working folder as the last run left it, inside a folder of its own
        // so that nothing can escape unseen.
        const fs::path folder = ws.Root() / "case" / "work";
        fs::create_directories(folder);
        for (const auto& file : c.before) {
            fs::create_directories((folder / file).parent_path());
            std::ofstream(folder / file) << file;
        }
        auto& registry = platform::Registry::Current();
        registry.CreateKey(platform::kZeltInfoKey);
        if (c.backupMode) registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", *c.backupMode);
        registry.WriteString(platform::kZeltInfoKey, "UserInfo", c.archive);
        std::vector<std::string> reports;
        SetStartupErrorReporter([&](const std::string& message) { reports.push_back(message); });

        RestoreNormalModeAtStartup(folder);
        SetStartupErrorReporter([](const std::string&) {});

        std::vector<std::string> expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesBelow(ws.Root() / "case"), [&] {
            std::vector<std::string> inCase;
            for (const auto& f : expected) inCase.push_back("work/" + f);
            return inCase;
        }());
        EXPECT_EQ(reports, c.reported ? std::vector<std::string>{"Failed to restore normal mode"}
                                      : std::vector<std::string>{});
        const auto mode = registry.ReadDword(platform::kZeltInfoKey, "IsBkMode");
        const auto archive = registry.ReadString(platform::kZeltInfoKey, "UserInfo");
        if (c.normalAfter) {
            EXPECT_EQ(mode, 0u);
            EXPECT_EQ(archive, "");
        } else {
            EXPECT_EQ(mode, c.backupMode);
            EXPECT_EQ(archive, c.archive);
        }
    }
}

TEST(NormalModeRestore, AFailedRestoreIsCompletedOnceTheWayIsClear) {
    TestWorkspace ws;
    const fs::path folder = ws.Root() / "work";
    std::ofstream(folder / "images" / "a.jpg") << "archive";
    fs::create_directories(folder / "tmpBkImages");
    std::ofstream(folder / "tmpBkImages" / "w.jpg") << "working";
    fs::create_directories(folder / kArchive);
    std::ofstream(folder / kArchive / "x.jpg") << "in the way";
    fs::create_directories(folder / "res");
    std::ofstream(folder / kArchiveDb) << "archive";
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kZeltInfoKey);
    registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", 1);
    registry.WriteString(platform::kZeltInfoKey, "UserInfo", kArchive);
    int reports = 0;
    SetStartupErrorReporter([&](const std::string&) { ++reports; });

    RestoreNormalModeAtStartup(folder);
    EXPECT_EQ(reports, 1);
    // The person clears the way: an empty folder of that name is still in
    // the way (a move never replaces a folder), so the folder goes.
    fs::remove_all(folder / kArchive);
    RestoreNormalModeAtStartup(folder);
    SetStartupErrorReporter([](const std::string&) {});

    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(fs::exists(folder / kArchive / "a.jpg"));
    EXPECT_TRUE(fs::exists(folder / "images" / "w.jpg"));
    EXPECT_FALSE(fs::exists(folder / "tmpBkImages"));
    EXPECT_EQ(registry.ReadDword(platform::kZeltInfoKey, "IsBkMode"), 0u);
}

}  // namespace
}  // namespace vexlo
