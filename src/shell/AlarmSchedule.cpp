/*
 * Reads stored times and id lists, finds the next alarm of the day, collects who is due at a time,
 * and builds and splits the alarm text. FindNextAlarm and CollectDue pass over a slot unless
 * Planned() holds, which also makes reading its optional time valid. AlarmText puts the time after
 * the last line break, and SplitAlarmText relies on that. Nothing is kept between calls:
 * midnightMealDone belongs to the caller.
 */
#include "AlarmSchedule.h"

#include <charconv>

namespace vexlo::shell {

namespace {
// The whole text must be one int: blanks, trailing characters and overflow give nothing. A minus
// sign is accepted, so callers check the range themselves.
std::optional<int> Number(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}
}  // namespace

std::optional<SlotTime> ParseSlotTime(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Drops a date in front of the time. Trailing blanks had to go first, or the last blank would
    // leave an empty text.
    if (const auto blank = text.rfind(' '); blank != std::string_view::npos) text.remove_prefix(blank + 1);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    const auto second = rest.find(':');
    // Seconds are checked but not kept: "07:30:15" gives 7:30, "07:30:75" gives nothing.
    if (second != std::string_view::npos) {
        const auto s = Number(rest.substr(second + 1));
        if (!s || *s < 0 || *s > 59) return std::nullopt;
        rest = rest.substr(0, second);
    }
    const auto h = Number(text.substr(0, colon));
    const auto m = Number(rest);
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return std::nullopt;
    return SlotTime{*h, *m};
}

std::vector<int> ParseIdList(std::string_view text) {
    std::vector<int> ids;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto id = Number(text.substr(0, comma));
        if (!id) break;
        ids.push_back(*id);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

bool PlanSlot::Planned() const {
    if (!time) return false;
    if (ref > 0) return true;
    return ref == -1 && !items.empty() && items.front() != 0;
}

std::optional<NextAlarm> FindNextAlarm(const std::vector<PlanRow>& rows, const TimeOfDay& now,
                                       bool& midnightMealDone) {
    std::optional<NextAlarm> best;
    const auto consider = [&](const PlanRow& row, const PlanSlot& slot, SlotKind kind, int index) {
        if (!slot.Planned()) return;
        // At 11:58:30 a slot at 12:05 gives (60 + 5 - 58) * 60 - 30 = 390 seconds.
        long long seconds =
            ((static_cast<long long>(slot.time->hour) - now.hour) * 60 + slot.time->minute - now.minute) * 60 -
            now.second;
        // At 00:00:20 a slot at 00:00 gives -20, which the check below would drop; it becomes 20
        // instead, for the first such slot only.
        if (now.hour == 0 && now.minute == 0 && slot.time->hour == 0 &&
            slot.time->minute == 0 && !midnightMealDone) {
            seconds = seconds < 0 ? -seconds : seconds;
            midnightMealDone = true;
        }
        if (seconds < 0) return;
        if (!best || seconds <= best->seconds) best = NextAlarm{*slot.time, row.userId, kind, index, seconds};
    };
    for (const PlanRow& row : rows)
        for (int i = 0; i < 6; ++i) consider(row, row.meals[i], SlotKind::Meal, i);
    // A pass of its own: the last slot considered wins a tie, so in a shared loop a later row's
    // meal would beat an earlier row's supplement.
    for (const PlanRow& row : rows)
        for (int i = 0; i < 6; ++i) consider(row, row.supplements[i], SlotKind::Supplement, i);
    return best;
}

long long DayChangeDelayMs() {
    return ProgramClock::MillisecondsUntil({AddDays(ProgramClock::Today(), 1), {0, 0, 0}});
}

// Second 45 gives 15000; second 0 gives a full 60000, not 0.
long long RolloverDelayMs(const TimeOfDay& now) { return 60000LL - now.second * 1000LL; }

// The entries point into rows, which must outlive them unchanged.
std::vector<DueEntry> CollectDue(const std::vector<PlanRow>& rows, SlotTime at) {
    std::vector<DueEntry> due;
    for (const PlanRow& row : rows) {
        for (int i = 0; i < 6; ++i)
            if (row.meals[i].Planned() && *row.meals[i].time == at)
                due.push_back({row.userId, SlotKind::Meal, i, &row.meals[i]});
        for (int i = 0; i < 6; ++i)
            if (row.supplements[i].Planned() && *row.supplements[i].time == at)
                due.push_back({row.userId, SlotKind::Supplement, i, &row.supplements[i]});
    }
    return due;
}

std::string TwelveHourTime(SlotTime at) {
    const int hour = at.hour == 0 ? 12 : at.hour > 12 ? at.hour - 12 : at.hour;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, at.minute, at.hour < 12 ? "AM" : "PM");
    return buf;
}

std::string ItemListText(const std::vector<std::string>& mealNames, std::size_t nameLength) {
    const std::string pad(nameLength, ' ');
    std::string text;
    // No line break after the last name, since AlarmText adds its own.
    for (size_t i = 0; i < mealNames.size(); ++i) text += (i ? "\n" : "") + pad + mealNames[i];
    return text;
}

std::string AlarmText(const std::vector<std::pair<std::string, std::string>>& entries, SlotTime at) {
    std::string text;
    for (const auto& [name, meal] : entries) text += name + " : \n" + meal + "\n\n";
    return text + "Time: " + TwelveHourTime(at);
}

std::pair<std::vector<std::string>, std::string> SplitAlarmText(const std::string& text) {
    const auto last = text.rfind('\n');
    if (last == std::string::npos) return {{}, text};
    std::vector<std::string> lines;
    size_t start = 0;
    // Each search finds a break, at the latest the one at last. The empty line just before the
    // time is left out, those between entries are kept.
    while (start < last) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return {lines, text.substr(last + 1)};
}

bool AlarmSounds(bool muteAll, const std::vector<bool>& soundOfUsersConcerned) {
    if (muteAll) return false;
    for (const bool on : soundOfUsersConcerned)
        if (on) return true;
    return false;
}

}  // namespace vexlo::shell
