/*
 * Supplies the meal part of the day report. CDayReport chooses the user and day and calls ShowDay,
 * which reads the plan row (category 0) and the actual row (category 1), gathers the item ids of
 * both, looks their names up together and then writes the cells. The kind shown is state that
 * ShowDay reads, so it has to be set before the call. Without a plan, ShowDay returns false before
 * it has written anything, and the undo in the callers relies on that.
 */
#include "DailyMealReport.h"

#include <set>

#include "ReportText.h"
#include "controllers/logs/DailyMealDay.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

namespace {
constexpr const char* kTitle = " Daily Meal Report - Vexlo";
constexpr const char* kNotSelected = "Not Selected";
constexpr const char kSides[] = {'p', 'a'};

// Cell('p', "time", 3) gives "ptime3"; with n left at 0 no number is added, so Cell('a',
// "_total_water") gives "a_total_water".
std::string Cell(char side, const char* format, int n = 0) {
    std::string out(1, side);
    out += format;
    if (n > 0) out += std::to_string(n);
    return out;
}

// One stored day with the references its intervals were stored with.
struct MealReportDay {
    meallog::DayRecord day;
    // Indexed [kind][interval - 1]. Kept beside the record because the sign of a reference tells a
    // single item from a list.
    std::array<std::array<int, meallog::kIntervals>, meallog::kKinds> refs{};
};
}  // namespace

CDailyMealReport::CDailyMealReport()
    : CDayReport(meallog::kDayTable, " where category = 0 and UserID = 0", kTitle) {}

std::string CDailyMealReport::ItemNames(const std::vector<int>& ids, const std::map<int, std::string>& names) {
    std::string out;
    for (int id : ids) {
        // Ids of 0 or below, and ids without a name, are left out without an empty line; a
        // repeated id repeats its name.
        if (id <= 0) continue;
        const auto it = names.find(id);
        if (it == names.end()) continue;
        if (!out.empty()) out += "\n";
        out += it->second;
    }
    return out.empty() ? kNotSelected : out;
}

void CDailyMealReport::PageStarted(PageDocument&) {
    // A new page shows the regular meals, as its markup does.
    kind_ = 0;
}

bool CDailyMealReport::ShowDay(PageDocument& doc, int user, int day) {
    std::array<std::optional<MealReportDay>, 2> sides;
    for (int category = 0; category <= 1; ++category) {
        const auto row = ReadDayRow(meallog::kDayTable, day, category, user);
        if (!row) {
            // Only the plan is required. Leaving here, before the first write to the page, keeps
            // the report shown before intact; a missing actual just leaves its side unset.
            if (category == 0) return false;
            continue;
        }
        MealReportDay read{meallog::ReadDay(Lookups(), *row), {}};
        // The columns count intervals from 1, the array from 0. A column without a value becomes
        // 0, which means no item.
        for (int kind = 0; kind < meallog::kKinds; ++kind)
            for (int n = 1; n <= meallog::kIntervals; ++n)
                read.refs[kind][n - 1] = static_cast<int>(row->Int(meallog::RefColumn(kind, n)).value_or(0));
        sides[category] = std::move(read);
    }

    // The items of the kind shown: a positive reference is one item of its
    // own, a negative one an item list, 0 none.
    const auto itemsOf = [&](const MealReportDay& side, int n) -> std::vector<int> {
        const int ref = side.refs[kind_][n];
        if (ref > 0) return {ref};
        // A negative reference without a list falls through to no items, so its cell reads "Not
        // Selected".
        if (ref < 0 && side.day.sets[kind_].lists[n]) return *side.day.sets[kind_].lists[n];
        return {};
    };
    // The ids of both sides are collected first, so that one look-up serves plan and actual. The
    // set removes repeats for the query only; the cells still list them.
    std::vector<int> ids;
    for (const auto& side : sides)
        if (side)
            for (int n = 0; n < meallog::kIntervals; ++n)
                for (int id : itemsOf(*side, n)) ids.push_back(id);
    std::set<int> distinct(ids.begin(), ids.end());
    distinct.erase(0);
    const auto names = meallog::LookUpNames(Lookups(), {distinct.begin(), distinct.end()});

    // The plan's note comes first and the actual's follows directly, with no separator between
    // them.
    std::string note;
    for (int c = 0; c < 2; ++c) {
        const char side = kSides[c];
        if (!sides[c]) {
            // A side without a row gets a single space in its cells, unlike ClearReport, which
            // writes empty texts.
            for (const char* cell : {"_total_water", "_total_protein", "_total_carbs"})
                doc.SetElementText(Cell(side, cell), " ");
            for (int n = 1; n <= meallog::kIntervals; ++n) {
                doc.SetElementText(Cell(side, "time", n), " ");
                doc.SetTextAreaValue(Cell(side, "meal", n), " ");
            }
            continue;
        }
        const meallog::DayRecord& record = sides[c]->day;
        note += record.note;
        doc.SetElementText(Cell(side, "_total_water"), std::to_string(record.water));
        for (int n = 1; n <= meallog::kIntervals; ++n) {
            doc.SetElementText(Cell(side, "time", n), reports::ReportTime(record.sets[kind_].times[n - 1]));
            doc.SetTextAreaValue(Cell(side, "meal", n), ItemNames(itemsOf(*sides[c], n - 1), names));
        }
        // A portions key of 0 means that no portions belong to the day; both totals then show 0.
        const bool portions = record.portions.key != 0;
        doc.SetElementText(Cell(side, "_total_protein"), std::to_string(portions ? record.portions.values[0] : 0));
        doc.SetElementText(Cell(side, "_total_carbs"), std::to_string(portions ? record.portions.values[1] : 0));
    }
    // The date comes from the actual when there is one. Otherwise sides[0] can be read without a
    // check, because a missing plan has already returned.
    const meallog::DayRecord& last = sides[1] ? sides[1]->day : sides[0]->day;
    doc.SetElementText("date", reports::ReportDate(last.date));
    ShowNote(doc, note);
    return true;
}

void CDailyMealReport::ClearReport(PageDocument& doc) {
    for (char side : kSides) {
        for (const char* cell : {"_total_water", "_total_protein", "_total_carbs"}) doc.SetElementText(Cell(side, cell), "");
        for (int n = 1; n <= meallog::kIntervals; ++n) {
            doc.SetElementText(Cell(side, "time", n), "");
            doc.SetTextAreaValue(Cell(side, "meal", n), "");
        }
    }
    doc.SetElementText("date", "");
    ShowNote(doc, "");
}

void CDailyMealReport::ShowTitles(PageDocument& doc) {
    // For supplements, interval 3 of the plan side writes "Supplement 3" into "pt3".
    const char* word = kind_ == 1 ? "Supplement " : "Meal ";
    for (char side : kSides)
        for (int n = 1; n <= meallog::kIntervals; ++n) doc.SetElementText(Cell(side, "t", n), word + std::to_string(n));
}

void CDailyMealReport::OnOtherSelect(PageDocument& doc, PageElement& element) {
    if (!EqualsNoCase(element.Name(), "mealsupplement")) return;
    const int kindBefore = kind_;
    // Set before ShowDay, which picks times and items by it. Any list value other than "1" means
    // regular meals.
    kind_ = doc.GetSelectValue("mealsupplement") == "1" ? 1 : 0;
    CurrentUserID = static_cast<std::uint8_t>(user_);
    if (ShowDay(doc, user_, day_)) return;
    // The day shown lost its plan meanwhile: the page keeps what it shows,
    // in the kind it shows.
    reports::ShowNotYetPerformed();
    // ShowDay wrote nothing, so the kind, its list and the titles go back together to match the
    // cells still on the page.
    kind_ = kindBefore;
    doc.SetSelectValue("mealsupplement", std::to_string(kind_));
    ShowTitles(doc);
    SelectShown(doc);
}

}  // namespace vexlo
