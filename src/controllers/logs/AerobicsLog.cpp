/*
 * Carries an aerobics session between its database row, a DayRecord and the page. ParseKind and
 * KindColumns convert to and from the row, while FillTimes, FillKindFields and ReadKindFields deal
 * with the page. Intensities are held one per minute, with minute 1 at index 0, and a gap is
 * marked with kMissingIntensity until a default replaces it on saving. LoadPickLists has to run
 * before records are parsed or created, because it finds the exercise used as the default.
 */
#include "AerobicsLog.h"

#include <algorithm>

#include "DayLists.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "platform/MessageBox.h"

namespace vexlo::logs {

namespace {
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Maps 0 to 12, 13 to 1 and 12 to itself. The remainder is needed because EndOptionsFor passes the
// hour after the start, which is 24 for a start at 23.
int Hour12(int hour) {
    hour %= 24;
    return hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
}

void Error(const char* text) { platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR); }
}  // namespace

// Used on the way to the database, so the missing marker is never stored. It works on a copy, and
// the caller's record keeps its gaps. The index is raised by one because the defaults count
// minutes from 1.
std::vector<int> StoredIntensities(std::vector<int> intensities) {
    for (std::size_t i = 0; i < intensities.size(); ++i)
        if (intensities[i] == kMissingIntensity) intensities[i] = DefaultMinuteIntensity(static_cast<int>(i) + 1);
    return intensities;
}

// A missing value counts as 0. The limits are applied to the 64-bit number before it is narrowed,
// so a huge stored value cannot wrap into a wrong int.
int ReadTotalMinutes(const Record& row) {
    return static_cast<int>(std::clamp<std::int64_t>(row.Int("total_min").value_or(0), 0, kMaxAerobicsMinutes));
}

std::vector<int> ReadIntensities(std::string_view text, int minutes) {
    // Limited before the cast below, where a negative count would turn into a huge unsigned size.
    minutes = std::clamp(minutes, 0, kMaxAerobicsMinutes);
    return ReadList(text, {static_cast<std::size_t>(minutes), kMissingIntensity, 0, 10});
}

// Offers only ends up to 60 minutes after the start. For a start at 6:20 the hours are 06 and 07;
// with an end at 6:50 the minutes run from 20 to 59, with an end at 7:10 from 0 to 20. Labels have
// two digits, values do not.
EndTimeOptions EndOptionsFor(const TimeOfDay& start, const TimeOfDay& end) {
    EndTimeOptions options;
    const int first = Hour12(start.hour);
    const int second = Hour12(start.hour + 1);
    options.hours = {{TwoDigits(first), std::to_string(first)}, {TwoDigits(second), std::to_string(second)}};
    const bool sameHour = end.hour == start.hour;
    const int from = sameHour ? start.minute : 0;
    const int to = sameHour ? 59 : start.minute;
    for (int m = from; m <= to; ++m) options.minutes.push_back({TwoDigits(m), std::to_string(m)});
    return options;
}

CAerobicsLog::CAerobicsLog(const DayLogFamily& family) : CDayLog(family) {}

void CAerobicsLog::LoadPickLists(PageDocument& doc) {
    user_ = CurrentUserID;
    doc.ClearSelect("aero_exec");
    // Read in descending name order, each inserted first: the list ascends.
    for (const Record& row : Session().Query("Select ID, ExName from ExSetupDB where ExGroup=2 order by ExName desc")) {
        const auto id = AsInt(row.At(0));
        if (!id) continue;
        // Set once, from the first row with a number, and kept on later loads. As the rows come in
        // descending order, that is the last exercise by name.
        if (defaultExercise_ == -1) defaultExercise_ = static_cast<int>(*id);
        doc.InsertOptionFirst("aero_exec", AsText(row.At(1)), std::to_string(*id));
    }
    FillUserSelector(&doc);
}

void CAerobicsLog::ParseKind(const Record& row, DayRecord& record) {
    // Must be read before the intensities, whose number depends on it.
    record.totalMinutes = ReadTotalMinutes(row);
    record.exercise = static_cast<int>(row.Int("exercise").value_or(defaultExercise_));
    record.intensities = ReadIntensities(row.Text("intensity"), record.totalMinutes);
}

std::vector<std::pair<const char*, Value>> CAerobicsLog::KindColumns(const DayRecord& record) {
    return {{"total_min", std::int64_t{record.totalMinutes}},
            {"exercise", std::int64_t{record.exercise}},
            {"intensity", JoinListTerminated(StoredIntensities(record.intensities))}};
}

// The parts have to agree: 6:00 to 6:20 is 20 minutes, and there is one intensity for each of
// them.
DayRecord CAerobicsLog::DefaultRecord() {
    DayRecord record;
    record.start = {6, 0, 0};
    record.end = {6, 20, 0};
    record.totalMinutes = 20;
    record.exercise = defaultExercise_;
    for (int minute = 1; minute <= 20; ++minute) record.intensities.push_back(DefaultMinuteIntensity(minute));
    return record;
}

void CAerobicsLog::FillTimes(PageDocument& doc, const DayRecord& record) {
    // The end lies within the hour after the start; a stored end outside it
    // (written elsewhere) is shown as the start plus the stored length.
    TimeOfDay end = record.end;
    const int length = MinutesBetween(record.start, end);
    if (length < 0 || length > kMaxAerobicsMinutes) {
        // A start at 6:30 with 45 stored minutes gives 435, shown as 7:15. A start at 23:30 would
        // give 1455, past midnight, and is held at 1439, which is 23:59.
        const int minutes = std::min(record.start.hour * 60 + record.start.minute + record.totalMinutes, 23 * 60 + 59);
        end = {minutes / 60, minutes % 60, 0};
    }
    const EndTimeOptions options = EndOptionsFor(record.start, end);
    // The end lists are rebuilt before the times are selected, since an option has to exist before
    // it can be chosen.
    doc.ClearSelect("end_hours");
    doc.FillSelect("end_hours", options.hours);
    doc.ClearSelect("end_minutes");
    doc.FillSelect("end_minutes", options.minutes);
    SetTimeSelects(doc, "start", record.start);
    SetTimeSelects(doc, "end", end);
}

void CAerobicsLog::FillKindFields(PageDocument& doc, const DayRecord& record) {
    doc.SetSelectValue("aero_exec", std::to_string(record.exercise));
    // The page builds the total and one selector per minute from the times,
    // then chooses the stored intensities; a minute without a stored item
    // keeps the page's value.
    doc.FireElementEvent("buildtable", "CLICK");
    // The smaller of the two counts keeps the loop inside the list when fewer intensities than
    // minutes are present.
    const int minutes = std::min(record.totalMinutes, static_cast<int>(record.intensities.size()));
    std::string stored;
    // A gap leaves its place empty, so 3, missing, 5 becomes "3,,5" and later minutes do not
    // shift.
    for (int i = 0; i < minutes; ++i) {
        if (i) stored += ",";
        if (record.intensities[i] != kMissingIntensity) stored += std::to_string(record.intensities[i]);
    }
    doc.SetHiddenValue("stored_intensities", stored);
    doc.FireElementEvent("show_intensities", "CLICK");
}

// On false the message has already been shown, and the start and end in the record are already
// overwritten. Equal times are accepted and give 0 minutes with no intensities.
bool CAerobicsLog::ReadKindFields(PageDocument& doc, DayRecord& record) {
    record.start = ReadTimeSelects(doc, "start");
    record.end = ReadTimeSelects(doc, "end");
    const int minutes = MinutesBetween(record.start, record.end);
    if (minutes < 0) {
        Error("Im-Proper Values, Re-Enter.");
        return false;
    }
    if (minutes > kMaxAerobicsMinutes) {
        Error("Too much time duration, Re-Enter.");
        return false;
    }
    if (const auto exercise = PageNumber(doc.GetSelectValue("aero_exec"))) record.exercise = *exercise;
    else record.exercise = defaultExercise_;
    record.totalMinutes = minutes;
    record.intensities.clear();
    for (int i = 1; i <= minutes; ++i) {
        const auto value = PageNumber(doc.GetSelectValue("i" + std::to_string(i)));
        // The selectors are named from "i1" on. A value of 14 is lowered to 10, and a selector
        // without a number gets the default for its minute.
        record.intensities.push_back(value ? std::clamp(*value, 0, 10) : DefaultMinuteIntensity(i));
    }
    return true;
}

}  // namespace vexlo::logs
