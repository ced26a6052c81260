#include "platform/Autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/AppId.h"

namespace vexlo::platform {
namespace {

namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexlo-autostart-XXXXXX";
        config_ = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::permissions(config_, fs::perms::owner_all);
        fs::remove_all(config_);
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path config_;
    std::optional<std::string> old_;
};

TEST_F(AutostartTest, StartAtLoginWritesAndRemovesTheEntryThatStartsHidden) {
    const fs::path entry = config_ / "autostart" / "org.vexlo.Vexlo.desktop";
    EXPECT_EQ(AutostartFile(), entry);
    EXPECT_FALSE(StartsAtLogin());

    std::string error;
    ASSERT_TRUE(SetStartAtLogin(true, error)) << error;
    EXPECT_TRUE(StartsAtLogin());
    const std::string text = Read(entry);
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Vexlo\n", "\nExec=vexlo -ShellMin\n",
                             "\nIcon=org.vexlo.Vexlo\n", "\nX-GNOME-Autostart-enabled=true\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.rfind("[Desktop Entry]", 0), 0u);
    // Written beside and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);

    ASSERT_TRUE(SetStartAtLogin(false, error)) << error;
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(StartsAtLogin());
    // Removing what is not there is no failure.
    EXPECT_TRUE(SetStartAtLogin(false, error)) << error;
}

TEST_F(AutostartTest, AnEntrySwitchedOffElsewhereReadsAsOff) {
    fs::create_directories(AutostartFile().parent_path());
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(off);
        std::ofstream(AutostartFile()) << "[Desktop Entry]\nType=Application\nExec=vexlo -ShellMin\n" << off << "\n";
        EXPECT_FALSE(StartsAtLogin());
    }
}

TEST_F(AutostartTest, AFolderThatCannotBeWrittenIsSaidAndChangesNothing) {
    if (::geteuid() == 0) {
        // Root writes anywhere: a plain file where the folder should be.
        std::ofstream(config_ / "autostart") << "not a folder";
    } else {
        fs::create_directories(config_ / "autostart");
        fs::permissions(config_ / "autostart", fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::string error;
    EXPECT_FALSE(SetStartAtLogin(true, error));
    EXPECT_NE(error.find(config_.string()), std::string::npos) << error;
    EXPECT_FALSE(StartsAtLogin());
    if (::geteuid() != 0) fs::permissions(config_ / "autostart", fs::perms::owner_all);
}

}  // namespace
}  // namespace vexlo::platform
