/*
 * Checks the small text and number helpers of the setup pages with plain values, without a page or
 * a database.
 */
#include <gtest/gtest.h>

#include "controllers/setup/SetupPage.h"
#include "controllers/setup/UserDB.h"

namespace vexlo {
namespace {

// Reading stops at the first character that does not fit, so "1,5" gives 1 and "2e3" gives 2;
// without a leading number the result is 0.
TEST(SetupHelpers, NumbersTypedIntoNutrientFields) {
    const std::pair<const char*, double> cases[] = {
        {"12.5g", 12.5}, {"-3", -3.0}, {".5", 0.5},  {"  7 kcal", 7.0}, {"abc", 0.0},
        {"", 0.0},       {"1,5", 1.0}, {"0x1A", 0.0}, {"2e3", 2.0},     {"+4.", 4.0},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(setup::LeadingNumber(text), value) << text;
    EXPECT_EQ(setup::TwoDecimals(36.5), "36.50");
    EXPECT_EQ(setup::WholeNumber("42"), 42);
    EXPECT_FALSE(setup::WholeNumber("4 2"));
    EXPECT_FALSE(setup::WholeNumber(""));
}

TEST(SetupHelpers, TooLargeMessageNamesTheLimit) {
    EXPECT_EQ(setup::TooLargeMessage("User Name", 20), "User Name Too Large - [Max 20 chrs]");
}

TEST(SetupHelpers, UserNamesAndNumbers) {
    // Case is ignored beyond ASCII too.
    EXPECT_TRUE(CUserDB::SameName("ÄLVA", "älva"));
    EXPECT_FALSE(CUserDB::SameName("Ann", "Anne"));
    EXPECT_EQ(CUserDB::ChooseUserNumber(4, {1, 2}), 4);
    // Past the largest user number the lowest free even number is taken.
    EXPECT_EQ(CUserDB::ChooseUserNumber(256, {1, 2, 4, 254}), 6);
    std::vector<int> all;
    for (int n = 1; n <= 254; ++n) all.push_back(n);
    // With 1 to 254 all taken there is nothing to give out, and 0 says so.
    EXPECT_EQ(CUserDB::ChooseUserNumber(256, all), 0);
}

}  // namespace
}  // namespace vexlo
