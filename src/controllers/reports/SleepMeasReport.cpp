/*
 * Shows one stored night in four cells. The base class picks the row; ShowCells parses the two
 * time texts for ClockText, formats the hours with Figure and turns the quality code into a word.
 */
#include "SleepMeasReport.h"

#include "controllers/logs/DayLists.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ScriptText.h"

namespace vexlo {

// The sleep report shows the vital report's title.
CSleepMeasReport::CSleepMeasReport() : CMeasurementReport("SleepDB", " Vital Measurement Report - Vexlo", 4) {}

std::string CSleepMeasReport::ClockText(const std::optional<TimeOfDay>& time) {
    if (!time) return "";
    const Clock12 clock = To12Hour(*time);
    return FormatC("%02d:%02d %s", clock.hour, clock.minute, clock.pm ? "PM" : "AM");
}

const char* CSleepMeasReport::QualityText(std::int64_t code) {
    switch (code) {
        case 0: return "Sufficient";
        case 1: return "Good";
        case 2: return "Excellent";
        case 3: return "In-Sufficient";
        default: return "Not Known";
    }
}

void CSleepMeasReport::ShowCells(PageDocument& doc, const Record& row, int) {
    doc.SetElementText("measure1", ClockText(logs::ReadTime(row.Text("SleepTime"))));
    doc.SetElementText("measure2", ClockText(logs::ReadTime(row.Text("WakeupTime"))));
    doc.SetElementText("measure3", Figure(row.Real("Hours").value_or(0.0)));
    // A missing quality becomes -1, which no case matches, so it reads "Not Known"; a default of 0
    // would claim "Sufficient".
    doc.SetElementText("measure4", QualityText(row.Int("Quality").value_or(-1)));
}

}  // namespace vexlo
