/*
 * Reads the plan and actual rows of an aerobics day into AerobicsReportDay records and writes them
 * into page cells whose ids begin with 'p' or 'a'. ShowDay leads: it has the page build both
 * minute tables, then lets ShowSide fill the cells. The list of days is held together with the
 * user it was read for, so FirstDay can reuse what FillDays fetched.
 */
#include "AerobicsReport.h"

#include "ReportText.h"
#include "controllers/logs/AerobicsLog.h"
#include "controllers/logs/DayLists.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

namespace {
constexpr const char* kTable = "DailyAerobicsDB";
constexpr const char* kTitle = " Daily Aerobics Report - Vexlo";
const char* const kTimeCells[] = {"sttime", "fintime", "minutes"};

std::string Cell(char side, const char* what) { return std::string(1, side) + what; }
// Minutes count from 1, so minute 7 of the actual side is the cell "ai7".
std::string MinuteCell(char side, int minute) { return std::string(1, side) + "i" + std::to_string(minute); }

AerobicsReportDay ReadAerobicsDay(const Record& row) {
    AerobicsReportDay day;
    day.start = logs::ReadTime(row.Text("starttime"));
    day.end = logs::ReadTime(row.Text("endtime"));
    day.date = logs::ReadDate(row.Text("date"));
    day.totalMinutes = logs::ReadTotalMinutes(row);
    day.exercise = static_cast<int>(row.Int("exercise").value_or(0));
    // The total must be read first because it is passed on here. ShowSide later takes one entry
    // per minute without a bounds check, so the list needs at least totalMinutes entries.
    day.intensities = logs::ReadIntensities(row.Text("intensity"), day.totalMinutes);
    day.note = row.Text("note");
    return day;
}
}  // namespace

CAerobicsReport::CAerobicsReport() : CDayReport(kTable, " where category = 0 and UserID = 0", kTitle) {}

// Queries the days afresh on each call, even for the same user, and so renews the list FirstDay
// relies on.
void CAerobicsReport::FillDays(PageDocument& doc, int user) {
    days_ = ListDaysOfType(user, calendar::kAerobics);
    daysUser_ = user;
    std::vector<OptionItem> options;
    for (int day : days_) options.push_back({std::to_string(day), std::to_string(day)});
    doc.ClearSelect("day");
    doc.FillSelect("day", options);
}

int CAerobicsReport::FirstDay(int user) {
    // daysUser_ starts at -1, so the first call for a real user queries the days; later calls for
    // that user reuse the list.
    if (daysUser_ != user) {
        days_ = ListDaysOfType(user, calendar::kAerobics);
        daysUser_ = user;
    }
    // A user without aerobics days gets day 2.
    return days_.empty() ? 2 : days_.front();
}

void CAerobicsReport::BuildTables(PageDocument& doc, char side, int minutes) {
    const char* button = side == 'p' ? "toBuildButton" : "toABuildButton";
    // The page's builder takes the number of minutes from the button's value, so the value has to
    // be set before the click.
    doc.SetElementValue(button, std::to_string(minutes));
    doc.FireElementEvent(button, "click");
}

bool CAerobicsReport::ShowDay(PageDocument& doc, int user, int day) {
    const auto planRow = ReadDayRow(kTable, day, 0, user);
    // Without a plan nothing is shown, even if an actual exists, and the page has not been touched
    // yet.
    if (!planRow) return false;
    const AerobicsReportDay plan = ReadAerobicsDay(*planRow);
    // An actual that is missing or cannot be read: its table has the plan's
    // minutes, every cell blank.
    std::optional<AerobicsReportDay> actual;
    if (const auto actualRow = ReadDayRow(kTable, day, 1, user)) actual = ReadAerobicsDay(*actualRow);

    // The tables come before the ShowSide calls, which write into the minute cells that the build
    // creates.
    BuildTables(doc, 'p', plan.totalMinutes);
    BuildTables(doc, 'a', actual ? actual->totalMinutes : plan.totalMinutes);
    // The date is taken from the actual when there is one, otherwise from the plan.
    const AerobicsReportDay& shown = actual ? *actual : plan;
    doc.SetElementText("date", shown.date ? reports::ReportDate(*shown.date) : "");
    std::string note = "Plan:\n" + plan.note;
    if (actual) note += "\nActual:\n" + actual->note;
    ShowNote(doc, note);
    ShowSide(doc, 'p', &plan, plan.totalMinutes);
    ShowSide(doc, 'a', actual ? &*actual : nullptr, plan.totalMinutes);
    return true;
}

// The minutes argument counts only when record is null; a real record brings its own total.
void CAerobicsReport::ShowSide(PageDocument& doc, char side, const AerobicsReportDay* record, int minutes) {
    const std::string blank = " ";
    if (!record) {
        for (const char* cell : kTimeCells) doc.SetElementText(Cell(side, cell), blank);
        doc.SetElementText(Cell(side, "exercise"), blank);
        for (int m = 1; m <= minutes; ++m) doc.SetElementText(MinuteCell(side, m), blank);
        return;
    }
    doc.SetElementText(Cell(side, "sttime"), record->start ? reports::ReportTime(*record->start) : blank);
    doc.SetElementText(Cell(side, "fintime"), record->end ? reports::ReportTime(*record->end) : blank);
    doc.SetElementText(Cell(side, "minutes"), std::to_string(record->totalMinutes));
    const auto names = ExerciseNames({record->exercise});
    const auto name = names.find(record->exercise);
    // An exercise id without a name leaves the cell empty.
    doc.SetElementText(Cell(side, "exercise"), name == names.end() ? std::string() : name->second);
    // Minutes past the stored list stay blank.
    for (int m = 1; m <= record->totalMinutes; ++m) {
        // Minute 1 is entry 0 of the list.
        const int level = record->intensities[static_cast<std::size_t>(m - 1)];
        doc.SetElementText(MinuteCell(side, m), level == logs::kMissingIntensity ? std::string() : std::to_string(level));
    }
}

void CAerobicsReport::ClearReport(PageDocument& doc) {
    // Fresh tables hold no figures; the other cells are emptied.
    BuildTables(doc, 'p', kEmptyTableMinutes);
    BuildTables(doc, 'a', kEmptyTableMinutes);
    for (char side : {'p', 'a'})
        for (const char* cell : kTimeCells) doc.SetElementText(Cell(side, cell), "");
    doc.SetElementText("date", "");
    ShowNote(doc, "");
}

}  // namespace vexlo
