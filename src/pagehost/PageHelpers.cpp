/*
 * Converts clock times, packs row identifiers, and stores settings, deletes rows and copies files
 * for the page controllers. The time and identifier functions are pure arithmetic and do not check
 * their ranges. The settings functions go through the current platform registry, with the per-user
 * ones sharing the key path built by UserKey.
 */
#include "PageHelpers.h"

#include <fnmatch.h>

#include <string>

#include "data/QuenbyDB.h"
#include "platform/Registry.h"

namespace vexlo {

const char* DefaultUserGoal() {
    // 122 characters: four indented lines with an empty line after the second.
    return "       I will train hard,\n"
           "                  eat well, and rest.\n"
           "\n"
           "                  Twelve weeks,\n"
           "       one day at a time.";
}

// Seconds are ignored, and a span over midnight counts as reversed: 23:30 to 00:15 gives 15 -
// 1410, so -1. Equal times give 0.
int MinutesBetween(const TimeOfDay& start, const TimeOfDay& end) {
    const int minutes = (end.hour * 60 + end.minute) - (start.hour * 60 + start.minute);
    return minutes < 0 ? -1 : minutes;
}

// Only 12 is special: 12 pm stays 12 and 12 am becomes 0, while 1 pm becomes 13.
TimeOfDay To24Hour(int hour, int minute, bool pm) {
    if (pm && hour < 12) hour += 12;
    else if (!pm && hour == 12) hour = 0;
    return {hour, minute, 0};
}

Clock12 To12Hour(const TimeOfDay& time) {
    // The pm flag is taken from the 24-hour value, so it must be set before the hour is folded:
    // 13:05 becomes 1:05 pm, 0:05 becomes 12:05 am.
    Clock12 out{time.hour, time.minute, time.hour >= 12};
    if (out.hour == 0) out.hour = 12;
    else if (out.hour > 12) out.hour -= 12;
    return out;
}

// Unique only while b is 0 to 255 and c and d are 0 or 1; larger values run into a neighbour's
// range. For 3, 5, 1, 0: 773, then 1547, then 3094, which is 3 * 1024 + 22.
int MealExtId(int a, int b, int c, int d) { return ((a * 256 + b) * 2 + c) * 2 + d; }

int MealPortionId(int a, int b, int c) { return (a * 256 + b) * 2 + c; }

namespace {
std::string UserKey(int userId) {
    return "Software\\Microsoft\\windows\\CurrentVersion\\ZeltInfo\\" + std::to_string(userId);
}
}  // namespace

bool CreateUserKey(int userId) { return platform::Registry::Current().CreateKey(UserKey(userId)); }

bool WriteUserUnit(int userId, int which, std::uint32_t value) {
    return platform::Registry::Current().WriteDword(UserKey(userId), which == 0 ? "munit1" : "munit2", value);
}

void ReadUserUnits(int userId, std::uint32_t& unit1, std::uint32_t& unit2) {
    const auto& registry = platform::Registry::Current();
    if (auto v = registry.ReadDword(UserKey(userId), "munit1")) unit1 = *v;
    if (auto v = registry.ReadDword(UserKey(userId), "munit2")) unit2 = *v;
}

void WritePrintSettings() {
    auto& registry = platform::Registry::Current();
    if (!registry.KeyExists(platform::kPageSetupKey)) return;
    registry.WriteString(platform::kPageSetupKey, "footer", "");
    static constexpr std::pair<const char*, const char*> kInOrder[] = {
        {"header", ""}, {"margin_bottom", "0"}, {"margin_left", "0.25"}, {"margin_right", "0"}, {"margin_top", "0"}};
    // The footer's result is ignored above, but here the first failed write ends the rest.
    for (const auto& [name, value] : kInOrder)
        if (!registry.WriteString(platform::kPageSetupKey, name, value)) return;
}

void SetPrintBackground(bool on) {
    auto& registry = platform::Registry::Current();
    if (registry.KeyExists(platform::kIeMainKey))
        registry.WriteString(platform::kIeMainKey, "Print_Background", on ? "yes" : "no");
}

bool DeleteUserRows(CQuenbyDB& db, std::string_view table, int userId) {
    return db.Execute("Delete * from " + std::string(table) + " where UserID = " + std::to_string(userId));
}

bool CopyFolderFiles(const std::filesystem::path& from, const std::filesystem::path& to, std::string_view pattern) {
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (ec) return false;
    const std::string glob(pattern);
    bool ok = true;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // Case is ignored, so "*.jpg" also takes "A.JPG".
        if (fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        std::error_code copyError;
        std::filesystem::copy_file(entry.path(), to / name, std::filesystem::copy_options::overwrite_existing,
                                   copyError);
        // A failed copy is remembered but the remaining files are still tried.
        ok = ok && !copyError;
    }
    return ok && !ec;
}

}  // namespace vexlo
