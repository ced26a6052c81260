/*
 * Moves one sleep record between its row and the page for the dated-sheet base class. Stored times
 * are 24-hour text, while the page splits each into hour, minute and AM/PM lists, so both
 * directions pass through the tracking time helpers. A page value that cannot be read leaves the
 * row's column as it was. The total hours are their own field, neither computed from the two times
 * nor compared with them.
 */
#include "Sleep.h"

#include "TrackingPage.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"

namespace vexlo {

namespace {

// A stored text that is no time leaves the three lists as they are. "23:05:00" selects hour 11,
// minute 5 and PM; seconds are not shown.
void ShowTime(PageDocument& doc, const char* prefix, const std::string& stored) {
    const auto time = tracking::ParseStoredTime(stored);
    if (!time) return;
    const Clock12 clock = To12Hour(*time);
    const std::string p = prefix;
    doc.SetSelectValue(p + "_hours", std::to_string(clock.hour));
    doc.SetSelectValue(p + "_minutes", std::to_string(clock.minute));
    doc.SetSelectValue(p + "_amorpm", clock.pm ? "PM" : "AM");
}

// Read in the page's order: the AM/PM list first, so that the hour is
// converted with its own; nothing is stored unless all three were read.
void ReadTime(PageDocument& doc, const char* prefix, const char* column, Record& row) {
    const std::string p = prefix;
    const std::string amorpm = doc.GetSelectValue(p + "_amorpm");
    const auto minute = tracking::ParseWhole(doc.GetSelectValue(p + "_minutes"));
    const auto hour = tracking::ParseWhole(doc.GetSelectValue(p + "_hours"));
    if ((amorpm != "AM" && amorpm != "PM") || !minute || !hour) return;
    // The hour must be 1 to 12 before StoredHour sees it, as that function does not check. 12, 5
    // and AM are stored as "00:05:00".
    if (*hour < 1 || *hour > 12 || *minute < 0 || *minute > 59) return;
    row.Set(column, tracking::StoredTime({tracking::StoredHour(*hour, amorpm == "PM"), *minute, 0}));
}

}  // namespace

CSleep::CSleep() : CDatedSheet("SleepDB", "Sleep - Vexlo", "night") {}

void CSleep::ShowFields(PageDocument& doc, const Record& row) {
    ShowTime(doc, "start", row.Text("SleepTime"));
    ShowTime(doc, "end", row.Text("WakeupTime"));
    doc.SetTextValue("totalSleep", tracking::TwoDecimals(row.Real("Hours").value_or(0.0)));
    doc.SetSelectValue("sleepQuality", std::to_string(row.Int("Quality").value_or(0)));
}

void CSleep::ReadFields(PageDocument& doc, Record& row, bool) {
    ReadTime(doc, "start", "SleepTime", row);
    ReadTime(doc, "end", "WakeupTime", row);
    if (const auto hours = tracking::ParseDecimal(doc.GetTextValue("totalSleep")))
        row.Set("Hours", tracking::AsStoredFloat(*hours));
    // A quality outside 0 to 3 is dropped and the row keeps its former one.
    if (const auto quality = tracking::ParseWhole(doc.GetSelectValue("sleepQuality")); quality && *quality >= 0 && *quality <= 3)
        row.Set("Quality", std::int64_t{*quality});
    // The handheld's two further values: always 0 from the desktop.
    row.SetAt(7, 0.0);
    row.SetAt(8, 0.0);
}

// The total must be kept in step with the times by hand: 11 PM to 6 AM is 7 hours.
void CSleep::ShowDefaults(PageDocument& doc) {
    doc.SetSelectValue("start_hours", "11");
    doc.SetSelectValue("start_minutes", "0");
    doc.SetSelectValue("start_amorpm", "PM");
    doc.SetSelectValue("end_hours", "6");
    doc.SetSelectValue("end_minutes", "0");
    doc.SetSelectValue("end_amorpm", "AM");
    doc.SetTextValue("totalSleep", "7.0");
    doc.SetSelectValue("sleepQuality", "0");
}

}  // namespace vexlo
