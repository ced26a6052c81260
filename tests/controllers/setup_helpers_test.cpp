/*
 * Calls free helpers of the setup namespace and static helpers of CUserDB with literal input and
 * compares the results. The cases share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "controllers/setup/SetupPage.h"
#include "controllers/setup/UserDB.h"

namespace vexlo {
namespace {

TEST(SetupHelpers, ANumberFieldHoldsOnlyTheNumberItShows) {
    // Plain decimal notation is a number; anything else is none, never the
    // number it starts with.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.5", 12.5},       {"-3", -3.0},         {".5", 0.5},          {"  7 ", 7.0},
        {"+4.", 4.0},         {"", 0.0},            {"99999", 99999.0},   {"12.5g", std::nullopt},
        {"  7 kcal", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}, {"0x1A", std::nullopt},
        {"2e3", std::nullopt}, {"1e308", std::nullopt}, {"1e+308", std::nullopt}, {"12.5.3", std::nullopt},
        {".", std::nullopt},  {"-", std::nullopt},  {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    // The streamed text names the failing row, since every row fails at the same source line.
    for (const auto& [text, value] : cases) EXPECT_EQ(setup::FieldNumber(text), value) << text;
    EXPECT_EQ(setup::TwoDecimals(36.5), "36.50");
    EXPECT_EQ(setup::WholeNumber("42"), 42);
    // A space between digits is refused, and empty text is no whole number, although FieldNumber
    // above reads empty text as 0.
    EXPECT_FALSE(setup::WholeNumber("4 2"));
    EXPECT_FALSE(setup::WholeNumber(""));
}

TEST(SetupHelpers, TooLargeMessageNamesTheLimit) {
    EXPECT_EQ(setup::TooLargeMessage("User Name", 20), "User Name Too Large - [Max 20 chrs]");
}

TEST(SetupHelpers, UserNamesAndNumbers) {
    EXPECT_TRUE(CUserDB::SameName("ÄLVA", "älva"));
    EXPECT_FALSE(CUserDB::SameName("Ann", "Anne"));
    // A wanted number that is in range and not in the list comes back unchanged.
    EXPECT_EQ(CUserDB::ChooseUserNumber(4, {1, 2}), 4);
    // Past the largest user number the lowest free even number is taken.
    EXPECT_EQ(CUserDB::ChooseUserNumber(256, {1, 2, 4, 254}), 6);
    // With 1 to 254 all taken, 0 says that no number is left.
    std::vector<int> all;
    for (int n = 1; n <= 254; ++n) all.push_back(n);
    EXPECT_EQ(CUserDB::ChooseUserNumber(256, all), 0);
}

}  // namespace
}  // namespace vexlo
