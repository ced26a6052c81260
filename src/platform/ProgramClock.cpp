/*
 * Converts between calendar dates and a running count of days, and supplies the current local time
 * from the system or from a moment set by hand. Date arithmetic goes through the day count: a date
 * becomes a number, is shifted or subtracted, and is turned back, so callers need no month or
 * leap-year handling. The clock functions share one optional moment behind one mutex; while it
 * holds a value the system clock is not consulted, and time stands still until the value is
 * replaced or released.
 */
#include "ProgramClock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vexlo {

namespace {
// Howard Hinnant's days-from-civil and civil-from-days algorithms.
long DaysFromCivil(int y, int m, int d) {
    // January and February count as the last months of the previous year, which puts a leap day at
    // the very end of the counted year.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 counts as year 1969: era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::mutex g_clockMutex;
std::optional<LocalDateTime> g_frozen;

LocalDateTime SystemNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec}};
}
}  // namespace

long Date::DayNumber() const { return DaysFromCivil(year, month, day); }

Date Date::FromDayNumber(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400) + (m <= 2);
    return {y, m, d};
}

std::string Date::ToIso() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<Date> Date::FromIso(std::string_view text) {
    // Accepts "YYYY-MM-DD" optionally followed by a time part.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // A character that is not a digit yields -1, which IsValid then rejects because year, month
    // and day must be at least 1.
    auto num = [&](size_t pos, size_t len) -> int {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    Date d{num(0, 4), num(5, 2), num(8, 2)};
    if (!d.IsValid()) return std::nullopt;
    return d;
}

bool Date::IsValid() const {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

Date AddDays(const Date& d, long n) { return Date::FromDayNumber(d.DayNumber() + n); }

long DaysBetween(const Date& a, const Date& b) { return b.DayNumber() - a.DayNumber(); }

LocalDateTime ProgramClock::Now() {
    std::lock_guard lock(g_clockMutex);
    return g_frozen ? *g_frozen : SystemNow();
}

void ProgramClock::Set(const LocalDateTime& now) {
    std::lock_guard lock(g_clockMutex);
    g_frozen = now;
}

bool ProgramClock::IsFrozen() {
    std::lock_guard lock(g_clockMutex);
    return g_frozen.has_value();
}

void ProgramClock::Release() {
    std::lock_guard lock(g_clockMutex);
    g_frozen.reset();
}

}  // namespace vexlo
