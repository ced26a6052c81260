#pragma once
// The arithmetic of the meal alarms, free of windows and databases: which
// planned meal or supplement of today comes next, the delays of the day-change
// and rollover timers, who is due at an alarm time and the alarm's text.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ProgramClock.h"

namespace vexlo::shell {

inline constexpr unsigned kAlarmTimer = 1;       // the next meal alarm
inline constexpr unsigned kDayChangeTimer = 999;  // next midnight
inline constexpr unsigned kRolloverTimer = 100;   // the first minute of a new day
inline constexpr long long kScheduleWaitMs = 1000;  // the wait before the next alarm is looked for (HostRequests)

struct SlotTime {
    int hour = 0;
    int minute = 0;
    friend bool operator==(const SlotTime&, const SlotTime&) = default;
};

// A stored time of day ("HH:MM:SS", "HH:MM", or a date and time); nothing when
// it is not a time a day has (hour 0-23, minute 0-59).
std::optional<SlotTime> ParseSlotTime(std::string_view text);
// "12,14," -> {12, 14}; stops at the first entry that is not a number.
std::vector<int> ParseIdList(std::string_view text);

enum class SlotKind { Meal = 1, Supplement = 2 };

struct PlanSlot {
    int ref = 0;                     // 0 nothing, -1 the items in `items`, > 0 one catalogue meal
    std::vector<int> items;          // the item list of a -1 slot
    std::optional<SlotTime> time;    // nothing when the stored time is not valid
    // Planned: a catalogue meal, or an item list whose first entry is not 0;
    // and at a valid time.
    [[nodiscard]] bool Planned() const;
};

struct PlanRow {
    int userId = 0;
    int day = 0;
    std::array<PlanSlot, 6> meals;
    std::array<PlanSlot, 6> supplements;
};

struct NextAlarm {
    SlotTime at;
    int userId = 0;
    SlotKind kind = SlotKind::Meal;
    int slot = 0;          // 0-5
    long long seconds = 0;  // from now
};

// The next planned meal or supplement of today, seen at `now`. Among equal
// waits the later slot or row wins, and a supplement wins over a meal. At
// 00:00 a meal or supplement at 00:00 is found once a day (`midnightMealDone`
// remembers it; the alarm lists everything planned at 00:00).
std::optional<NextAlarm> FindNextAlarm(const std::vector<PlanRow>& rows, const TimeOfDay& now, bool& midnightMealDone);

// Real milliseconds from the program clock's now until the next local
// midnight (23 or 25 hours of them on the days the clocks change).
long long DayChangeDelayMs();
// Milliseconds until the end of the current minute.
long long RolloverDelayMs(const TimeOfDay& now);

struct DueEntry {
    int userId = 0;
    SlotKind kind = SlotKind::Meal;
    int slot = 0;
    const PlanSlot* plan = nullptr;
};
// Every planned meal and supplement at `at`, row by row, meals before supplements.
std::vector<DueEntry> CollectDue(const std::vector<PlanRow>& rows, SlotTime at);

// "1:05 PM", "12:00 AM".
std::string TwelveHourTime(SlotTime at);
// The text of an item list: each meal name on a line of its own, indented by
// as many blanks as the user's name has characters.
std::string ItemListText(const std::vector<std::string>& mealNames, std::size_t nameLength);
// Each entry as "NAME : ", a line break, its meal text and two line breaks;
// then "Time: " and the time.
std::string AlarmText(const std::vector<std::pair<std::string, std::string>>& entries, SlotTime at);
// The lines before the text's last line break (the list) and the rest (the time).
std::pair<std::vector<std::string>, std::string> SplitAlarmText(const std::string& text);
inline constexpr const char* kAlarmHeader = " User: \tMeal/Supplement\t\t\t  ";

// Whether an alarm sounds: not with mute all, not when every user concerned is muted.
bool AlarmSounds(bool muteAll, const std::vector<bool>& soundOfUsersConcerned);

}  // namespace vexlo::shell
