#pragma once
// The 84-day programme: day types (a user's own calendar or the default
// two-week rhythm), exercise-day search, where a day's record sits in a
// cursor, and the calendar dates of planned days.
#include <string_view>
#include <vector>

#include "platform/ProgramClock.h"

namespace vexlo {
class DbSession;
}

namespace vexlo::calendar {

enum DayType { kFreeDay = 0, kUpperBody = 1, kAerobics = 2, kLowerBody = 3 };
inline constexpr int kProgrammeDays = 84;

// The log table of a day type ("FreeDay" for free days).
const char* TableOfDayType(int type);

struct DayAndType {
    int day = 0;
    int type = 0;
};

struct DayDate {
    Date date;
    bool found = false;
};

int DefaultDayType(int day);
int GetDayType(DbSession& db, int day, int user);
DayAndType FirstExerciseDay(DbSession& db, int user, bool oneTypeOnly, int type);
// Moves `day` to the nearest exercise day before it and returns its type;
// day 0 and type 0 when there is none.
int PrevExerciseDay(DbSession& db, int& day, int user);
// Moves `day` to the nearest exercise day after it and returns its type. The
// default rhythm goes on past day 84; callers check the range.
int NextExerciseDay(DbSession& db, int& day, int user);
std::vector<int> ListDaysOfType(DbSession& db, int user, int type);
// 1-based position of the first row of the user's plan (0) or actual (1) rows
// whose day is `day`, in the order the table scan returns them; -1 when none.
int FindDayPosition(DbSession& db, std::string_view table, int day, int category, int user);
// Position of the row with `day` among "Select Day from table+suffix" (true),
// or of the row with the greatest day below it (false; -1 when none).
bool FindDayRow(DbSession& db, std::string_view table, int day, int& position, std::string_view suffix);
DayDate DateOfDay(DbSession& db, int day, int category, int user);
// Moves the planned (category 0) dates of the user's days after `day` by n days.
void ShiftPlanDates(DbSession& db, int day, long n, int user);
// True when the user's records reach `day` without a gap; otherwise false
// with `day` set to the last day found (0 when none).
bool CheckDaysRecorded(DbSession& db, int& day, std::string_view suffix, int user);

}  // namespace vexlo::calendar
