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
class ProgramClock {
public:
    static LocalDateTime Now();
    static Date Today() { return Now().date; }
    // Freezes the clock at the given moment until Release().
    static void Set(const LocalDateTime& now);
    static void Release();
    [[nodiscard]] static bool IsFrozen();
};

}  // namespace vexlo
