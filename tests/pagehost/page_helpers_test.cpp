/*
 * Compares small helpers for times, default text, identifiers and option lists with fixed values,
 * then exercises those that touch the registry, the database and folders. The latter tests declare
 * a TestWorkspace before anything else, and their steps build on one another: a setting is tried
 * before its key exists, then again once the key has been created.
 */
#include "pagehost/PageHelpers.h"
#include "pagehost/PageDocument.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data/TestWorkspace.h"

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

TEST(TimeHelpers, MinutesAndTwelveHourClock) {
    // An end before the start gives -1 and does not wrap past midnight, which would have made 40
    // minutes.
    EXPECT_EQ(MinutesBetween({23, 30, 0}, {0, 10, 0}), -1);
    EXPECT_EQ(MinutesBetween({10, 15, 0}, {11, 5, 0}), 50);
    EXPECT_EQ(MinutesBetween({7, 0, 59}, {7, 0, 0}), 0);  // seconds do not count

    struct Case {
        int hour, minute;
        bool pm;
        TimeOfDay time;
    } cases[] = {{12, 30, false, {0, 30, 0}}, {12, 30, true, {12, 30, 0}}, {1, 5, true, {13, 5, 0}},
                 {11, 59, false, {11, 59, 0}}};
    // Each case is converted both ways. Hour 12 is the special one: 12:30 am is 0:30, while 12:30
    // pm stays 12:30.
    for (const auto& c : cases) {
        EXPECT_EQ(To24Hour(c.hour, c.minute, c.pm), c.time) << c.hour << (c.pm ? "pm" : "am");
        EXPECT_EQ(To12Hour(c.time), (Clock12{c.hour, c.minute, c.pm})) << c.hour;
    }
}

TEST(DefaultGoal, FourIndentedLinesWithAGapAfterTheSecond) {
    const std::string goal = DefaultUserGoal();
    EXPECT_EQ(goal.size(), 122u);
    std::vector<std::string> lines;
    // At the last line end is npos, and substr clips the huge length to what remains. A newline at
    // the end of the text would add one more, empty, line.
    for (size_t start = 0;;) {
        const size_t end = goal.find('\n', start);
        lines.push_back(goal.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[2].empty());
    // Pairs of line index and leading blanks. Index 2 is left out because that line is empty and
    // back() must not be called on it.
    const std::pair<int, int> indents[] = {{0, 7}, {1, 18}, {3, 18}, {4, 7}};
    for (const auto& [line, blanks] : indents) {
        EXPECT_EQ(lines[line].find_first_not_of(' '), static_cast<size_t>(blanks)) << lines[line];
        EXPECT_NE(lines[line].back(), ' ');
    }
}

TEST(IdentifierRules, EachUserHasItsOwnRange) {
    for (int user = 1; user <= 5; ++user) {
        // The largest arguments give ((255 * 2) + 1) * 2 + 1 = 1023, one below the next user's
        // first identifier, so ranges touch without overlapping.
        EXPECT_EQ(MealExtId(user, 0, 0, 0), user * 1024);
        EXPECT_EQ(MealExtId(user, 255, 1, 1), user * 1024 + 1023);
        EXPECT_EQ(MealPortionId(user, 0, 0), user * 512);
        EXPECT_EQ(MealPortionId(user, 255, 1), user * 512 + 511);
    }
    EXPECT_EQ(MealExtId(2, 3, 1, 0), ((2 * 256 + 3) * 2 + 1) * 2);
}

TEST(OptionTexts, ListsThePagesShare) {
    EXPECT_EQ(UserOptionText("ABCDEFGHIJKLMNOPQRST", false), "ABCDEFGHIJKLMNOPQRST");  // 20
    // A name over 20 characters is cut to 15 plus two dots; passing true keeps it whole.
    EXPECT_EQ(UserOptionText("ABCDEFGHIJKLMNOPQRSTU", false), "ABCDEFGHIJKLMNO..");    // 21
    EXPECT_EQ(UserOptionText("ABCDEFGHIJKLMNOPQRSTU", true), "ABCDEFGHIJKLMNOPQRSTU");

    // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000 is.
    EXPECT_EQ(DayOfMonthOptions(1900, 2).size(), 28u);
    EXPECT_EQ(DayOfMonthOptions(2000, 2).size(), 29u);
    EXPECT_EQ(DayOfMonthOptions(2004, 2).size(), 29u);
    const auto days = DayOfMonthOptions(2026, 4);
    ASSERT_EQ(days.size(), 30u);
    // The label is padded to two digits but the value is not.
    EXPECT_EQ(days[0], (OptionItem{"01", "1"}));
    EXPECT_EQ(days[8], (OptionItem{"09", "9"}));
    EXPECT_EQ(days[9], (OptionItem{"10", "10"}));

    EXPECT_EQ(StatusOptions(0), (std::vector<OptionItem>{{"UnPlanned", "0"}, {"Planned", "1"}}));
    EXPECT_EQ(StatusOptions(1), (std::vector<OptionItem>{{"Not Performed", "0"}, {"Performed", "1"}}));

    EXPECT_EQ(TextAreaRows(""), 1);
    // 130 characters fill two rows of 65 and one more opens a third; a newline also starts a row.
    EXPECT_EQ(TextAreaRows(std::string(130, 'x')), 2);
    EXPECT_EQ(TextAreaRows(std::string(131, 'x')), 3);
    EXPECT_EQ(TextAreaRows("short\nlines"), 2);
}

TEST(SettingsHelpers, UnitsAndPrintSettingsNeedTheirKeys) {
    TestWorkspace ws;
    auto& reg = platform::Registry::Current();

    EXPECT_FALSE(WriteUserUnit(3, 0, 1));  // key not created yet
    // 7 is a marker no write here uses, so finding it again shows that the read left the variable
    // alone.
    std::uint32_t unit1 = 7, unit2 = 7;
    ReadUserUnits(3, unit1, unit2);
    EXPECT_EQ(unit1, 7u);
    ASSERT_TRUE(CreateUserKey(3));
    EXPECT_TRUE(WriteUserUnit(3, 1, 1));
    ReadUserUnits(3, unit1, unit2);
    EXPECT_EQ(unit1, 7u);  // still missing: unchanged
    EXPECT_EQ(unit2, 1u);

    // With the keys missing, both calls must leave the registry as it was; the same pair is
    // repeated below once the keys exist.
    WritePrintSettings();
    SetPrintBackground(true);
    EXPECT_FALSE(reg.KeyExists(platform::kPageSetupKey));  // opened, never created
    ASSERT_TRUE(reg.CreateKey(platform::kPageSetupKey));
    ASSERT_TRUE(reg.CreateKey(platform::kIeMainKey));
    WritePrintSettings();
    SetPrintBackground(false);
    EXPECT_EQ(reg.ReadString(platform::kPageSetupKey, "margin_left"), "0.25");
    EXPECT_EQ(reg.ReadString(platform::kPageSetupKey, "header"), "");
    EXPECT_EQ(reg.ReadString(platform::kIeMainKey, "Print_Background"), "no");
}

TEST(RowAndFileHelpers, DeleteOneUsersRowsAndCopyMatchingFiles) {
    TestWorkspace ws;
    TestController c("SleepDB", " ");
    // User 2 gets two rows sharing ID 4, so deletion has to go by UserID and take both, leaving 2
    // of 4.
    for (int user : {1, 2, 2, 3})
        ASSERT_TRUE(c.Execute("INSERT INTO SleepDB (ID, UserID) VALUES (?, ?)", {std::int64_t{user * 2}, std::int64_t{user}}));
    EXPECT_TRUE(DeleteUserRows(c, "SleepDB", 2));
    EXPECT_EQ(c.Session().Count("select count(*) from SleepDB"), 2);
    EXPECT_EQ(c.Session().Count("select count(*) from SleepDB where UserID = 2"), 0);

    const auto from = ws.Root() / "photos", to = ws.Root() / "copy" / "inner";
    std::filesystem::create_directories(from);
    for (const char* name : {"2_1.jpg", "4_2.JPG", "notes.txt"}) std::ofstream(from / name) << name;
    std::filesystem::create_directories(to);
    std::ofstream(to / "2_1.jpg") << "old";
    // The pattern also has to match the upper-case extension of 4_2.JPG, and the existing 2_1.jpg
    // must be replaced.
    EXPECT_TRUE(CopyFolderFiles(from, to, "*.jpg"));
    EXPECT_TRUE(std::filesystem::exists(to / "4_2.JPG"));
    EXPECT_FALSE(std::filesystem::exists(to / "notes.txt"));
    std::ifstream in(to / "2_1.jpg");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "2_1.jpg");  // overwritten
}

}  // namespace
}  // namespace vexlo
