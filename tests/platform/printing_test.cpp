// The page-setup keys as the print operation reads them.
#include "platform/Printing.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Registry.h"

namespace vexlo::platform {
namespace {

// Gives each test an empty directory of its own. The registry file does not exist until a test
// writes through a Registry, which is what makes a first start reproducible.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vexlo-print-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / "registry"; }
    std::filesystem::path dir_;
};

TEST_F(PrintingTest, AFirstStartCreatesTheKeysWithTheProgramsValues) {
    Registry reg(File());
    ASSERT_FALSE(reg.KeyExists(kPageSetupKey));
    ASSERT_TRUE(CreatePrintSettingKeys(reg));
    EXPECT_EQ(reg.ReadString(kPageSetupKey, "header"), "");
    EXPECT_EQ(reg.ReadString(kPageSetupKey, "footer"), "");
    EXPECT_EQ(reg.ReadString(kPageSetupKey, "margin_left"), "0.25");
    EXPECT_EQ(reg.ReadString(kPageSetupKey, "margin_top"), "0");
    EXPECT_EQ(reg.ReadString(kIeMainKey, "Print_Background"), "yes");

    // A second Registry on the same file shows that the created values reached the disk and not
    // just the memory of `reg`.
    const PageSetupValues read = ReadPageSetup(Registry(File()));
    // The values written on a first start and the member defaults of PageSetupValues are kept in
    // two places; this fails when one is changed without the other.
    EXPECT_EQ(read, PageSetupValues{});
    EXPECT_DOUBLE_EQ(read.marginLeft, 0.25);
    EXPECT_TRUE(read.printBackground);
}

TEST_F(PrintingTest, ExistingKeysAreKeptAndRead) {
    Registry reg(File());
    ASSERT_TRUE(reg.CreateKey(kPageSetupKey));
    ASSERT_TRUE(reg.WriteString(kPageSetupKey, "margin_left", "1.5"));
    ASSERT_TRUE(reg.WriteString(kPageSetupKey, "margin_top", "0.75"));
    ASSERT_TRUE(reg.WriteString(kPageSetupKey, "header", "&w"));
    ASSERT_TRUE(reg.CreateKey(kIeMainKey));
    ASSERT_TRUE(reg.WriteString(kIeMainKey, "Print_Background", "no"));
    // Both keys exist already, so nothing is filled in: margin_left stays 1.5 and the absent
    // footer stays absent.
    ASSERT_TRUE(CreatePrintSettingKeys(reg));
    EXPECT_EQ(reg.ReadString(kPageSetupKey, "margin_left"), "1.5");
    EXPECT_FALSE(reg.ReadString(kPageSetupKey, "footer"));

    const PageSetupValues read = ReadPageSetup(reg);
    EXPECT_DOUBLE_EQ(read.marginLeft, 1.5);
    EXPECT_DOUBLE_EQ(read.marginTop, 0.75);
    // margin_right was never stored, so this is the value used for a missing entry.
    EXPECT_DOUBLE_EQ(read.marginRight, 0.0);
    EXPECT_EQ(read.header, "&w");
    EXPECT_FALSE(read.printBackground);
}

TEST_F(PrintingTest, UnreadableMarginsKeepTheirDefault) {
    const struct {
        const char* stored;
        double inches;
    } cases[] = {
        {"0.5", 0.5}, {"0.5 ", 0.5}, {"2", 2.0}, {"abc", 0.25}, {"", 0.25},
        {"-1", 0.25}, {"11", 0.25}, {"0,5", 0.25}, {"nan", 0.25}, {"1e400", 0.25},
    };
    for (const auto& c : cases) {
        Registry reg(File());
        ASSERT_TRUE(CreatePrintSettingKeys(reg));
        ASSERT_TRUE(reg.WriteString(kPageSetupKey, "margin_left", c.stored));
        EXPECT_DOUBLE_EQ(ReadPageSetup(reg).marginLeft, c.inches) << '"' << c.stored << '"';
        // Removing the file lets the next row begin as a first start again, with no margin carried
        // over from this one.
        std::filesystem::remove(File());
    }
}

TEST_F(PrintingTest, PageSetupAndSettingsCarryTheValues) {
    PageSetupValues values;
    values.marginTop = 0.5;
    values.marginBottom = 0.125;
    values.marginLeft = 1.0;
    values.marginRight = 0.0;
    // Four different margins are used so that two swapped sides cannot go unnoticed. The caller
    // owns the returned object and must unref it; the same holds for MakePrintSettings.
    GtkPageSetup* setup = MakePageSetup(values);
    EXPECT_DOUBLE_EQ(gtk_page_setup_get_top_margin(setup, GTK_UNIT_INCH), 0.5);
    EXPECT_DOUBLE_EQ(gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_INCH), 0.125);
    EXPECT_DOUBLE_EQ(gtk_page_setup_get_left_margin(setup, GTK_UNIT_INCH), 1.0);
    EXPECT_DOUBLE_EQ(gtk_page_setup_get_right_margin(setup, GTK_UNIT_INCH), 0.0);
    g_object_unref(setup);

    GtkPrintSettings* toFile = MakePrintSettings(std::filesystem::path("/tmp/report one.pdf"));
    EXPECT_STREQ(gtk_print_settings_get_printer(toFile), "Print to File");
    EXPECT_STREQ(gtk_print_settings_get(toFile, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT), "pdf");
    // The output is stored as a URI, so the space in the file name has to appear as %20.
    EXPECT_STREQ(gtk_print_settings_get(toFile, GTK_PRINT_SETTINGS_OUTPUT_URI), "file:///tmp/report%20one.pdf");
    g_object_unref(toFile);

    // Without a file, neither printer nor output is preset, which leaves that choice open.
    GtkPrintSettings* asked = MakePrintSettings(std::nullopt);
    EXPECT_EQ(gtk_print_settings_get(asked, GTK_PRINT_SETTINGS_OUTPUT_URI), nullptr);
    EXPECT_EQ(gtk_print_settings_get_printer(asked), nullptr);
    g_object_unref(asked);
}

}  // namespace
}  // namespace vexlo::platform
