/*
 * Checks the file-backed Registry: values are stored under backslash-separated keys, written to
 * disk at once, and read back by other objects on the same file. A key must be created before
 * values can be written to it, and reads give an empty optional when the value is absent or has
 * another type. The later tests cover what must survive on disk: awkward strings, a process dying
 * in mid-write, and lines that cannot be parsed.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vexlo::platform {
namespace {

// Each test works on a registry file in a fresh directory, removed with everything in it
// afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexlo-reg-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / "registry"; }
    std::filesystem::path dir_;
};

TEST_F(RegistryTest, KeysAndNamesIgnoreLetterCase) {
    Registry reg(File());
    const std::string perUser = "Software\\Microsoft\\windows\\CurrentVersion\\ZeltInfo\\3";
    EXPECT_FALSE(reg.WriteDword(perUser, "munit1", 1));  // the key must exist to be written
    EXPECT_FALSE(reg.KeyExists(perUser));
    ASSERT_TRUE(reg.CreateKey(perUser));
    EXPECT_TRUE(reg.KeyExists(kZeltInfoKey));  // parents come with it
    EXPECT_TRUE(reg.WriteDword(perUser, "munit1", 1));
    // Different case and a trailing backslash still name the same key, so this 0 overwrites the 1
    // above instead of adding a second entry.
    EXPECT_TRUE(reg.WriteDword("SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\zeltinfo\\3\\", "MUnit1", 0));
    EXPECT_EQ(reg.ReadDword(perUser, "munit1"), 0u);
    EXPECT_FALSE(reg.ReadString(perUser, "munit1"));  // a DWORD is not a string

    // A fresh object on the same file sees the same values.
    Registry again(File());
    EXPECT_EQ(again.ReadDword("software\\microsoft\\WINDOWS\\currentversion\\ZELTINFO\\3", "MUNIT1"), 0u);
    EXPECT_TRUE(again.DeleteValue(perUser, "Munit1"));
    EXPECT_FALSE(again.ReadDword(perUser, "munit1"));
    // The value is already gone, and deleting nothing reports false.
    EXPECT_FALSE(again.DeleteValue(perUser, "munit1"));
}

TEST_F(RegistryTest, StringsRoundTripExactly) {
    Registry reg(File());
    ASSERT_TRUE(reg.CreateKey(kZeltInfoKey));
    // Quotes, backslashes and line breaks would end or split a line of the file if stored raw, and
    // the last two strings imitate its own syntax.
    const std::string values[] = {"", "ZeltBK", "a \"quoted\" \\ path\nwith lines\r\n", "[Not a key]", "=dword:1"};
    for (const auto& v : values) {
        ASSERT_TRUE(reg.WriteString(kZeltInfoKey, "UserInfo", v));
        // Reading through a new object forces the string through the file's escaping and back.
        EXPECT_EQ(Registry(File()).ReadString(kZeltInfoKey, "userinfo"), v);
    }
}

TEST_F(RegistryTest, ACrashDuringAWriteLeavesTheOldSettings) {
    Registry reg(File());
    ASSERT_TRUE(reg.CreateKey(kTipKey));
    ASSERT_TRUE(reg.WriteString(kTipKey, "ShowTip", "1"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The new contents are complete under the temporary name; die before they replace the file.
        Registry::SetBeforeReplaceHook([] { _exit(3); });
        Registry(File()).WriteString(kTipKey, "ShowTip", "0");
        // Reached only if the hook never ran; the status 3 checked below tells the two exits
        // apart. _exit also keeps the child from running the parent's test cleanup.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3);

    EXPECT_EQ(reg.ReadString(kTipKey, "ShowTip"), "1");
    // The next write still works and replaces the leftover.
    EXPECT_TRUE(reg.WriteString(kTipKey, "ShowTip", "0"));
    EXPECT_EQ(reg.ReadString(kTipKey, "ShowTip"), "0");
}

TEST_F(RegistryTest, DamagedLinesAreSkipped) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the Registry opens it. DWORDs are hexadecimal: 0000000a reads as 10.
    std::ofstream(File()) << "[Software\\Vexlo]\n\"Good\"=dword:0000000a\n\"Bad\"=dword:zz\n\"Open=\"x\ngarbage\n"
                             "\"Text\"=\"kept\"\n";
    Registry reg(File());
    EXPECT_EQ(reg.ReadDword("Software\\Vexlo", "Good"), 10u);
    EXPECT_FALSE(reg.ReadDword("Software\\Vexlo", "Bad"));
    // This line follows the damaged ones, so a bad line must not end the reading or lose the
    // current key.
    EXPECT_EQ(reg.ReadString("Software\\Vexlo", "Text"), "kept");
}

}  // namespace
}  // namespace vexlo::platform
