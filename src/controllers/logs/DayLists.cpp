/*
 * Converts between text and the numbers, lists, times and dates of a day log. Readers trim blanks
 * first and report unusable text as nullopt, except the list reader, which substitutes the field's
 * missing value so its result has exactly the field's count. Writers produce comma lists and
 * zero-padded times. The functions share no state and can be called in any order.
 */
#include "DayLists.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vexlo::logs {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<int> PageNumber(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12a" is refused rather than read as 12.
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    // Keeps the cast to int lossless where long is wider.
    if (value < -1000000000L || value > 1000000000L) return std::nullopt;
    return static_cast<int>(value);
}

std::vector<int> ReadList(std::string_view text, const ListField& field) {
    std::vector<int> items;
    items.reserve(field.count);
    std::size_t at = 0;
    while (at <= text.size() && items.size() < field.count) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view token = Trim(text.substr(at, comma - at));
        // Blank entries are dropped without holding a place: "3,,4" with a count of 3 gives 3, 4,
        // missing.
        if (!token.empty()) {
            // A number of any size is clamped to the field; anything else is missing.
            long long value = 0;
            const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
            int item = field.missing;
            if (ptr == token.data() + token.size() && (ec == std::errc{} || ec == std::errc::result_out_of_range)) {
                // from_chars leaves value untouched on overflow, so the sign picks the bound.
                if (ec == std::errc::result_out_of_range) value = token.front() == '-' ? field.lowest : field.highest;
                item = static_cast<int>(std::clamp<long long>(value, field.lowest, field.highest));
            }
            items.push_back(item);
        }
        at = comma + 1;
    }
    items.resize(field.count, field.missing);
    return items;
}

std::string JoinList(const std::vector<int>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(items[i]);
    }
    return out;
}

// Unlike JoinList, ends every item with a comma: 1 and 2 give "1,2,".
std::string JoinListTerminated(const std::vector<int>& items) {
    std::string out;
    for (int item : items) out += std::to_string(item) + ",";
    return out;
}

std::optional<TimeOfDay> ReadTime(std::string_view text) {
    text = Trim(text);
    // A date and time keeps its time part.
    if (const auto blank = text.rfind(' '); blank != std::string_view::npos) text = text.substr(blank + 1);
    if (const auto t = text.find('T'); t != std::string_view::npos) text = text.substr(t + 1);
    int parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t at = 0;
    while (n < 3 && at <= text.size()) {
        std::size_t colon = text.find(':', at);
        if (colon == std::string_view::npos) colon = text.size();
        const auto number = PageNumber(text.substr(at, colon - at));
        if (!number) break;
        parts[n++] = *number;
        at = colon + 1;
    }
    // Hour and minute are both required, so "7" fails; "7:75:20" becomes 7:59:00, as seconds are
    // discarded.
    if (n < 2) return std::nullopt;
    return TimeOfDay{std::clamp(parts[0], 0, 23), std::clamp(parts[1], 0, 59), 0};
}

std::string StoredTime(const TimeOfDay& time) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:00", std::clamp(time.hour, 0, 23), std::clamp(time.minute, 0, 59));
    return buf;
}

std::optional<Date> ReadDate(std::string_view text) {
    text = Trim(text);
    // Ten characters hold an ISO date, so a time after it is ignored.
    if (text.size() > 10) text = text.substr(0, 10);
    auto date = Date::FromIso(text);
    if (!date || !date->IsValid()) return std::nullopt;
    return date;
}

// Minutes count from 1: minute 19 reads index 18 and gives 10, while minutes outside 1 to 20 give
// 5.
int DefaultMinuteIntensity(int minute) {
    static constexpr int kPattern[20] = {5, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 10, 5};
    return minute >= 1 && minute <= 20 ? kPattern[minute - 1] : 5;
}

}  // namespace vexlo::logs
