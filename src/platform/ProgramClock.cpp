/*
 * Converts between calendar dates, day numbers and instants, and keeps the clock the program
 * reads. Date arithmetic goes through day numbers and so needs no time zone. The clock is either
 * the instant in g_frozen or the system's real time, chosen under g_clockMutex. Now and Set
 * translate that instant to and from local time with LocalOf and InstantOf, which take no lock
 * themselves.
 */
#include "ProgramClock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vexlo {

namespace {
// Howard Hinnant's days-from-civil and civil-from-days algorithms.
long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day comes last and needs no special case. For
    // 2024-03-01: era 5, yoe 24, doy 0, doe 24 * 365 + 6 = 8766, and the result is 730485 + 8766 -
    // 719468 = 19783.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first; yoe then stays
    // within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Guards g_frozen. It is not recursive, so code that holds it must not call InstantMs,
// SetInstantMs, IsFrozen or Release.
std::mutex g_clockMutex;
std::optional<long long> g_frozen;  // an instant, in milliseconds

long long SystemInstantMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Rounds down where plain division rounds toward zero, so that instants before 1970 land in the
// right second: FloorDiv(-1, 1000) is -1, not 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

long Date::DayNumber() const { return DaysFromCivil(year, month, day); }

Date Date::FromDayNumber(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: doe 146096 becomes 145999 and gives year 399, where 146000 would give 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February; the next line moves these
    // two into the following calendar year.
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
    auto num = [&](size_t pos, size_t len) -> int {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            // A character that is no digit turns the whole field into -1, which IsValid then
            // refuses together with dates such as 2024-02-30.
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

LocalDateTime ProgramClock::Now() { return LocalOf(InstantMs()); }

void ProgramClock::Set(const LocalDateTime& now) { SetInstantMs(InstantOf(now)); }

long long ProgramClock::InstantMs() {
    std::lock_guard lock(g_clockMutex);
    return g_frozen ? *g_frozen : SystemInstantMs();
}

void ProgramClock::SetInstantMs(long long ms) {
    std::lock_guard lock(g_clockMutex);
    g_frozen = ms;
}

long long ProgramClock::InstantOf(const LocalDateTime& local) {
    // The zone is read again each time: a test may set TZ while running.
    tzset();
    std::tm tm{};
    tm.tm_year = local.date.year - 1900;
    tm.tm_mon = local.date.month - 1;
    tm.tm_mday = local.date.day;
    tm.tm_hour = local.time.hour;
    tm.tm_min = local.time.minute;
    tm.tm_sec = local.time.second;
    // With -1 mktime decides from the zone's rules whether summer time applies; a fixed value
    // would shift the result by an hour for part of the year.
    tm.tm_isdst = -1;
    const std::time_t t = mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        // Outside what the zone data covers: the wall time as if it were UTC.
        return (local.date.DayNumber() * 86400LL + local.time.hour * 3600LL + local.time.minute * 60LL +
                local.time.second) * 1000LL;
    }
    return static_cast<long long>(t) * 1000;
}

LocalDateTime ProgramClock::LocalOf(long long ms) {
    // localtime_r, unlike localtime, need not look at TZ itself.
    tzset();
    const auto t = static_cast<std::time_t>(FloorDiv(ms, 1000));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        const long long seconds = FloorDiv(ms, 1000);
        // Mirrors the UTC fallback of InstantOf. Rounding the days down keeps rest within 0 to
        // 86399: second -1 gives day -1 and rest 86399, which is 1969-12-31 23:59:59.
        const long long days = FloorDiv(seconds, 86400), rest = seconds - days * 86400;
        return {Date::FromDayNumber(static_cast<long>(days)),
                {static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)}};
    }
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec}};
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
