#pragma once
// The stored forms of a workout day: comma-separated number lists (exercises,
// repetitions, weights, rest, intensities), dates and times. Every list read
// here may come from the handheld side, so reading never trusts its length or
// its numbers: missing items take a default, items past the expected count
// are ignored and every item is clamped to the range of its field.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramClock.h"

namespace vexlo::logs {

// How one list column is read: its item count, the value of a missing or
// unreadable item, and the range of an item.
struct ListField {
    std::size_t count;
    int missing;
    int lowest;
    int highest;
};

// Items are separated by ","; consecutive separators count as one, blanks
// around an item are ignored.
std::vector<int> ReadList(std::string_view text, const ListField& field);
// "1,2,3": decimal items, no blanks, no trailing separator.
std::string JoinList(const std::vector<int>& items);
// "1,2,3,": every item followed by a separator (the aerobics intensities).
std::string JoinListTerminated(const std::vector<int>& items);

// A stored time ("HH:MM:SS", "HH:MM", or a date and time); hours 0-23 and
// minutes 0-59, anything else clamped; nullopt when it holds no time.
std::optional<TimeOfDay> ReadTime(std::string_view text);
// "HH:MM:00".
std::string StoredTime(const TimeOfDay& time);
// A stored date ("YYYY-MM-DD", possibly followed by a time); nullopt when it
// is not a calendar date.
std::optional<Date> ReadDate(std::string_view text);

// A whole number typed or chosen on a page, nullopt unless the text is one.
std::optional<int> PageNumber(std::string_view text);

// The built-in intensity of an aerobics minute (1-based): the pattern
// 5,5,6,7,8,9,6,7,8,9,6,7,8,9,6,7,8,9,10,5 for minutes 1-20, 5 after.
int DefaultMinuteIntensity(int minute);

}  // namespace vexlo::logs
