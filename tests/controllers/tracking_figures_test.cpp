// The arithmetic of the body-tracking sheets: unit conversion and the texts
// the sheets show, numbers typed into them, dates and hours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controllers/tracking/MeasurementDB.h"
#include "controllers/tracking/TrackingPage.h"

namespace vexlo {
namespace {

TEST(TrackingFigures, StoredValuesShownInTheUsersUnits) {
    // 100 kg typed is stored as 220.462 lb and shown again as 100.00 kg.
    const double stored = tracking::AsStoredFloat(CMeasurementDB::StoredWeight(100, true));
    EXPECT_NEAR(stored, 220.462, 1e-4);
    EXPECT_EQ(CMeasurementDB::WeightText(stored, true), "100.00");
    EXPECT_EQ(CMeasurementDB::WeightText(stored, false), "220.46");
    // 10 in shows 25.40 cm; 25.40 cm typed back is within a hair of 10 in.
    EXPECT_EQ(CMeasurementDB::LengthText(10, true), "25.40");
    EXPECT_EQ(CMeasurementDB::LengthText(CMeasurementDB::StoredLength(25.40, true), false), "10.00");
    EXPECT_EQ(CMeasurementDB::LengthText(10, false), "10.00");
    // Values a page cannot show come out as 0, never "nan" or "inf".
    EXPECT_EQ(tracking::TwoDecimals(std::numeric_limits<double>::quiet_NaN()), "0.00");
    EXPECT_EQ(tracking::TwoDecimals(std::numeric_limits<double>::infinity()), "0.00");
    // Rounded to two decimals this is zero, and the minus sign must not survive.
    EXPECT_EQ(tracking::TwoDecimals(-0.001), "0.00");
}

// The whole text has to be a number, apart from blanks around it. Where the setup pages'
// LeadingNumber takes 1 from "1,5", ParseDecimal gives no value, so a typing error is not stored
// as a different number.
TEST(TrackingFigures, NumbersTypedIntoFields) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"120.5", 120.5}, {" 7 ", 7.0}, {"-3", -3.0}, {".5", 0.5}, {"+4.", 4.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1e3", std::nullopt},
        {"0x1A", std::nullopt}, {"1.2.3", std::nullopt}, {"nan", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(tracking::ParseDecimal(text), value) << text;
    EXPECT_EQ(tracking::ParseWhole("2024"), 2024);
    EXPECT_FALSE(tracking::ParseWhole("20 24"));
    // Too large for a 32-bit int: no value, rather than one that has wrapped round.
    EXPECT_FALSE(tracking::ParseWhole("99999999999"));
    // An empty note is stored as a single blank.
    EXPECT_EQ(tracking::StoredNote(""), " ");
    EXPECT_EQ(tracking::StoredNote("x"), "x");
}

// The next measurement is due eight days later, across the ends of months and years: 28 December
// leads to 5 January. 25 February 2024 leads to 4 March because of the leap day.
TEST(TrackingFigures, DatesAndHours) {
    EXPECT_EQ(tracking::NextMeasurementDate({2024, 3, 1}), (Date{2024, 3, 9}));
    EXPECT_EQ(tracking::NextMeasurementDate({2023, 12, 28}), (Date{2024, 1, 5}));
    EXPECT_EQ(tracking::NextMeasurementDate({2024, 2, 25}), (Date{2024, 3, 4}));
    // 12-hour values to the stored hour: 12 AM is 0, 12 PM stays 12.
    const std::tuple<int, bool, int> hours[] = {{12, false, 0}, {1, false, 1}, {11, false, 11},
                                                {12, true, 12}, {1, true, 13},  {11, true, 23}};
    for (const auto& [h, pm, stored] : hours) EXPECT_EQ(tracking::StoredHour(h, pm), stored) << h << pm;
    EXPECT_EQ(tracking::StoredTime({0, 30, 0}), "00:30:00");
    EXPECT_EQ(tracking::ParseStoredTime("13:05:00"), (TimeOfDay{13, 5, 0}));
    // The seconds may be left out, but the hour must be below 24.
    EXPECT_EQ(tracking::ParseStoredTime("13:05"), (TimeOfDay{13, 5, 0}));
    EXPECT_FALSE(tracking::ParseStoredTime("24:00:00"));
    EXPECT_FALSE(tracking::ParseStoredTime("noon"));
}

// An empty text means the name is accepted. What follows the last dot decides, in upper or lower
// case, so "a.b.jfif" passes. A name without a dot gets a different message from one with an
// unknown or empty ending.
TEST(TrackingFigures, PhotoNamesAndTitles) {
    const std::pair<const char*, const char*> names[] = {
        {"photo", "Unsupported image"},          {"photo.gif", "Unsupported image format"},
        {"scan.pcx", "Unsupported image format"}, {"IMG_0001.JPG", ""},
        {"a.b.jfif", ""},                         {"phone.HEIC", ""},
        {"phone.heif", ""},                       {"web.webp", ""},
        {"x.Tif", ""},                            {"trailing.", "Unsupported image format"},
    };
    for (const auto& [name, problem] : names) EXPECT_EQ(CMeasurementDB::PictureNameProblem(name), problem) << name;
    EXPECT_STREQ(CMeasurementDB::GenderTitle(0), "Mr.");
    EXPECT_STREQ(CMeasurementDB::GenderTitle(1), "Ms");
    EXPECT_STREQ(CMeasurementDB::GenderTitle(2), "Mrs");
    // An unknown code falls to the same title as code 2.
    EXPECT_STREQ(CMeasurementDB::GenderTitle(7), "Mrs");
}

}  // namespace
}  // namespace vexlo
