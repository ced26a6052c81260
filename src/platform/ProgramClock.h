#pragma once
// The program's one clock. Day arithmetic is done on calendar dates, never on
// seconds, so a change to or from summer time cannot gain or lose a day.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;

    // Days since 1970-01-01 (may be negative).
    [[nodiscard]] long DayNumber() const;
    static Date FromDayNumber(long days);
    // "YYYY-MM-DD", the stored form of a date.
    [[nodiscard]] std::string ToIso() const;
    static std::optional<Date> FromIso(std::string_view text);
    [[nodiscard]] bool IsValid() const;

    friend auto operator<=>(const Date&, const Date&) = default;
};

// The calendar date n days after d (n may be negative).
Date AddDays(const Date& d, long n);
// Whole days from a to b (b - a).
long DaysBetween(const Date& a, const Date& b);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct LocalDateTime {
    Date date;
    TimeOfDay time;
};

// Local date and time as the program sees it. Tests and the scenario runner set
// it; otherwise it follows the system clock in the local time zone.
//
// Underneath it is an instant (milliseconds since 1970 UTC), shown in the
// local time zone (TZ), so a frozen clock that is moved on crosses a change to
// or from summer time as the system clock does: an hour of waiting after
// 01:30 on the spring change day reads 03:30.
class ProgramClock {
public:
    static LocalDateTime Now();
    static Date Today() { return Now().date; }
    // Freezes the clock at the given moment until Release().
    static void Set(const LocalDateTime& now);
    static void Release();
    [[nodiscard]] static bool IsFrozen();

    // The instant the clock reads, and freezing it at an instant.
    [[nodiscard]] static long long InstantMs();
    static void SetInstantMs(long long ms);
    // The instant of a local date and time in the local time zone (a time the
    // spring change skips is taken as the same wall time after the change),
    // and the local date and time of an instant.
    [[nodiscard]] static long long InstantOf(const LocalDateTime& local);
    [[nodiscard]] static LocalDateTime LocalOf(long long ms);
    // Real milliseconds from now until the local date and time `at` (negative
    // when it has passed): what a timer for a wall-clock moment waits.
    [[nodiscard]] static long long MillisecondsUntil(const LocalDateTime& at) { return InstantOf(at) - InstantMs(); }
};

}  // namespace vexlo
