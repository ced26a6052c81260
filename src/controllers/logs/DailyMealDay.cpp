/*
 * Turns a DailyMealsDB row and its rows in MealExtDB and MealPortionsDB into one DayRecord, and
 * writes the two side tables back; the day row itself is written by the controller. Reading starts
 * from fresh intervals, lays the stored times and lists over them and folds older single
 * references into the lists. A read can also record each side row's version. The writers take that
 * version back and put it into the update's condition, so a row that changed in between is refused
 * and not overwritten. The text, time and nutrient helpers touch no database and work only on the
 * values passed in.
 */
#include "DailyMealDay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "data/DbSession.h"
#include "data/RecordConventions.h"
#include "pagehost/PageHelpers.h"

namespace vexlo::meallog {

namespace {
// Trims spaces and tabs, then demands that the whole rest be a number: " 12" gives 12, while
// "12a", "1 2", "+5" and a value too large for int give nullopt.
std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Only whole numbers of the program's own making reach SQL text this way.
std::string IdList(const std::vector<int>& ids) {
    // No trailing comma here, unlike the stored list form: {12,7} gives "12,7", ready for an SQL
    // "in (...)". An empty vector gives empty text, so callers return before building a query from
    // it.
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// Keeps "no list" apart from "empty list": an absent list is stored as NULL, an emptied one as
// empty text, and reading restores the same difference.
Value ListValue(const ItemList& list) {
    if (!list) return std::monostate{};
    return FormatItemList(*list);
}

// The attribute an update leaves: 'N' stays, anything else becomes 'U'.
std::int64_t UpdatedAttribute(const std::optional<Value>& stored) {
    // A row still marked new stays new after an edit. An attribute that could not be read counts
    // as not new and gives 'U'.
    return stored && ReadAttribute(*stored) == SyncAttribute::New ? 'N' : 'U';
}
}  // namespace

std::vector<int> ParseItemList(std::string_view text) {
    std::vector<int> ids;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (const auto id = WholeNumber(piece)) ids.push_back(*id);
        // Without this break the last piece would never be consumed: npos + 1 wraps to 0 and
        // nothing would be removed. With a trailing comma, as in "12,7,", the text runs empty and
        // the loop condition ends it instead.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

std::string FormatItemList(const std::vector<int>& ids) {
    std::string out;
    for (int id : ids) out += std::to_string(id) + ",";
    return out;
}

// An item may be in an interval more than once, and one removal takes out one helping: {12,7,12}
// without 12 becomes {7,12}.
bool RemoveFirstItem(std::vector<int>& ids, int id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
}

// The interval is 0-based: 0 gives 8:00 and the last, 5, gives 8 + 2 * 5 = 18:00.
TimeOfDay DefaultIntervalTime(int interval) { return {8 + 2 * interval, 0, 0}; }

std::optional<TimeOfDay> ParseTime(std::string_view text) {
    int h = -1, m = -1, s = 0;
    const std::string t(text);
    const int n = std::sscanf(t.c_str(), "%d:%d:%d", &h, &m, &s);
    // Two numbers are enough, since seconds keep their 0 when absent: "8:30" gives 08:30:00, while
    // "24:00" fails the range check.
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return TimeOfDay{h, m, s};
}

std::string FormatTime(const TimeOfDay& time) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return buffer;
}

// Only the times are filled. The key stays 0 and the lists stay absent, which is how a kind
// without item lists looks.
IntervalSet IntervalSet::Fresh() {
    IntervalSet set;
    for (int i = 0; i < kIntervals; ++i) set.times[i] = DefaultIntervalTime(i);
    return set;
}

// n counts from 1 in column names while the arrays count from 0, so callers pass i + 1.
std::string RefColumn(int kind, int n) { return (kind == 0 ? "MealRef" : "SuppRef") + std::to_string(n); }
std::string TimeColumn(int kind, int n) { return (kind == 0 ? "MealTime" : "SuppTime") + std::to_string(n); }
std::string FlagColumn(int kind, int n) { return (kind == 0 ? "MealFlag" : "SuppFlag") + std::to_string(n); }

// The result 0 can mean "in order" because the first interval with items has nothing before it to
// break against, so index 0 is never reported. With items at 08:00, 10:00 and 09:00 the result is
// 2.
int TimeOrderBreak(const IntervalSet& set) {
    std::optional<TimeOfDay> previous;
    for (int i = 0; i < kIntervals; ++i) {
        const ItemList& list = set.lists[i];
        // Intervals without items are passed over and do not move `previous`, so their times
        // cannot cause a break.
        if (!list || list->empty() || list->front() == 0) continue;
        // Equal times are a break too.
        if (previous && !(set.times[i] > *previous)) return i;
        previous = set.times[i];
    }
    return 0;
}

// Walks the lists themselves and not the distinct ids, so an item eaten twice counts twice
// although the catalogue was queried for it once.
Nutrients SumNutrients(const IntervalSet& set, const std::map<int, Nutrients>& catalogue) {
    Nutrients sum;
    for (const ItemList& list : set.lists) {
        if (!list) continue;
        for (int id : *list) {
            if (id <= 0) continue;
            const auto it = catalogue.find(id);
            if (it == catalogue.end()) continue;
            sum.protein += it->second.protein;
            sum.carbs += it->second.carbs;
            sum.fats += it->second.fats;
            sum.calories += it->second.calories;
        }
    }
    return sum;
}

Nutrients AsPercentages(const Nutrients& grams) {
    const float total = grams.protein + grams.carbs + grams.fats;
    // Guards the division below. Grams of 10, 25 and 15 total 50 and become 20, 50 and 30 percent.
    if (grams.protein == 0 && grams.carbs == 0 && grams.fats == 0) return grams;
    return {grams.protein / total * 100, grams.carbs / total * 100, grams.fats / total * 100, grams.calories};
}

// The set drops duplicates and leaves the ids in ascending order, which keeps the catalogue query
// short.
std::vector<int> ItemIds(const IntervalSet& set) {
    std::set<int> ids;
    for (const ItemList& list : set.lists)
        if (list)
            for (int id : *list)
                if (id > 0) ids.insert(id);
    return {ids.begin(), ids.end()};
}

// Starts with a space because callers append it straight to a table name.
std::string DayKeySuffix(int day, int category, int user) {
    return " where day = " + std::to_string(day) + " and category = " + std::to_string(category) +
           " and UserID = " + std::to_string(user);
}

namespace {
constexpr const char* kListTable = "MealExtDB";
constexpr const char* kPortionTable = "MealPortionsDB";

// "select * from <table> where ID in (...)", with each row's version when asked for.
std::vector<Record> ReadSideRows(DbSession& db, const char* table, const std::string& ids, SideRows* versions) {
    // Callers that will not write the day back under a check pass null and get the plain query.
    if (!versions) return db.Query(std::string("select * from ") + table + " where ID in (" + ids + ")");
    const RowVersioning versioning = RowVersioning::ForTable(db, table);
    // The version travels as an extra column of the same select, so the row and its version come
    // from one read.
    const std::string version = versioning.Known() ? ", " + versioning.SelectExpression() : "";
    auto rows = db.Query(std::string("select *") + version + " from " + table + " where ID in (" + ids + ")");
    for (Record& r : rows) {
        // Files the version under the row's ID, the key the write later looks it up by.
        auto v = versioning.Take(r);
        if (const auto id = r.Int("ID")) (*versions)[static_cast<int>(*id)] = std::move(v);
    }
    return rows;
}

// Declared ahead because both public readers below call it before its definition.
DayRecord ReadDayRows(DbSession& db, const Record& row, SideRows* versions);

// Adds " AND <unchanged>" for a row shown; false when the row shown is not
// the one there now (it was added since).
bool ShownCondition(DbSession& db, const char* table, bool exists, const std::optional<RowVersion>* shown,
                    std::string& condition, std::vector<Value>& params, bool* changedSinceShown) {
    // `shown` has two levels: a null pointer asks for no check, while a pointer to nullopt says
    // the page saw no row.
    if (!shown) return true;
    // Catches both directions: a row that appeared since it was shown and a row that has gone
    // since.
    if (exists != shown->has_value()) {
        if (changedSinceShown) *changedSinceShown = true;
        return false;
    }
    if (!exists) return true;
    // The extra placeholders come after the ID's in the SQL, so the caller must append these
    // parameters after the ID.
    const SqlCondition unchanged = RowVersioning::ForTable(db, table).Unchanged(**shown);
    condition += unchanged.sql;
    params.insert(params.end(), unchanged.params.begin(), unchanged.params.end());
    return true;
}

// Runs a checked update: true when it wrote the row.
bool CheckedUpdate(DbSession& db, const std::string& sql, const std::vector<Value>& params, bool checked,
                   bool* changedSinceShown) {
    const auto changed = db.ExecuteCounted(sql, params);
    // A failed statement leaves the flag alone, so the caller can tell an error from a change made
    // elsewhere.
    if (!changed) return false;
    // The version is part of the where clause, so zero rows written means the row no longer
    // matched what was shown.
    if (checked && *changed == 0) {
        if (changedSinceShown) *changedSinceShown = true;
        return false;
    }
    return true;
}
}  // namespace

DayRecord ReadDay(DbSession& db, const Record& row) { return ReadDayRows(db, row, nullptr); }

DayRecord ReadDay(DbSession& db, const Record& row, SideRows& versions) {
    // Versions kept from a day read earlier must not be taken for this day's.
    versions.clear();
    DayRecord day = ReadDayRows(db, row, &versions);
    // A row the day does not have yet is a row it had none of when shown.
    const int regularId = MealExtId(day.user, day.day, day.category, 0);
    // try_emplace leaves the versions just read in place and fills only the gaps, so all three IDs
    // have an entry and a later write is checked even where no row existed.
    for (int id : {regularId, regularId + 1, MealPortionId(day.user, day.day, day.category)})
        versions.try_emplace(id, std::nullopt);
    return day;
}

// Run after the day's own write. Without it the next save would compare with versions that this
// write had already replaced, and be refused.
SideRows ReadSideRows(DbSession& db, const DayRecord& day) {
    SideRows versions;
    const int regularId = MealExtId(day.user, day.day, day.category, 0);
    ReadSideRows(db, kListTable, std::to_string(regularId) + ", " + std::to_string(regularId + 1), &versions);
    const int portionsId = MealPortionId(day.user, day.day, day.category);
    ReadSideRows(db, kPortionTable, std::to_string(portionsId), &versions);
    for (int id : {regularId, regularId + 1, portionsId}) versions.try_emplace(id, std::nullopt);
    return versions;
}

namespace {
DayRecord ReadDayRows(DbSession& db, const Record& row, SideRows* versions) {
    DayRecord day;
    day.day = static_cast<int>(row.Int("day").value_or(1));
    // Any stored category other than 1 is read as a plan, 0.
    day.category = row.Int("category").value_or(0) == 1 ? 1 : 0;
    day.user = static_cast<int>(row.Int("UserID").value_or(0));
    // A missing or impossible date becomes today, so the record always carries a usable one.
    if (const auto date = Date::FromIso(row.Text("date")); date && date->IsValid()) day.date = *date;
    else day.date = ProgramClock::Today();
    day.water = static_cast<int>(row.Int("Water").value_or(0));
    day.note = row.Text("Note");

    // Both kinds' item lists in one look-up.
    const int regularId = MealExtId(day.user, day.day, day.category, 0);
    const auto extRows =
        ReadSideRows(db, kListTable, std::to_string(regularId) + ", " + std::to_string(regularId + 1), versions);
    for (int kind = 0; kind < kKinds; ++kind) {
        IntervalSet& set = day.sets[kind];
        // Starts from the default times, so a stored time that cannot be parsed leaves the default
        // for that interval.
        set = IntervalSet::Fresh();
        std::array<int, kIntervals> refs{};
        for (int i = 0; i < kIntervals; ++i) {
            refs[i] = static_cast<int>(row.Int(RefColumn(kind, i + 1)).value_or(0));
            if (const auto time = ParseTime(row.Text(TimeColumn(kind, i + 1)))) set.times[i] = *time;
        }
        // The supplements row has the ID right after the regular one; the query above relies on
        // the same spacing.
        const int id = regularId + kind;
        const Record* ext = nullptr;
        for (const Record& candidate : extRows)
            if (candidate.Int("ID") == id) {
                ext = &candidate;
                break;
            }
        bool converted = false;
        for (int i = 0; i < kIntervals; ++i) {
            if (ext) {
                const Value& stored = ext->Get("Foods" + std::to_string(i + 1));
                // NULL leaves the list absent; empty text gives a list that is present but empty.
                if (!IsNull(stored)) set.lists[i] = ParseItemList(AsText(stored));
            }
            // References of -1 and 0 add nothing. A reference of 12 with stored list "7,3," gives
            // {12,7,3}.
            if (refs[i] > 0) {
                // The older form: the reference is an item of its own. It goes
                // to the front of the list and the interval is held as a list.
                std::vector<int> items{refs[i]};
                if (set.lists[i]) items.insert(items.end(), set.lists[i]->begin(), set.lists[i]->end());
                set.lists[i] = std::move(items);
                converted = true;
            }
        }
        // A converted kind gets its key even without a MealExtDB row. The next save then writes
        // the list and stores -1 as the reference, so the item is not put in front a second time.
        set.key = ext || converted ? id : 0;
    }

    const int portionsId = MealPortionId(day.user, day.day, day.category);
    const auto portions = ReadSideRows(db, kPortionTable, std::to_string(portionsId), versions);
    if (!portions.empty()) {
        day.portions.key = portionsId;
        // The column order fixes the meaning of each index in `values` and must match the order in
        // WritePortions.
        const char* columns[] = {"ProteinPortions", "CarbPortions", "VegPortions", "PortionsExtra1", "PortionsExtra2"};
        for (int i = 0; i < 5; ++i) day.portions.values[i] = static_cast<int>(portions.front().Int(columns[i]).value_or(0));
    }
    return day;
}
}  // namespace

// Takes the first row only, so the suffix should single out one day.
std::optional<DayRecord> ReadDayWhere(DbSession& db, std::string_view whereSuffix) {
    auto rows = db.Query("select * from " + std::string(kDayTable) + std::string(whereSuffix));
    if (rows.empty()) return std::nullopt;
    return ReadDay(db, rows.front());
}

std::map<int, Nutrients> LookUpNutrients(DbSession& db, const std::vector<int>& ids) {
    std::map<int, Nutrients> out;
    // An empty "in ()" is not something to send to the database, so no ids means no query.
    if (ids.empty()) return out;
    for (const Record& row : db.Query("select ID, protein, total_carbs, total_fat, calories from MealsSetupDB where ID in (" +
                                      IdList(ids) + ")")) {
        const auto id = AsInt(row.At(0));
        // The first row of an ID wins; rows without a readable ID are skipped, and missing amounts
        // below count as 0.
        if (!id || out.count(static_cast<int>(*id))) continue;
        out[static_cast<int>(*id)] = {static_cast<float>(AsDouble(row.At(1)).value_or(0)),
                                      static_cast<float>(AsDouble(row.At(2)).value_or(0)),
                                      static_cast<float>(AsDouble(row.At(3)).value_or(0)),
                                      static_cast<float>(AsDouble(row.At(4)).value_or(0))};
    }
    return out;
}

// Ids the catalogue lacks are simply absent from the result; the page then shows such an item with
// an empty name.
std::map<int, std::string> LookUpNames(DbSession& db, const std::vector<int>& ids) {
    std::map<int, std::string> out;
    if (ids.empty()) return out;
    for (const Record& row : db.Query("select ID, meal from MealsSetupDB where ID in (" + IdList(ids) + ")")) {
        const auto id = AsInt(row.At(0));
        if (id && !out.count(static_cast<int>(*id))) out[static_cast<int>(*id)] = AsText(row.At(1));
    }
    return out;
}

bool WriteItemLists(DbSession& db, int id, const IntervalSet& set, const std::optional<RowVersion>* shown,
                    bool* changedSinceShown) {
    std::vector<Value> params;
    // One parameter for each interval, in the order Foods1 to Foods6 of both statements below.
    for (const ItemList& list : set.lists) params.push_back(ListValue(list));
    const auto count = db.Count("select count(*) from MealExtDB where id = ?", {std::int64_t{id}});
    if (!count) return false;
    std::string condition = " where ID = ?";
    std::vector<Value> checks;
    // Refuses before anything is written when the row's existence differs from what was shown.
    if (!ShownCondition(db, kListTable, *count > 0, shown, condition, checks, changedSinceShown)) return false;
    if (*count > 0) {
        // Parameters must follow the placeholders: six lists, Attribute, ID, then the version
        // check.
        params.emplace_back(UpdatedAttribute(db.QueryValue("select Attribute from MealExtDB where ID = ?", {std::int64_t{id}})));
        params.emplace_back(std::int64_t{id});
        params.insert(params.end(), checks.begin(), checks.end());
        return CheckedUpdate(db,
                             "update MealExtDB set Foods1 = ?, Foods2 = ?, Foods3 = ?, Foods4 = ?, Foods5 = ?, Foods6 = ?, "
                             "Attribute = ?" + condition,
                             params, shown != nullptr, changedSinceShown);
    }
    // The insert names ID first, so it goes in front of the lists already collected.
    params.insert(params.begin(), std::int64_t{id});
    params.emplace_back(std::int64_t{0});
    params.emplace_back(std::int64_t{'N'});
    return db.Execute(
        "insert into MealExtDB (ID, Foods1, Foods2, Foods3, Foods4, Foods5, Foods6, HandheldUID, Attribute) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        params);
}

// Follows the same steps as WriteItemLists, with five numbers in place of six lists.
bool WritePortions(DbSession& db, int id, const Portions& portions, const std::optional<RowVersion>* shown,
                   bool* changedSinceShown) {
    std::vector<Value> params;
    for (int v : portions.values) params.emplace_back(std::int64_t{v});
    const auto count = db.Count("select count(*) from MealPortionsDB where id = ?", {std::int64_t{id}});
    if (!count) return false;
    std::string condition = " where ID = ?";
    std::vector<Value> checks;
    if (!ShownCondition(db, kPortionTable, *count > 0, shown, condition, checks, changedSinceShown)) return false;
    if (*count > 0) {
        // After the five values come Attribute, ID and the version check, in placeholder order.
        params.emplace_back(
            UpdatedAttribute(db.QueryValue("select Attribute from MealPortionsDB where ID = ?", {std::int64_t{id}})));
        params.emplace_back(std::int64_t{id});
        params.insert(params.end(), checks.begin(), checks.end());
        return CheckedUpdate(db,
                             "update MealPortionsDB set ProteinPortions = ?, CarbPortions = ?, VegPortions = ?, "
                             "PortionsExtra1 = ?, PortionsExtra2 = ?, Attribute = ?" + condition,
                             params, shown != nullptr, changedSinceShown);
    }
    params.insert(params.begin(), std::int64_t{id});
    params.emplace_back(std::int64_t{0});
    params.emplace_back(std::int64_t{'N'});
    return db.Execute(
        "insert into MealPortionsDB (ID, ProteinPortions, CarbPortions, VegPortions, PortionsExtra1, PortionsExtra2, "
        "HandheldUID, Attribute) values (?, ?, ?, ?, ?, ?, ?, ?)",
        params);
}

}  // namespace vexlo::meallog
