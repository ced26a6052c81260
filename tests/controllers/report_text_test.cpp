// The texts every report writes: 12-hour times and English dates.
#include <gtest/gtest.h>

#include <clocale>

#include "controllers/reports/ReportText.h"

namespace vexlo::reports {
namespace {

// The hour is padded with a blank, not a zero, so 13:05 is " 1:05 PM". Hour 0 is written as 12 AM
// and hour 12 as 12 PM.
TEST(ReportText, TimesOnATwelveHourClockWithThePaddedHour) {
    const struct {
        TimeOfDay time;
        const char* text;
    } cases[] = {
        {{0, 5, 0}, "12:05 AM"}, {{0, 0, 0}, "12:00 AM"}, {{12, 0, 0}, "12:00 PM"}, {{12, 30, 0}, "12:30 PM"},
        {{13, 0, 0}, " 1:00 PM"}, {{13, 5, 0}, " 1:05 PM"}, {{11, 59, 0}, "11:59 AM"}, {{23, 30, 0}, "11:30 PM"},
        {{7, 30, 0}, " 7:30 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportTime(c.time), c.text) << c.time.hour << ':' << c.time.minute;
}

// The long form pads the day to two digits ("March 05"), the short one does not ("5 Mar"). The
// 1969 date lies before the Unix epoch, where day counts are negative.
TEST(ReportText, DatesInEnglishWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // ignored where the locale is missing
    const struct {
        Date date;
        const char* text;
        const char* shortText;
    } cases[] = {
        {{2007, 3, 5}, "Monday, March 05, 2007", "5 Mar 2007"},
        {{2026, 12, 16}, "Wednesday, December 16, 2026", "16 Dec 2026"},
        {{2024, 2, 29}, "Thursday, February 29, 2024", "29 Feb 2024"},
        {{1969, 12, 31}, "Wednesday, December 31, 1969", "31 Dec 1969"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportDate(c.date), c.text);
        EXPECT_EQ(ShortReportDate(c.date), c.shortText);
    }
    // The locale belongs to the whole process, so it is set back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace vexlo::reports
