#pragma once
// A day of the meal log in memory: the DailyMealsDB row of one user, day and
// category with, for each kind (regular meals, supplements), the times and
// item lists of its six intervals (the lists live in MealExtDB) and the
// planned portions (MealPortionsDB); reading such a day and the arithmetic
// the page needs on it (item lists, time order, nutrient totals).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/RowVersion.h"
#include "data/Value.h"
#include "platform/ProgramClock.h"

namespace vexlo {
class DbSession;
}

namespace vexlo::meallog {

inline constexpr const char* kDayTable = "DailyMealsDB";
inline constexpr int kKinds = 2;  // 0 regular meals, 1 supplements
inline constexpr int kIntervals = 6;
// The stored item list of an interval holds at most this many characters.
inline constexpr std::size_t kMaxItemListChars = 511;
inline constexpr std::size_t kMaxNoteChars = 4095;

// Ids of MealsSetupDB items; absent when the interval has no list at all.
using ItemList = std::optional<std::vector<int>>;

// Reads a stored item list ("12,7,12," and also "12,7,12" or " 12, 7"):
// pieces that are not whole numbers are left out.
std::vector<int> ParseItemList(std::string_view text);
// The stored form: every id followed by a comma.
std::string FormatItemList(const std::vector<int>& ids);
// Removes the first occurrence of an id; false when it is not there.
bool RemoveFirstItem(std::vector<int>& ids, int id);

// Times of a fresh interval set: 08:00, 10:00 ... 18:00.
TimeOfDay DefaultIntervalTime(int interval);
// "HH:MM:SS" (also "H:MM"); nullopt for anything that is not a time of day.
std::optional<TimeOfDay> ParseTime(std::string_view text);
std::string FormatTime(const TimeOfDay& time);

struct IntervalSet {
    int key = 0;  // MealExtDB id; 0 when the kind has no item lists
    std::array<TimeOfDay, kIntervals> times{};
    std::array<ItemList, kIntervals> lists{};
    static IntervalSet Fresh();
};

struct Portions {
    int key = 0;  // MealPortionsDB id; 0 when the row is missing
    // Protein, carbohydrate, vegetable, and the two extra values.
    std::array<int, 5> values{};
};

struct DayRecord {
    int day = 1;
    int category = 0;
    int user = 0;
    Date date;
    int water = 0;
    std::array<IntervalSet, kKinds> sets{IntervalSet::Fresh(), IntervalSet::Fresh()};
    std::string note;
    Portions portions;
};

// The reference a kind's intervals are stored with: -1 (items in MealExtDB)
// when the kind has item lists, else 0.
inline int ReferenceOf(const IntervalSet& set) { return set.key != 0 ? -1 : 0; }

// Column names of interval n (1 ... 6) of a kind.
std::string RefColumn(int kind, int n);
std::string TimeColumn(int kind, int n);
std::string FlagColumn(int kind, int n);

// 0 when the intervals that hold items (a list starting with an id other
// than 0) are strictly later in the day one after the other; otherwise the
// 0-based index of the first that is not.
int TimeOrderBreak(const IntervalSet& set);

struct Nutrients {
    float protein = 0;
    float carbs = 0;
    float fats = 0;
    float calories = 0;
    friend bool operator==(const Nutrients&, const Nutrients&) = default;
};
// Every id above 0 of the six lists, as often as it occurs; ids the
// catalogue does not hold add nothing.
Nutrients SumNutrients(const IntervalSet& set, const std::map<int, Nutrients>& catalogue);
// The three gram sums as shares of their total in percent (calories stay);
// unchanged when the three are all 0.
Nutrients AsPercentages(const Nutrients& grams);
// The distinct ids above 0 of a set's lists.
std::vector<int> ItemIds(const IntervalSet& set);

// Reads a stored DailyMealsDB row with its item lists and portions (under the
// row's own user, day and category). An older-form positive reference is
// turned into an item at the front of its interval's list, so every kind
// with items is held in the list form.
DayRecord ReadDay(DbSession& db, const Record& row);

// The day's item-list and portion rows as read, by row ID (nullopt: the day
// had no such row), to tell whether another desk changed them since.
using SideRows = std::map<int, std::optional<RowVersion>>;
// ReadDay that also keeps the versions of the rows it read.
DayRecord ReadDay(DbSession& db, const Record& row, SideRows& versions);
// The versions of a day's rows as they are now (after its own write).
SideRows ReadSideRows(DbSession& db, const DayRecord& day);
// The first row of "select * from DailyMealsDB" + where-suffix, read as above.
std::optional<DayRecord> ReadDayWhere(DbSession& db, std::string_view whereSuffix);
// " where day = d and category = c and UserID = u"
std::string DayKeySuffix(int day, int category, int user);

// Nutrients of catalogue items by id.
std::map<int, Nutrients> LookUpNutrients(DbSession& db, const std::vector<int>& ids);
// Names of catalogue items by id.
std::map<int, std::string> LookUpNames(DbSession& db, const std::vector<int>& ids);

// Writes the item lists of a kind (MealExtDB) and the portions
// (MealPortionsDB) under the given ids: an existing row is updated ('N'
// stays, anything else becomes 'U'; HandheldUID untouched), a missing one
// added with HandheldUID 0 and 'N'.
// With `shown` (the row as a page showed it, nullopt: it had none) the write
// is made only while the row is still so; `changedSinceShown` then tells a
// refusal for that.
bool WriteItemLists(DbSession& db, int id, const IntervalSet& set, const std::optional<RowVersion>* shown = nullptr,
                    bool* changedSinceShown = nullptr);
bool WritePortions(DbSession& db, int id, const Portions& portions, const std::optional<RowVersion>* shown = nullptr,
                   bool* changedSinceShown = nullptr);

}  // namespace vexlo::meallog
