/*
 * Checks how training days get their types and dates, over a real database in a temporary folder
 * and with the clock held still. Day types come from a built-in two-week rhythm unless the user
 * has rows in DailyCustomDB. Dates come from rows in three tables, one for each kind of training,
 * where category 0 holds plans and category 1 actual records. Several of the methods tested take
 * the day by reference and move it, so the tests check both the returned value and the day left
 * behind.
 */
#include <gtest/gtest.h>

#include "TestWorkspace.h"

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

// Today is always 1 March 2026, 9:00, which makes dates counted from today predictable. The clock
// is shared by the program, so TearDown releases it.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramClock::Set({{2026, 3, 1}, {9, 0, 0}}); }
    void TearDown() override { ProgramClock::Release(); }

    // Gives a user a personal calendar as pairs of day and type: 0 free, 1 upper body, 2 aerobics,
    // 3 lower body.
    void Personal(int user, std::initializer_list<std::pair<int, int>> dayTypes) {
        for (const auto& [day, type] : dayTypes)
            ASSERT_TRUE(c.Execute("INSERT INTO DailyCustomDB (day, dayType, UserID) VALUES (?, ?, ?)",
                                  {std::int64_t{day}, std::int64_t{type}, std::int64_t{user}}));
    }
    void Plan(const char* table, int day, const char* date, int category = 0, int user = 1) {
        ASSERT_TRUE(c.Execute(std::string("INSERT INTO ") + table + " (day, date, category, UserID) VALUES (?, ?, ?, ?)",
                              {std::int64_t{day}, std::string(date), std::int64_t{category}, std::int64_t{user}}));
    }
    // Reads the stored date for user 1 only; a missing row gives an empty text, which fails the
    // comparison instead of ending the test.
    std::string DateIn(const char* table, int day, int category) {
        auto v = c.Session().QueryValue(std::string("select date from ") + table +
                                        " where day = ? and category = ? and UserID = 1",
                                        {std::int64_t{day}, std::int64_t{category}});
        return v ? AsText(*v) : "";
    }

    // The order matters: the workspace has to set up the folder and database before the controller
    // is constructed, and must outlive it.
    TestWorkspace ws;
    TestController c{"DailyUpperBodyDB", " where category = 0 and UserID = 1"};
};

// The types repeat every 14 days, so day 15 is like day 1, and each seventh day is free. That
// makes 84 / 7 = 12 free days in the 84-day program.
TEST_F(CalendarTest, DefaultRhythm) {
    const std::pair<int, int> cases[] = {{1, 1},  {2, 2},  {3, 3},  {5, 1},  {7, 0},  {8, 3},
                                         {10, 1}, {12, 3}, {14, 0}, {15, 1}, {84, 0}};
    for (const auto& [day, type] : cases) {
        EXPECT_EQ(CQuenbyDB::DefaultDayType(day), type) << "day " << day;
        EXPECT_EQ(c.GetDayType(day, 1), type) << "day " << day;
    }
    EXPECT_EQ(c.ListDaysOfType(1, calendar::kLowerBody).front(), 3);
    EXPECT_EQ(c.ListDaysOfType(1, calendar::kFreeDay).size(), 12u);
}

TEST_F(CalendarTest, ExerciseDaysWithoutAPersonalCalendar) {
    int day = 8;
    // Day 7 is free and is skipped, so the step back from 8 ends on 6. Before day 1 there is
    // nothing, and both the type and the day become 0.
    EXPECT_EQ(c.PrevExerciseDay(day, 1), calendar::kAerobics);
    EXPECT_EQ(day, 6);
    day = 1;
    EXPECT_EQ(c.PrevExerciseDay(day, 1), 0);
    EXPECT_EQ(day, 0);
    day = 6;
    EXPECT_EQ(c.NextExerciseDay(day, 1), calendar::kLowerBody);
    EXPECT_EQ(day, 8);
    day = 84;
    c.NextExerciseDay(day, 1);
    EXPECT_EQ(day, 85);  // the rhythm goes on; callers check the range
    // The type counts only when the second argument is true; otherwise the first exercise day of
    // whatever type is returned.
    EXPECT_EQ(c.FirstExerciseDay(1, true, calendar::kLowerBody).day, 3);
    EXPECT_EQ(c.FirstExerciseDay(1, false, 0).day, 1);
    EXPECT_EQ(c.FirstExerciseDay(1, false, 0).type, calendar::kUpperBody);
}

TEST_F(CalendarTest, PersonalCalendarIsTrustedAsItIs) {
    Personal(2, {{1, 1}, {2, 0}, {4, 1}, {6, 3}, {9, 2}});
    Personal(3, {{3, 1}});
    EXPECT_EQ(c.ListDaysOfType(2, calendar::kUpperBody), (std::vector<int>{1, 4}));
    EXPECT_EQ(c.GetDayType(2, 2), calendar::kFreeDay);
    // User 3 has this day as upper body, so the answer also shows that calendars are not mixed
    // between users.
    EXPECT_EQ(c.GetDayType(3, 2), calendar::kLowerBody);  // not listed: default rhythm
    int day = 9;
    // The step goes to the nearest listed exercise day, 6. The default rhythm would stop at 8,
    // which is a lower body day too, so only the day number tells them apart.
    EXPECT_EQ(c.PrevExerciseDay(day, 2), calendar::kLowerBody);
    EXPECT_EQ(day, 6);
    day = 4;
    EXPECT_EQ(c.NextExerciseDay(day, 2), calendar::kLowerBody);
    EXPECT_EQ(day, 6);
    EXPECT_EQ(c.FirstExerciseDay(2, true, calendar::kAerobics).day, 9);
    EXPECT_EQ(c.FirstExerciseDay(2, false, 0).day, 1);
}

// Day 10 is two days after the latest plan, day 8 on 1 March, hence 3 March. Once day 10 has a
// plan of its own, that date wins, even though it does not fit the count.
TEST_F(CalendarTest, DateOfDayCountsOnFromTheLatestPlan) {
    Plan("DailyAerobicsDB", 8, "2026-03-01");
    auto d = c.DateOfDay(10, 0, 1);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.date, (Date{2026, 3, 3}));

    Plan("DailyUpperBodyDB", 10, "2026-03-07");
    d = c.DateOfDay(10, 0, 1);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.date, (Date{2026, 3, 7}));

    d = c.DateOfDay(10, 1, 1);  // no actual records: today + 9 days, not found
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.date, (Date{2026, 3, 10}));
}

// Day 5 is the limit and keeps its date; days after it move in all three tables. The rows of
// category 1 and of user 2 share day and date with a moved plan, so a missing condition would
// show.
TEST_F(CalendarTest, ShiftPlanDatesMovesOnlyLaterPlans) {
    for (const char* table : {"DailyUpperBodyDB", "DailyAerobicsDB", "DailyLowerBodyDB"}) {
        Plan(table, 5, "2026-03-05");
        Plan(table, 6, "2026-03-06");
        Plan(table, 84, "2026-05-23");
        Plan(table, 6, "2026-03-06", 1);
        Plan(table, 6, "2026-03-06", 0, 2);
    }
    c.ShiftPlanDates(5, 3, 1);
    for (const char* table : {"DailyUpperBodyDB", "DailyAerobicsDB", "DailyLowerBodyDB"}) {
        EXPECT_EQ(DateIn(table, 5, 0), "2026-03-05") << table;
        EXPECT_EQ(DateIn(table, 6, 0), "2026-03-09") << table;
        EXPECT_EQ(DateIn(table, 84, 0), "2026-05-26") << table;
        EXPECT_EQ(DateIn(table, 6, 1), "2026-03-06") << table;
    }
    EXPECT_EQ(AsText(*c.Session().QueryValue("select date from DailyLowerBodyDB where UserID = 2")), "2026-03-06");
    // Starts from the dates already moved: 9 March less ten days is 27 February.
    c.ShiftPlanDates(5, -10, 1);  // written as "+-10"
    EXPECT_EQ(DateIn("DailyAerobicsDB", 6, 0), "2026-02-27");
}

// The day passed in must be recorded and so must the exercise days before it. On failure it is set
// back to the last day before the gap: with day 4 missing, 5 becomes 3, although day 5 itself has
// a plan.
TEST_F(CalendarTest, CheckDaysRecordedFindsTheFirstGap) {
    const char* plans = " where category = 0 and UserID = 1";
    Plan("DailyUpperBodyDB", 1, "2026-03-01");
    Plan("DailyAerobicsDB", 2, "2026-03-02");
    Plan("DailyLowerBodyDB", 3, "2026-03-03");
    Plan("DailyUpperBodyDB", 5, "2026-03-05");  // day 4 (aerobics) is missing

    int day = 3;
    EXPECT_TRUE(c.CheckDaysRecorded(day, plans, 1));
    day = 5;
    EXPECT_FALSE(c.CheckDaysRecorded(day, plans, 1));
    EXPECT_EQ(day, 3);

    Plan("DailyAerobicsDB", 4, "2026-03-04");
    Plan("DailyAerobicsDB", 6, "2026-03-06");
    day = 7;  // a free day: the walk passes it
    EXPECT_FALSE(c.CheckDaysRecorded(day, plans, 1));
    EXPECT_EQ(day, 6);

    day = 1;
    EXPECT_FALSE(c.CheckDaysRecorded(day, " where category = 1 and UserID = 1", 1));
    // Nothing is recorded in this category, so the gap is at day 1 and the day goes back to 0.
    EXPECT_EQ(day, 0);
}

}  // namespace
}  // namespace vexlo
