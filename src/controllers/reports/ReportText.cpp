/*
 * Formats times and dates as English text from fixed name tables, so the locale has no say in
 * them, and shows the message for a missing record. ReportDate relies on Weekday for the day's
 * name.
 */
#include "ReportText.h"

#include <array>
#include <cstdio>

#include "platform/MessageBox.h"

namespace vexlo::reports {
namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

// A month outside 1 to 12 gives an empty name and never an index outside the table.
const char* MonthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

}  // namespace

std::string ReportTime(const TimeOfDay& time) {
    // Hours 0 and 12 both become 12, and 13 becomes 1.
    const int hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
    const int minute = time.minute < 0 ? 0 : time.minute % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%d%d %s", hour, minute / 10, minute % 10, time.hour < 12 ? "AM" : "PM");
    return text;
}

int Weekday(const Date& date) {
    // 1970-01-01 was a Thursday.
    const long n = (date.DayNumber() + 4) % 7;
    // The remainder keeps the sign for days before 1970: day -5 gives -1, which becomes 6, a
    // Saturday.
    return static_cast<int>(n < 0 ? n + 7 : n);
}

std::string ReportDate(const Date& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, %s %02d, %d", kWeekdays[Weekday(date)], MonthName(date.month), date.day,
                  date.year);
    return text;
}

std::string ShortReportDate(const Date& date) {
    const std::string month = std::string(MonthName(date.month)).substr(0, 3);
    char text[48];
    std::snprintf(text, sizeof text, "%d %s %d", date.day, month.c_str(), date.year);
    return text;
}

void ShowNotYetPerformed() {
    platform::MessageBox("Not Yet Performed", platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace vexlo::reports
