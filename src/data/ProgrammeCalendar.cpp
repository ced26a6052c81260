/*
 * Answers which type of day each programme day is, where the neighbouring exercise days lie and
 * which date a day falls on. A user's rows in DailyCustomDB are asked first, and the built-in
 * rhythm of DefaultDayType steps in when they give nothing. The other functions look into the log
 * tables, for the position of a day's row, for recorded dates or for gaps. Nothing is cached: each
 * call reads through the DbSession it is given, and a failed query mostly looks like one without
 * rows.
 */
#include "ProgrammeCalendar.h"

#include <cstdio>
#include <string>

#include "DbSession.h"

namespace vexlo::calendar {

namespace {

// The arguments go through C varargs, so their types must match the format exactly; a std::string
// has to be passed as c_str(). Text beyond 511 characters is cut off.
std::string Format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// A column without a number counts as 0, which as a day type means a free day.
int IntOf(const Record& row, size_t column) { return static_cast<int>(AsInt(row.At(column)).value_or(0)); }

// Relies on the three exercise types being consecutive values of DayType.
bool IsExerciseType(int type) { return type >= kUpperBody && type <= kLowerBody; }

}  // namespace

const char* TableOfDayType(int type) {
    switch (type) {
        case kUpperBody: return "DailyUpperBodyDB";
        case kAerobics: return "DailyAerobicsDB";
        case kLowerBody: return "DailyLowerBodyDB";
        default: return "FreeDay";
    }
}

int DefaultDayType(int day) {
    static constexpr int kRhythm[2][7] = {{0, 1, 2, 3, 2, 1, 2}, {0, 3, 2, 1, 2, 3, 2}};
    // A negative day would give a negative index into the table.
    if (day < 0) return kFreeDay;
    // The week picks the row and the weekday the column: day 8 is in week 1, column 1, so its type
    // is 3, lower body. Column 0 is free in both rows, so days 0, 7, 14 and so on are free.
    return kRhythm[(day / 7) % 2][day % 7];
}

int GetDayType(DbSession& db, int day, int user) {
    const auto n = db.Count(Format("Select count(*) from DailyCustomDB where day=%d and UserID=%d", day, user));
    // The count separates "no custom row" from a row that says free day (type 0): the first takes
    // the default rhythm, the second stays free.
    if (n.value_or(0) == 0) return DefaultDayType(day);
    const auto v = db.QueryValue(Format("Select dayType from DailyCustomDB where day=%d and UserID=%d", day, user));
    return v ? static_cast<int>(AsInt(*v).value_or(0)) : DefaultDayType(day);
}

DayAndType FirstExerciseDay(DbSession& db, int user, bool oneTypeOnly, int type) {
    const std::string sql =
        oneTypeOnly
            ? Format("Select day, dayType from DailyCustomDB where UserID=%d and (dayType = %d) order by day", user, type)
            : Format("Select day, dayType from DailyCustomDB where UserID=%d and (dayType = %d or dayType = %d or "
                     "dayType = %d) order by day",
                     user, kUpperBody, kLowerBody, kAerobics);
    const auto rows = db.Query(sql);
    // Rows come ordered by day, so the first one is the earliest.
    if (!rows.empty()) return {IntOf(rows[0], 0), IntOf(rows[0], 1)};
    // The default rhythm starts with upper body, aerobics, lower body on days 1, 2, 3.
    return oneTypeOnly ? DayAndType{type, type} : DayAndType{1, kUpperBody};
}

// Looks among the user's own exercise days first, and in the default rhythm only when they hold
// none before `day`. From day 8 without custom rows, day 7 is free, so the answer is day 6 with
// type 2.
int PrevExerciseDay(DbSession& db, int& day, int user) {
    const auto n = db.Count(Format("Select count(*) from DailyCustomDB where day < %d and UserID=%d and (dayType = "
                                   "%d or dayType = %d or dayType = %d)",
                                   day, user, kUpperBody, kAerobics, kLowerBody));
    if (n.value_or(0) > 0) {
        const auto rows = db.Query(Format("Select day, dayType from DailyCustomDB where day < %d and UserID=%d and "
                                          "(dayType = %d or dayType = %d or dayType = %d) order by day desc",
                                          day, user, kUpperBody, kAerobics, kLowerBody));
        if (!rows.empty()) {
            day = IntOf(rows[0], 0);
            return IntOf(rows[0], 1);
        }
    }
    // Stops at day 1; a call with day 1 or less runs no step and ends with day 0, free.
    for (int d = day - 1; d >= 1; --d) {
        if (const int t = DefaultDayType(d); IsExerciseType(t)) {
            day = d;
            return t;
        }
    }
    day = 0;
    return kFreeDay;
}

// The mirror of PrevExerciseDay: from day 6 without custom rows it skips the free day 7 and gives
// day 8 with type 3.
int NextExerciseDay(DbSession& db, int& day, int user) {
    const auto rows = db.Query(Format("Select day, dayType from DailyCustomDB where day > %d and UserID=%d and "
                                      "(dayType = %d or dayType = %d or dayType = %d) order by day",
                                      day, user, kUpperBody, kAerobics, kLowerBody));
    if (!rows.empty()) {
        day = IntOf(rows[0], 0);
        return IntOf(rows[0], 1);
    }
    // Every week of the default rhythm has exercise days, so this ends within a week.
    for (int d = day + 1;; ++d) {
        if (const int t = DefaultDayType(d); IsExerciseType(t)) {
            day = d;
            return t;
        }
    }
}

std::vector<int> ListDaysOfType(DbSession& db, int user, int type) {
    std::vector<int> days;
    for (const Record& row :
         db.Query(Format("Select day from DailyCustomDB where dayType = %d and UserID=%d order by day", type, user)))
        days.push_back(IntOf(row, 0));
    if (!days.empty()) return days;
    // Without custom rows of this type the default rhythm is listed for days 1 to 84; type 1
    // starts 1, 5, 10, 15.
    for (int d = 1; d <= kProgrammeDays; ++d)
        if (DefaultDayType(d) == type) days.push_back(d);
    return days;
}

int FindDayPosition(DbSession& db, std::string_view table, int day, int category, int user) {
    // The query has no ORDER BY, so the position is only meaningful for a cursor that returns the
    // rows in the same order.
    const auto rows = db.Query("select day from " + std::string(table) + " where category = " +
                               std::to_string(category) + " and UserID = " + std::to_string(user));
    for (size_t i = 0; i < rows.size(); ++i)
        if (IntOf(rows[i], 0) == day) return static_cast<int>(i) + 1;
    return -1;
}

bool FindDayRow(DbSession& db, std::string_view table, int day, int& position, std::string_view suffix) {
    const auto rows = db.Query("Select Day from " + std::string(table) + std::string(suffix));
    position = -1;
    int best = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int d = IntOf(rows[i], 0);
        if (d == day) {
            position = static_cast<int>(i) + 1;
            return true;
        }
        // Rows needn't be sorted, so the best candidate is kept along the way. With days 1, 3 and
        // 7, asking for 5 gives false and position 2. Among equal days the first row wins.
        if (d < day && d > best) {
            best = d;
            position = static_cast<int>(i) + 1;
        }
    }
    return false;
}

// Looks for the exact day in the three log tables, else counts on from the latest earlier day that
// has a date. If day 8 is dated 3 March, day 10 falls on 5 March. Without such a day, day 1 is
// taken as today and `found` is false.
DayDate DateOfDay(DbSession& db, int day, int category, int user) {
    const Date today = ProgramClock::Today();
    static constexpr const char* kTables[] = {"DailyUpperBodyDB", "DailyAerobicsDB", "DailyLowerBodyDB"};
    int bestDay = 0;
    Date bestDate = AddDays(today, day - 1);
    for (const char* table : kTables) {
        const auto rows = db.Query(Format("Select Day, Date from %s where day <= %d and category = %d and userid = %d",
                                          table, day, category, user));
        int tableDay = 0;
        Date tableDate = AddDays(today, day - 1);
        for (const Record& row : rows) {
            const int d = IntOf(row, 0);
            const auto date = Date::FromIso(AsText(row.At(1)));
            // An exact match in a later table still beats a near one in an earlier table, because
            // the estimate is used only after all tables were searched.
            if (d == day && date) return {*date, true};
            if (d > tableDay && date) {
                tableDay = d;
                tableDate = *date;
            }
        }
        if (tableDay > bestDay) {  // strictly greater: the first table wins ties
            bestDay = tableDay;
            bestDate = tableDate;
        }
    }
    if (bestDay > 0) return {AddDays(bestDate, day - bestDay), true};
    return {AddDays(today, day - 1), false};
}

void ShiftPlanDates(DbSession& db, int day, long n, int user) {
    static constexpr const char* kTables[] = {"DailyAerobicsDB", "DailyUpperBodyDB", "DailyLowerBodyDB"};
    for (const std::string t : kTables) {
        // Only days after `day` move, and a negative n moves them back. The three updates run
        // separately and no result is returned, so a caller that needs them to succeed together
        // wraps the call in a transaction.
        db.Execute("update " + t + " set " + t + ".date = " + t + ".date+" + std::to_string(n) + " where day > " +
                   std::to_string(day) + " and UserID = " + std::to_string(user) + " and category = 0");
    }
}

// Walks the days from 0 upwards and stops at the first exercise day without a row; free days need
// none. With rows for days 1 and 2 only, asking for day 3 gives false and sets `day` to 2. The
// suffix must already contain a where clause, since " and day = ..." is appended, and it must
// carry the user filter, as `user` only decides the day types.
bool CheckDaysRecorded(DbSession& db, int& day, std::string_view suffix, int user) {
    int lastFound = 0;
    for (int d = 0;; ++d) {
        const int type = GetDayType(db, d, user);
        if (IsExerciseType(type)) {
            const auto v = db.QueryValue(
                Format("Select Day from %s %s and day = %d", TableOfDayType(type), std::string(suffix).c_str(), d));
            if (!v) break;
            const int found = static_cast<int>(AsInt(*v).value_or(0));
            if (found == day) return true;
            lastFound = found;
        }
        // The walk ends at `day` or at day 83, whichever comes first.
        if (d >= day || d + 1 > 83) break;
    }
    day = lastFound;
    return false;
}

}  // namespace vexlo::calendar
