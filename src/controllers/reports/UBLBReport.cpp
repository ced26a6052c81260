/*
 * Builds the page of one weight-workout day, plan and actual side by side. ShowDay reads the plan
 * row and, if there is one, the actual row through ReadDay, looks up exercise names and weights
 * for both, and lets ShowSide write each side. The family given to the constructor supplies the
 * table, the day type and the body parts, so the same code serves upper and lower body. The day
 * list is kept in days_ along with the user it belongs to, which FillDays and FirstDay share.
 */
#include "UBLBReport.h"

#include <cstdio>
#include <set>

#include "ReportText.h"
#include "controllers/logs/DailyLowerBodyDB.h"
#include "controllers/logs/DailyUpperBodyDB.h"
#include "controllers/logs/DayLists.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"

namespace vexlo {

namespace {
constexpr int kSets = 6;
const char* const kSetFields[] = {"reps", "weight", "minutes", "intensity"};
const char* const kTimeCells[] = {"sttime", "fintime", "minutes"};

// Builds a cell id from side, name and set number: 'p', "reps" and 7 give "preps7". With n left at
// 0 no number is added, as in "psttime".
std::string Cell(char side, const char* what, int n = 0) {
    return std::string(1, side) + what + (n > 0 ? std::to_string(n) : "");
}

std::string Decimal(int n) { return std::to_string(n); }

std::string TwoDecimals(float weight) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(weight));
    return text;
}
}  // namespace

const WorkoutReportFamily& CUBLBReport::Upper() {
    // The report keeps only a reference to its family, so the family must outlive it; a
    // function-local static lasts until the program ends.
    static const WorkoutReportFamily family{"DailyUpperBodyDB", " Daily Upper Body Exercise Report - Vexlo",
                                            calendar::kUpperBody,
                                            {"chest", "shoulders", "back", "triceps", "biceps"},
                                            CDailyUpperBodyDB::FamilyTable()};
    return family;
}

const WorkoutReportFamily& CUBLBReport::Lower() {
    // Four body parts make 24 numbered sets a side, against 30 for the five of the upper body.
    static const WorkoutReportFamily family{"DailyLowerBodyDB", " Daily Lower Body Exercise Report - Vexlo",
                                            calendar::kLowerBody,
                                            {"quads", "hamstrings", "calves", "abs"},
                                            CDailyLowerBodyDB::FamilyTable()};
    return family;
}

CUBLBReport::CUBLBReport(const WorkoutReportFamily& family)
    : CDayReport(family.table, " where category = 0 and UserID =0", family.title), family_(family) {}

void CUBLBReport::FillDays(PageDocument& doc, int user) {
    // Always reads the list anew, so a following FirstDay for the same user needs no second query.
    days_ = ListDaysOfType(user, family_.dayType);
    daysUser_ = user;
    std::vector<OptionItem> options;
    for (int day : days_) options.push_back({std::to_string(day), std::to_string(day)});
    doc.ClearSelect("day");
    doc.FillSelect("day", options);
}

int CUBLBReport::FirstDay(int user) {
    // A list already read for this user is reused as it is. After the rows change, FillDays has to
    // run first, or the first day may come from the old list.
    if (daysUser_ != user) {
        days_ = ListDaysOfType(user, family_.dayType);
        daysUser_ = user;
    }
    // A user without days gets day 1, since front() must not be called on an empty vector.
    return days_.empty() ? 1 : days_.front();
}

WorkoutReportDay CUBLBReport::ReadDay(const Record& row) {
    WorkoutReportDay day;
    day.start = logs::ReadTime(row.Text("starttime"));
    day.end = logs::ReadTime(row.Text("endtime"));
    day.date = logs::ReadDate(row.Text("date"));
    day.note = row.Text("note");
    // The code that shows the blocks checks each index against their number, so fewer blocks than
    // body parts only leave cells blank.
    logs::ReadBlocks(family_.log, row, day.blocks);
    return day;
}

bool CUBLBReport::ShowDay(PageDocument& doc, int user, int day) {
    // The third argument picks the record: 0 is the plan, 1 the actual. Without a plan nothing is
    // written to the page, even if an actual exists.
    const auto planRow = ReadDayRow(family_.table, day, 0, user);
    if (!planRow) return false;
    const WorkoutReportDay plan = ReadDay(*planRow);
    // An actual that is missing or cannot be read leaves its cells blank.
    std::optional<WorkoutReportDay> actual;
    if (const auto actualRow = ReadDayRow(family_.table, day, 1, user)) actual = ReadDay(*actualRow);
    // Decides the exercise names and the date only; the sets and times of both records are shown
    // on their own sides.
    const WorkoutReportDay& shown = actual ? *actual : plan;

    // Exercise names: the actual's when there is one. A name that is not in
    // the catalogue is empty.
    std::vector<int> exercises;
    for (const auto& block : shown.blocks) {
        exercises.push_back(block.exercise1to5);
        exercises.push_back(block.exercise6);
    }
    const auto names = ExerciseNames(exercises);
    const auto nameOf = [&](int id) {
        const auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    };
    for (std::size_t b = 0; b < family_.cellPrefixes.size(); ++b) {
        const logs::BodyPartBlock* block = b < shown.blocks.size() ? &shown.blocks[b] : nullptr;
        for (int k = 1; k <= kSets; ++k) {
            // Sets 1 to 5 share one exercise and set 6 has its own, so k = 5 still takes
            // exercise1to5.
            const int id = !block ? 0 : (k < kSets ? block->exercise1to5 : block->exercise6);
            doc.SetElementText(family_.cellPrefixes[b] + std::to_string(k), block ? nameOf(id) : "");
        }
    }

    // Weights of both sides in one look-up; an unknown weight is 0.
    std::set<int> weightIds;
    for (const WorkoutReportDay* record : {&plan, actual ? &*actual : static_cast<const WorkoutReportDay*>(nullptr)})
        if (record)
            for (const auto& block : record->blocks)
                for (const auto& set : block.sets) weightIds.insert(set.weight);
    std::map<int, float> weights;
    // Without ids the query would end in "in ()", which many SQL dialects reject. Ids 4 and 9 give
    // the list "4,9"; the set has already removed duplicates.
    if (!weightIds.empty()) {
        std::string list;
        for (int id : weightIds) list += (list.empty() ? "" : ",") + std::to_string(id);
        for (const Record& row : Lookups().Query("Select ID, Weights from WeightsDB where ID in (" + list + ")")) {
            const auto id = AsInt(row.At(0));
            // If an id comes back more than once, the first row counts.
            if (id && !weights.count(static_cast<int>(*id)))
                weights[static_cast<int>(*id)] = static_cast<float>(AsDouble(row.At(1)).value_or(0));
        }
    }

    doc.SetElementText("date", shown.date ? reports::ReportDate(*shown.date) : "");
    // The "Plan:" heading appears even above an empty note, while "Actual:" appears only when
    // there is an actual record.
    std::string note = "Plan:\n" + plan.note;
    if (actual) note += "\nActual:\n" + actual->note;
    ShowNote(doc, note);
    ShowSide(doc, 'p', &plan, weights);
    // A null record makes ShowSide blank the whole side, so nothing from the day shown before
    // remains there.
    ShowSide(doc, 'a', actual ? &*actual : nullptr, weights);
    return true;
}

void CUBLBReport::ShowSide(PageDocument& doc, char side, const WorkoutReportDay* record,
                           const std::map<int, float>& weights) {
    // A missing side shows a single blank in every cell.
    const std::string blank = " ";
    if (!record) {
        for (const char* cell : kTimeCells) doc.SetElementText(Cell(side, cell), blank);
    } else {
        doc.SetElementText(Cell(side, "sttime"), record->start ? reports::ReportTime(*record->start) : blank);
        doc.SetElementText(Cell(side, "fintime"), record->end ? reports::ReportTime(*record->end) : blank);
        // If either time is missing the result is -1 and the cell stays blank; a workout of 0
        // minutes still shows its 0.
        const int minutes = record->start && record->end ? MinutesBetween(*record->start, *record->end) : -1;
        char text[16];
        std::snprintf(text, sizeof text, "%2d", minutes);
        doc.SetElementText(Cell(side, "minutes"), minutes >= 0 ? std::string(text) : blank);
    }
    const int sets = static_cast<int>(family_.cellPrefixes.size()) * kSets;
    for (int s = 1; s <= sets; ++s) {
        // Sets are numbered straight through the body parts: s = 8 gives block 7 / 6 = 1 and set
        // index 7 % 6 = 1, the second set of the second part.
        const std::size_t b = static_cast<std::size_t>((s - 1) / kSets);
        if (!record || b >= record->blocks.size()) {
            for (const char* field : kSetFields) doc.SetElementText(Cell(side, field, s), blank);
            continue;
        }
        const logs::SetValues& set = record->blocks[b].sets[(s - 1) % kSets];
        const auto weight = weights.find(set.weight);
        doc.SetElementText(Cell(side, "reps", s), Decimal(set.reps));
        // A weight id that the look-up did not find shows "0.00".
        doc.SetElementText(Cell(side, "weight", s), TwoDecimals(weight == weights.end() ? 0.0f : weight->second));
        // The numbered "minutes" cells hold each set's rest; the length of the workout goes to the
        // cell without a number.
        doc.SetElementText(Cell(side, "minutes", s), Decimal(set.rest));
        doc.SetElementText(Cell(side, "intensity", s), Decimal(set.intensity));
    }
}

void CUBLBReport::ClearReport(PageDocument& doc) {
    // Has to cover the same ids that ShowDay and ShowSide write, or parts of an earlier day would
    // stay on the page.
    for (const char* prefix : family_.cellPrefixes)
        for (int k = 1; k <= kSets; ++k) doc.SetElementText(prefix + std::to_string(k), "");
    const int sets = static_cast<int>(family_.cellPrefixes.size()) * kSets;
    for (char side : {'p', 'a'}) {
        for (const char* cell : kTimeCells) doc.SetElementText(Cell(side, cell), "");
        for (int s = 1; s <= sets; ++s)
            for (const char* field : kSetFields) doc.SetElementText(Cell(side, field, s), "");
    }
    doc.SetElementText("date", "");
    ShowNote(doc, "");
}

}  // namespace vexlo
