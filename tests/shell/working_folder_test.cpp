#include "shell/WorkingFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vexlo::shell {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WorkingFolder, FirstRunCopiesTheDeliveryAndLaterRunsKeepTheUsersFiles) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vexlo-wf-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path delivery = root / "delivery", work = root / "home" / "work";
    fs::create_directories(delivery / "res");
    fs::create_directories(delivery / "images");
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the folder is copied.
    std::ofstream(delivery / "res" / "KorvaneDB.mdb") << "delivered";
    std::ofstream(delivery / "images" / "not.jpg") << "picture";

    auto first = PrepareWorkingFolder(work, delivery);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.copied.size(), 2u);
    EXPECT_EQ(Read(work / "res" / "KorvaneDB.mdb"), "delivered");

    // The user's database and a deleted placeholder: only the placeholder comes back.
    std::ofstream(work / "res" / "KorvaneDB.mdb") << "the user's data";
    fs::remove(work / "images" / "not.jpg");
    auto second = PrepareWorkingFolder(work, delivery);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.copied, std::vector<fs::path>{fs::path("images/not.jpg")});
    EXPECT_EQ(Read(work / "res" / "KorvaneDB.mdb"), "the user's data");
    EXPECT_FALSE(fs::exists(work / "res" / "KorvaneDB.mdb.part"));

    auto missing = PrepareWorkingFolder(work, root / "nowhere");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("nowhere"), std::string::npos);
    fs::remove_all(root);
}

// A photo replaced when the program was killed: the photo is whole, the
// half-written new one under its temporary name is removed at the next start.
TEST(WorkingFolder, StartRemovesTheTemporariesOfCutShortReplacements) {
    char pattern[] = "/tmp/vexlo-wf-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path delivery = root / "delivery", work = root / "work";
    fs::create_directories(delivery / "images");
    fs::create_directories(work / "images");
    fs::create_directories(work / "res");
    std::ofstream(work / "images" / "20.jpg") << "the stored photo";
    const std::vector<fs::path> leftovers = {work / "images" / ".vexlo-part.20.jpg.41.0.1f",
                                             work / ".vexlo-part.bmTemp.41.1.2", work / "res" / ".vexlo-part.x.41.2.3"};
    for (const auto& leftover : leftovers) std::ofstream(leftover) << "half";

    auto prepared = PrepareWorkingFolder(work, delivery);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    for (const auto& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_EQ(Read(work / "images" / "20.jpg"), "the stored photo");
    fs::remove_all(root);
}

// An installation keeps binaries out of the delivery folder and links to
// them from there: the working folder gets the file itself, in the place of
// the link, executable as the binary is.
TEST(WorkingFolder, LinkedDeliveredFilesAreCopiedAsTheFilesTheyLinkTo) {
    char pattern[] = "/tmp/vexlo-wf-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path delivery = root / "share" / "vexlo", work = root / "work";
    const fs::path binaries = root / "lib" / "vexlo" / "res";
    fs::create_directories(delivery / "res");
    fs::create_directories(binaries);
    std::ofstream(binaries / "HotSync") << "manager";
    fs::permissions(binaries / "HotSync", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_symlink("../../../lib/vexlo/res/HotSync", delivery / "res" / "HotSync");

    auto prepared = PrepareWorkingFolder(work, delivery);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    EXPECT_EQ(prepared.copied, std::vector<fs::path>{fs::path("res/HotSync")});
    EXPECT_FALSE(fs::is_symlink(work / "res" / "HotSync"));
    EXPECT_EQ(Read(work / "res" / "HotSync"), "manager");
    EXPECT_NE(fs::status(work / "res" / "HotSync").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(root / "lib" / "vexlo" / "res" / "HotSync.part"));
    fs::remove_all(root);
}

TEST(WorkingFolder, DeliveredFilesAreFoundFromTheProgramsPlace) {
    char pattern[] = "/tmp/vexlo-wf-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "vexlo");
    fs::create_directories(root / "bare" / "bin");

    // An installed program: its own prefix, never the build's folder.
    EXPECT_EQ(DeliveryFolderFor(root / "prefix" / "bin" / "vexlo"), root / "prefix" / "share" / "vexlo");
    // "bare" has no share folder on disk, so the path is expected even where nothing exists yet.
    EXPECT_EQ(DeliveryFolderFor(root / "bare" / "bin" / "vexlo"), root / "bare" / "share" / "vexlo");
    // A program of the build tree (this test is one): the build's folder.
    EXPECT_EQ(DeliveryFolderFor(fs::read_symlink("/proc/self/exe")), fs::path(VEXLO_DELIVERY_DIR));
    fs::remove_all(root);
}

}  // namespace
}  // namespace vexlo::shell
