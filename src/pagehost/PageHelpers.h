#pragma once
// Helpers the page controllers share that do not touch a page: time
// arithmetic of the log pages, identifier rules of the meal extension rows,
// the per-user unit and print settings, the option texts the pages' shared
// lists show, and a few row and file helpers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "PageDocument.h"
#include "platform/ProgramClock.h"

namespace vexlo {

class CQuenbyDB;

// The goal text every new user starts with, "Default User" included.
const char* DefaultUserGoal();

// Minutes from start to end on the same day; -1 when end is earlier.
int MinutesBetween(const TimeOfDay& start, const TimeOfDay& end);
// 12-hour clock (hour 1-12) to a time of day with 0 seconds.
TimeOfDay To24Hour(int hour, int minute, bool pm);
struct Clock12 {
    int hour = 12;
    int minute = 0;
    bool pm = false;
    friend bool operator==(const Clock12&, const Clock12&) = default;
};
Clock12 To12Hour(const TimeOfDay& time);

// Identifier of a meal extension row: user a owns a*1024 ... a*1024+1023.
int MealExtId(int a, int b, int c, int d);
// Identifier of a meal portions row: user a owns a*512 ... a*512+511.
int MealPortionId(int a, int b, int c);

// Per-user display units ("munit1", "munit2") below ZeltInfo\<user id>.
bool CreateUserKey(int userId);
bool WriteUserUnit(int userId, int which, std::uint32_t value);
// Leaves unit1/unit2 unchanged where a value is missing.
void ReadUserUnits(int userId, std::uint32_t& unit1, std::uint32_t& unit2);

// The page set-up written before every page is shown (no header or footer,
// small margins); nothing is written where the key does not exist.
void WritePrintSettings();
void SetPrintBackground(bool on);

// Deletes every row of a user from a table.
bool DeleteUserRows(CQuenbyDB& db, std::string_view table, int userId);
// Copies every file of `from` whose name matches the pattern ('*' and '?')
// into `to`, creating it and overwriting. False when a copy failed.
bool CopyFolderFiles(const std::filesystem::path& from, const std::filesystem::path& to, std::string_view pattern);

}  // namespace vexlo
