#include <gtest/gtest.h>

#include "platform/ProgramClock.h"

namespace vexlo {
namespace {

TEST(DateArithmetic, AddsCalendarDays) {
    struct Case {
        Date from;
        long n;
        Date to;
    } cases[] = {
        {{2024, 2, 28}, 1, {2024, 2, 29}},   // leap day
        {{2023, 2, 28}, 1, {2023, 3, 1}},
        {{2026, 3, 28}, 2, {2026, 3, 30}},   // across the spring clock change
        {{2026, 10, 24}, 3, {2026, 10, 27}}, // across the autumn clock change
        {{2026, 1, 1}, -1, {2025, 12, 31}},
        {{2000, 3, 1}, -1, {2000, 2, 29}},   // divisible by 400
        {{1900, 3, 1}, -1, {1900, 2, 28}},   // divisible by 100 only
        {{2026, 1, 1}, 83, {2026, 3, 25}},   // day 84 of a programme begun on 1 January
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddDays(c.from, c.n), c.to) << c.from.ToIso() << " + " << c.n;
        EXPECT_EQ(DaysBetween(c.from, c.to), c.n) << c.from.ToIso();
    }
}

TEST(DateArithmetic, ParsesOnlyRealDates) {
    EXPECT_EQ(Date::FromIso("2026-03-01"), (Date{2026, 3, 1}));
    EXPECT_EQ(Date::FromIso("2026-03-01 00:00:00"), (Date{2026, 3, 1}));
    EXPECT_FALSE(Date::FromIso("2026-02-29"));
    EXPECT_FALSE(Date::FromIso("2026-13-01"));
    EXPECT_FALSE(Date::FromIso("26-3-1"));
    EXPECT_FALSE(Date::FromIso(""));
}

}  // namespace
}  // namespace vexlo
