/*
 * Shows one day of a workout log on a page and writes the page back, using a log table for saved
 * days and a template table for days not saved yet. ShowDay finds or builds the day and sets
 * currentTable_ and statusFlag_ to match, and FillPage records it in dayShown_ and categoryShown_.
 * SaveFromPage and WriteDayRecord later write under exactly that key and into that table.
 * ConfirmLeaving has to run before another day, category or user is shown, because a save it
 * triggers still reads the old day's fields from the page. PromoteTemplate and RemoveCustomRecord
 * move a day between the two states.
 */
#include "DayLog.h"

#include <algorithm>
#include <cstdio>

#include "DayLists.h"
#include "data/ProcessState.h"
#include "data/RecordConventions.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace vexlo::logs {

namespace {
using platform::MessageBox;

// The select holds "1" for a day saved in the log table and "0" for a template. It shows what the
// user wants, while statusFlag_ holds what is really shown; ApplyStatus compares the two.
constexpr const char* kStatus = "status";
// Hidden input marking edits on the page. It is put back to "0" when a day is shown or saved, and
// an empty value or "0" counts as unchanged.
constexpr const char* kChanged = "save_move";
constexpr const char* kNote = "note";
constexpr std::size_t kNoteLimit = 4096;  // a note holds at most 4,095 characters

constexpr const char* kInvalidDate = "Invalid Date";
constexpr const char* kSaveError = "Error While Save. Please try again.";
constexpr const char* kChangedSinceShown =
    "This day was changed on another computer since it was opened.\nYour changes were not saved; they are still "
    "on the page.";
constexpr const char* kDateChange =
    "This change will affect next day plans. (If any).\nDo you want to change next day plan dates accordingly.";
constexpr const char* kDateChangeCaption = "Vexlo : Date Change";
constexpr const char* kLeavePlanTemplate =
    "Your current status is \"UnPlanned\".\nThis action will lose your customized contents for this day.\nDo you "
    "want to save it with status as \"Planned\"";
constexpr const char* kLeaveActualTemplate =
    "Your current status is \"Not Performed\".\nThis action will lose your customized contents for this day.\nDo "
    "you want to save it with status as \"Performed\"";
constexpr const char* kNotAllowed =
    "You are not allowed to do this action. \nIt will remove contents for this record.\n\nPlease perform it from "
    "palm side.";
constexpr const char* kRemoveQuestion =
    "This action will remove your customized record contents for this record.\nAre you sure to delete it?";

void Error(const std::string& text) { MessageBox(text, platform::MB_OK | platform::MB_ICONERROR); }

const char* CategoryText(int category) { return category == 1 ? "Actual" : "Plan"; }

// Any result other than Yes or No becomes Cancel, the answer on which callers keep the day on the
// page.
LeaveAnswer AnswerOf(int result) {
    switch (result) {
        case platform::IDYES: return LeaveAnswer::Yes;
        case platform::IDNO: return LeaveAnswer::No;
        default: return LeaveAnswer::Cancel;
    }
}
}  // namespace

// Gives the element GoTo clicks when there is no page host. A day type without a log, such as 0,
// leads to the start page; PageOfDayType has to keep the same mapping.
const char* PageLinkOfDayType(int dayType) {
    switch (dayType) {
        case calendar::kUpperBody: return "go_dailyexec1";
        case calendar::kAerobics: return "go_dailyaero";
        case calendar::kLowerBody: return "go_dailyexec2";
        default: return "go_start";
    }
}

const char* PageOfDayType(int dayType) {
    switch (dayType) {
        case calendar::kUpperBody: return "dailyexec1.htm";
        case calendar::kAerobics: return "dailyaero.htm";
        case calendar::kLowerBody: return "dailyexec2.htm";
        default: return "START.HTM";
    }
}

// The base class is built from the parameter because family_ is not bound yet at that point.
// family_ is a reference, so the family passed in must outlive the controller.
CDayLog::CDayLog(const DayLogFamily& family)
    : CQuenbyDB(family.logTable, family.constructionSuffix), family_(family), currentTable_(family.logTable) {
    user_ = CurrentUserID;
    previousUser_ = user_;
}

// --- stored rows -----------------------------------------------------------------

std::string CDayLog::Condition(int category, int user) const {
    // The text starts with a space because it is appended directly to a table name. It names no
    // day, so a delete using it removes the user's rows of that category for every day.
    return " where category = " + std::to_string(category) + " and UserID = " + std::to_string(user);
}

// A table whose versioning could not be determined is looked up again on the next call; only a
// known result is kept. References handed out stay usable when another table is added, since a
// std::map does not move its entries.
const RowVersioning& CDayLog::VersioningOf(const std::string& table) {
    auto known = versionings_.find(table);
    if (known == versionings_.end() || !known->second.Known())
        known = versionings_.insert_or_assign(table, RowVersioning::ForTable(Session(), table)).first;
    return known->second;
}

// rowid is selected first so that it can be read as column 0, and the version expression, if there
// is one, comes last. Without known versioning the row is still returned, just without a version
// to check a later save against.
std::optional<CDayLog::StoredDay> CDayLog::FetchDay(const std::string& table, int day, int category, int user) {
    const RowVersioning& versioning = VersioningOf(table);
    const std::string version = versioning.Known() ? ", " + versioning.SelectExpression() : "";
    auto rows = Session().Query("Select rowid, *" + version + " from " + table +
                                    " where day = ? and category = ? and UserID = ?",
                                {std::int64_t{day}, std::int64_t{category}, std::int64_t{user}});
    if (rows.empty()) return std::nullopt;
    StoredDay stored{std::move(rows.front()), 0, std::nullopt};
    stored.version = versioning.Take(stored.row);
    stored.rowid = AsInt(stored.row.At(0)).value_or(0);
    return stored;
}

// Clears the old memory before anything else, so a missing row or one without a version leaves no
// stale version behind. WriteDayRecord then relies on the row's key alone.
void CDayLog::RememberShown(const std::string& table, const std::optional<StoredDay>& stored) {
    shownDay_.reset();
    if (!stored || !stored->version) return;
    const DayRecord record = ParseRow(stored->row);
    shownDay_ = ShownDay{table, record.day, record.category, record.user, stored->rowid, *stored->version};
}

std::optional<CDayLog::StoredDay> CDayLog::NearestEarlierPlan(int day, int user) {
    // The saved plan with the greatest day below `day`; the first of equals.
    auto rows = Session().Query("Select rowid, * from " + std::string(family_.logTable) +
                                    " where category = 0 and UserID = ? and day < ?",
                                {std::int64_t{user}, std::int64_t{day}});
    std::optional<StoredDay> best;
    std::int64_t bestDay = 0;
    for (Record& row : rows) {
        const std::int64_t d = row.Int("day").value_or(0);
        // Rows arrive in no fixed order, so the greatest day is kept while scanning. With day 10
        // asked for and plans on 3, 8 and 5, best goes from 3 to 8 and 5 is skipped. A row without
        // a usable day reads as 0 and is skipped too.
        if (d < 1 || d <= bestDay) continue;
        bestDay = d;
        best = StoredDay{std::move(row), 0, std::nullopt};
    }
    if (best) best->rowid = AsInt(best->row.At(0)).value_or(0);
    return best;
}

// Turns a stored row into a record that is always usable: a day out of range is clamped, any
// category but 1 is a plan, a missing start is 6:00 and a missing end equals the start. Day,
// category and user must be set before the date, because DateOfDay needs them when the stored date
// cannot be read.
DayRecord CDayLog::ParseRow(const Record& row) {
    DayRecord record;
    record.day = static_cast<int>(std::clamp<std::int64_t>(row.Int("day").value_or(1), 1, calendar::kProgrammeDays));
    record.category = row.Int("category").value_or(0) == 1 ? 1 : 0;
    record.user = static_cast<int>(row.Int("UserID").value_or(user_));
    if (auto date = ReadDate(row.Text("date"))) record.date = *date;
    else record.date = DateOfDay(record.day, record.category, record.user).date;
    record.start = ReadTime(row.Text("starttime")).value_or(TimeOfDay{6, 0, 0});
    record.end = ReadTime(row.Text("endtime")).value_or(record.start);
    record.note = row.Text("note");
    ParseKind(row, record);
    return record;
}

// Shared by InsertDay and WriteDayRecord, so both store the same fields. HandheldUID and the
// attribute are left out because they differ: an insert sets both, while an update leaves
// HandheldUID alone.
std::vector<std::pair<const char*, Value>> CDayLog::Columns(const DayRecord& record) {
    std::vector<std::pair<const char*, Value>> columns = {
        {"day", std::int64_t{record.day}},
        {"date", record.date.ToIso()},
        {"starttime", StoredTime(record.start)},
        {"endtime", StoredTime(record.end)},
    };
    for (auto& column : KindColumns(record)) columns.push_back(std::move(column));
    columns.emplace_back("category", std::int64_t{record.category});
    columns.emplace_back("note", record.note);
    columns.emplace_back("UserID", std::int64_t{record.user});
    return columns;
}

// Names, markers and values are built in one loop so that the nth "?" always belongs to the nth
// column. The row is marked New whichever table it goes into.
bool CDayLog::InsertDay(const std::string& table, const DayRecord& record) {
    auto columns = Columns(record);
    columns.emplace_back("HandheldUID", std::int64_t{0});
    columns.emplace_back(family_.attributeColumn, AttributeValue(SyncAttribute::New, ColumnKind::Integer));
    std::string names, markers;
    std::vector<Value> params;
    for (auto& [name, value] : columns) {
        names += (names.empty() ? "" : ", ") + std::string(name);
        markers += markers.empty() ? "?" : ", ?";
        params.push_back(std::move(value));
    }
    return Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")", params);
}

bool CDayLog::WriteTemplate(const DayRecord& record) {
    const std::string table = family_.templateTable;
    // Replacing by delete and insert keeps one template per day, category and user. The
    // transaction keeps the old template if the new one cannot be inserted.
    return Session().InTransaction([&] {
        return Execute("Delete * from " + table + " where day = ? and category = ? and UserID = ?",
                       {std::int64_t{record.day}, std::int64_t{record.category}, std::int64_t{record.user}}) &&
               InsertDay(table, record);
    });
}

// Updates the stored row of the record's day in the current table, or inserts one if there is
// none. False means nothing was written: either an error was already reported here or the user
// declined, so callers add no message of their own.
bool CDayLog::WriteDayRecord(const DayRecord& record) {
    const std::string table = currentTable_;
    const auto stored = FetchDay(table, record.day, record.category, record.user);
    if (!stored) {
        if (InsertDay(table, record)) return true;
        Error(kSaveError);
        return false;
    }

    // Moving a saved date: never onto or before the previous exercise day's
    // date; later, the later plans may move with it.
    bool shift = false;
    long moved = 0;
    const std::string storedText = stored->row.Text("date");
    const auto storedDate = ReadDate(storedText);
    // An unreadable stored date leaves moved at 0, so the write goes on with no date question. An
    // empty stored date is passed over silently.
    if (!storedDate && !storedText.empty() && family_.reportsDateCheckFailure) Error("Too much date difference");
    if (storedDate && record.date.IsValid()) {
        // Positive when the page's date is later. Stored 10 March and page 12 March give 2, and a
        // Yes then shifts later plans by 2 days. Page 8 March gives -2: it is refused if the
        // previous exercise day is dated 8 March (difference 0) and accepted if that is 7 March
        // (difference 1).
        moved = DaysBetween(*storedDate, record.date);
        if (moved < 0) {
            int previous = record.day;
            // PrevExerciseDay changes its argument. A result of 0 or less means there is no
            // earlier exercise day, so an earlier date has nothing to collide with.
            PrevExerciseDay(previous, record.user);
            if (previous > 0) {
                const auto previousDate = DateOfDay(previous, record.category, record.user);
                if (previousDate.found && DaysBetween(previousDate.date, record.date) < 1) {
                    Error(kInvalidDate);
                    return false;
                }
            }
        } else if (moved > 0) {
            // No means different things here. For an actual it saves the new date without moving
            // later plans, and Cancel gives up the save. A plan has no Cancel button, and No gives
            // up the save.
            const bool actual = record.category == 1;
            const int answer = MessageBox(
                kDateChange, (actual ? platform::MB_YESNOCANCEL : platform::MB_YESNO) | platform::MB_ICONQUESTION,
                kDateChangeCaption);
            if (answer == platform::IDYES) shift = true;
            else if (answer != platform::IDNO || !actual) return false;
        }
    }

    auto columns = Columns(record);
    // A row still marked New keeps that mark when edited, so the edit does not hide that the row
    // itself is new. Any other row becomes Updated.
    const auto storedAttribute = ReadAttribute(stored->row.Get(family_.attributeColumn));
    columns.emplace_back(family_.attributeColumn,
                         AttributeValue(storedAttribute == SyncAttribute::New ? SyncAttribute::New
                                                                              : SyncAttribute::Updated,
                                        ColumnKind::Integer));
    std::string assignments;
    std::vector<Value> params;
    for (auto& [name, value] : columns) {
        assignments += (assignments.empty() ? "" : ", ") + std::string(name) + " = ?";
        params.push_back(std::move(value));
    }
    // Values are bound by position: first the assignments, then these four in the order of the
    // WHERE clause, then the version values added below. Moving one group means moving its markers
    // as well.
    params.emplace_back(stored->rowid);
    params.emplace_back(std::int64_t{record.day});
    params.emplace_back(std::int64_t{record.category});
    params.emplace_back(std::int64_t{record.user});
    std::string condition = " WHERE rowid = ? and day = ? and category = ? and UserID = ?";
    // The day shown is written only while it is as the page showed it:
    // another desk or the handheld may have saved it since.
    bool changedSinceShown = false;
    // The version check applies only if the row being written is the one remembered. For any other
    // day the update is guarded by rowid and key alone.
    if (shownDay_ && shownDay_->table == table && shownDay_->day == record.day &&
        shownDay_->category == record.category && shownDay_->user == record.user) {
        // A different rowid under the same key means the shown row was deleted and another put in
        // its place, so it counts as changed even before the versions are compared.
        changedSinceShown = shownDay_->rowid != stored->rowid;
        SqlCondition unchanged = VersioningOf(table).Unchanged(shownDay_->version);
        condition += unchanged.sql;
        for (Value& v : unchanged.params) params.push_back(std::move(v));
    }
    // The shift and the write happen together or not at all; the write only
    // reaches the row read, and only while it still carries the day's key.
    const bool written = !changedSinceShown && Session().InTransaction([&] {
        if (shift) ShiftPlanDates(record.day, moved, record.user);
        // No count means the statement failed, which ends in the general save error. A count of 0
        // means the row no longer matches its key or version, which ends in the message about
        // another computer. Both return false, so a shift made just before does not stay.
        const auto changed = Session().ExecuteCounted("UPDATE " + table + " SET " + assignments + condition, params);
        if (!changed) return false;
        changedSinceShown = *changed != 1;
        return !changedSinceShown;
    });
    if (!written) {
        Error(changedSinceShown ? kChangedSinceShown : kSaveError);
        return false;
    }
    // The update gave the row a new version. Without reading it again, a second save from the same
    // page would be compared with the old version and refused.
    RememberShown(table, FetchDay(table, record.day, record.category, record.user));
    return true;
}

// --- the page ------------------------------------------------------------------------

void CDayLog::SetTimeSelects(PageDocument& doc, const char* prefix, const TimeOfDay& time) {
    // Numbers are selected without leading zeros: 15:05 selects "3", "5" and "PM".
    const Clock12 clock = To12Hour(time);
    const std::string p(prefix);
    doc.SetSelectValue(p + "_hours", std::to_string(clock.hour));
    doc.SetSelectValue(p + "_minutes", std::to_string(clock.minute));
    doc.SetSelectValue(p + "_amorpm", clock.pm ? "PM" : "AM");
}

// Reverses SetTimeSelects: "12" with "AM" gives 0 and "3" with "PM" gives 15. An unreadable hour
// counts as 12 and an unreadable minute as 0. With neither half of the day chosen, the hour is
// taken as a 24-hour value. Seconds are always 0.
TimeOfDay CDayLog::ReadTimeSelects(PageDocument& doc, const char* prefix) {
    const std::string p(prefix);
    const std::string half = doc.GetSelectValue(p + "_amorpm");
    const int hour = std::clamp(PageNumber(doc.GetSelectValue(p + "_hours")).value_or(12), 0, 23);
    const int minute = std::clamp(PageNumber(doc.GetSelectValue(p + "_minutes")).value_or(0), 0, 59);
    // "AM" makes 12 the hour 0, "PM" adds 12 to any other hour.
    if (EqualsNoCase(half, "AM")) return {hour == 12 ? 0 : hour, minute, 0};
    if (EqualsNoCase(half, "PM")) return {hour == 12 ? 12 : std::min(hour + 12, 23), minute, 0};
    return {hour, minute, 0};
}

// Callers set statusFlag_ and currentTable_ first, since the status select is filled from the
// flag. From here on dayShown_ and categoryShown_ name the day that a save will write.
void CDayLog::FillPage(PageDocument& doc, const DayRecord& record) {
    doc.FillStatusSelect(record.category);
    doc.SetSelectValue(kStatus, statusFlag_ ? "1" : "0");
    doc.FillYearSelect("year", record.date.year);
    doc.SetSelectValue("month", std::to_string(record.date.month));
    // The days on offer depend on the year and month, so the list is rebuilt before the record's
    // day is selected in it.
    doc.ClearSelect("cday");
    doc.FillSelect("cday", DayOfMonthOptions(record.date.year, record.date.month));
    doc.SetSelectValue("cday", std::to_string(record.date.day));
    FillTimes(doc, record);
    doc.SetSelectValue("category", CategoryText(record.category));
    categoryShown_ = record.category;
    doc.SetSelectValue("day", std::to_string(record.day));
    dayShown_ = record.day;
    doc.SetSelectValue("AllUserCtrl", std::to_string(record.user));
    FillKindFields(doc, record);
    doc.SetTextAreaValue(kNote, record.note);
    // Comes after the fields are filled, so the page counts as unedited once the record is on it.
    doc.SetHiddenValue(kChanged, "0");
    RecordShown(record);
}

// Writes to currentTable_, so saving a template only updates the template row; PromoteTemplate is
// what brings it into the log. The start and end times stay at their 6:00 defaults unless
// ReadKindFields sets them.
bool CDayLog::SaveFromPage(PageDocument& doc) {
    // The row written is always the day shown: the category, day and user
    // controls may already show a new choice that is being confirmed.
    DayRecord record;
    record.day = dayShown_;
    record.category = categoryShown_;
    record.user = user_;
    const auto month = PageNumber(doc.GetSelectValue("month"));
    const auto day = PageNumber(doc.GetSelectValue("cday"));
    // The year list holds only years the page can show; an empty choice or
    // anything else is refused, never replaced by another year.
    const auto year = PageNumber(doc.GetSelectValue("year"));
    if (!month || !day || !year || !Date{*year, *month, *day}.IsValid()) {
        Error(kInvalidDate);
        return false;
    }
    record.date = Date{*year, *month, *day};
    if (!ReadKindFields(doc, record)) return false;
    record.note = doc.GetTextAreaValue(kNote);
    if (CharacterCount(record.note) >= kNoteLimit) {
        Error("Note too large. [Max 4096 chars.]");
        return false;
    }
    if (!WriteDayRecord(record)) return false;
    // Cleared only after a successful write. After a refused or failed save the mark stays, and
    // leaving the day still asks about the edits.
    doc.SetHiddenValue(kChanged, "0");
    return true;
}

// Reads the shown day again from its current table, replacing any edits on the page. If the row is
// gone, the page keeps its contents, the remembered version is dropped, and the family's message
// is shown if it has one.
bool CDayLog::ShowCurrentRow(PageDocument& doc) {
    const auto stored = FetchDay(currentTable_, dayShown_, categoryShown_, user_);
    RememberShown(currentTable_, stored);
    if (!stored) {
        if (family_.readFailure && *family_.readFailure)
            MessageBox(family_.readFailure, platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    FillPage(doc, ParseRow(stored->row));
    return true;
}

void CDayLog::FillDayTypeList(PageDocument& doc) { FillDayTypeSelect(&doc, user_, family_.dayType); }

// Stores the record as a template before showing it, so that a later save or promotion finds a row
// to work on. The remembered version is dropped because it belonged to the day shown before.
void CDayLog::ShowTemplateOf(PageDocument& doc, DayRecord record) {
    statusFlag_ = false;
    currentTable_ = family_.templateTable;
    WriteTemplate(record);
    shownDay_.reset();
    FillPage(doc, record);
}

// Looks for the day in a fixed order: the saved row, for an actual a copy of the saved plan, then
// the nearest earlier plan, then the defaults. Everything but the saved row is shown as a
// template. askMissed is false when the question was just answered or the same day is shown again,
// which keeps it from being asked twice.
void CDayLog::ShowDay(PageDocument& doc, int category, int day, bool askMissed) {
    const std::string logTable = family_.logTable;
    if (auto saved = FetchDay(logTable, day, category, user_)) {
        RememberShown(logTable, saved);
        currentTable_ = logTable;
        statusFlag_ = true;
        FillPage(doc, ParseRow(saved->row));
        return;
    }
    if (category == 1) {
        // True means the question has already put a day on the page or started leaving it, so
        // nothing more may be filled in here.
        if (askMissed && AskMissedActual(doc, day)) return;
        // The actual of a planned day starts as a copy of its plan.
        if (auto plan = FetchDay(logTable, day, 0, user_)) {
            DayRecord record = ParseRow(plan->row);
            record.category = 1;
            ShowTemplateOf(doc, record);
            return;
        }
    }
    // A day without a saved plan: the nearest earlier plan, or the defaults.
    DayRecord record;
    // An earlier plan supplies the times, the note and the kind's fields, but not the date. For
    // day 10 with plans on days 3 and 8, the content of day 8 is used with the date of day 10.
    const auto earlier = NearestEarlierPlan(day, user_);
    if (earlier) {
        record = ParseRow(earlier->row);
        record.date = DateOfDay(day, 0, user_).date;
    } else {
        record = DefaultRecord();
        record.note.clear();
        record.date = DateOfDay(day, category, user_).date;
    }
    // The record may still carry the key of the plan it was copied from. These fields must be
    // overwritten before it is stored, or the template would be filed under that earlier day.
    record.day = day;
    record.user = user_;
    record.category = 0;
    if (category == 1) {
        // An actual also needs the plan it is performed against.
        statusFlag_ = false;
        currentTable_ = family_.templateTable;
        // Two templates result: the plan written here and the actual written by ShowTemplateOf.
        // PromoteTemplate later saves both together.
        WriteTemplate(record);
        record.category = 1;
    }
    ShowTemplateOf(doc, record);
}

// Returns true when it has taken over what is shown, and false when the caller should go on to the
// day asked for.
bool CDayLog::AskMissedActual(PageDocument& doc, int day) {
    if (day == FirstExerciseDay(user_, false, 0).day) return false;
    int previous = day;
    PrevExerciseDay(previous, user_);
    if (previous <= 0) return false;
    int last = previous;
    if (CheckDaysRecorded(last, Condition(1, user_), user_)) return false;
    // If last is 4 after the check and the next exercise day is 6, a request for day 9 asks about
    // day 6. If the next exercise day is already 9, nothing was missed and no question comes.
    int next = last;
    const int type = NextExerciseDay(next, user_);
    if (next < 1 || next >= day) return false;
    const int answer = MessageBox("No Earlier Day " + std::to_string(next) +
                                      " Actual Exist, Do You Want to Perform it?",
                                  platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDNO) return false;
    if (answer == platform::IDYES) {
        if (type == family_.dayType) {
            ShowDay(doc, 1, next, false);
        } else {
            // The missed day belongs to another log, so the request is left in these shared
            // variables for that log's LoadPage. They must be set before GoTo, which may navigate
            // at once.
            JumpCategory = 1;
            JumpDay = static_cast<std::uint8_t>(next);
            CurrentUserID = static_cast<std::uint8_t>(user_);
            JumpPending = 1;
            doc.SetSelectValue(kStatus, "1");  // leaving asks nothing more
            GoTo(doc, type);
        }
        return true;
    }
    // Cancel returns to the day that was on the page. dayShown_ and categoryShown_ still name it,
    // because FillPage has not run for the new one.
    ShowDay(doc, categoryShown_, dayShown_, false);
    return true;
}

void CDayLog::GoTo(PageDocument& doc, int dayType) {
    // The page host navigates at once (it is busy from then on, so nothing
    // mistakes the moment before the navigation starts for a quiet page);
    // without a host the page's own link is followed.
    if (CExSetupView* view = GetView()) view->LoadFromResource(PageOfDayType(dayType));
    else doc.FireElementEvent(PageLinkOfDayType(dayType), "CLICK");
}

// --- statuses ---------------------------------------------------------------------

void CDayLog::ApplyStatus(PageDocument& doc) {
    // Acts only where the select and statusFlag_ disagree: "1" on a template promotes it, "0" on a
    // saved day removes the saved row. If the step is refused or fails, the select is put back.
    // "1" on a day already saved just reads the row again.
    const std::string logTable = family_.logTable;
    if (doc.GetSelectValue(kStatus) == "1") {
        if (!statusFlag_) {
            // The select already says "1", so ConfirmLeaveTemplate stays silent and only the
            // question about edited fields can appear. Yes writes the edits into the template row
            // and No leaves that row as it was. PromoteTemplate then copies the row, not the page.
            const LeaveAnswer answer = ConfirmLeaving(doc, true);
            if (answer == LeaveAnswer::Cancel || !PromoteTemplate(doc, dayShown_, categoryShown_, user_)) {
                doc.SetSelectValue(kStatus, "0");
                currentTable_ = family_.templateTable;
                statusFlag_ = false;
                return;
            }
            currentTable_ = logTable;
            statusFlag_ = true;
        }
    } else if (statusFlag_) {
        if (!RemoveCustomRecord(doc)) {
            doc.SetSelectValue(kStatus, "1");
            currentTable_ = logTable;
            statusFlag_ = true;
        }
        return;  // a removed day is shown as a template already
    } else {
        return;
    }
    ShowCurrentRow(doc);
}

// Copies the template rows into the log as new rows and removes the templates. Edits still on the
// page are not included, so they have to be saved to the template first.
bool CDayLog::PromoteTemplate(PageDocument&, int day, int category, int user) {
    const std::string templateTable = family_.templateTable;
    const std::string logTable = family_.logTable;
    const auto actual = category == 1 ? FetchDay(templateTable, day, 1, user) : std::nullopt;
    const auto plan = FetchDay(templateTable, day, 0, user);
    // Only the template of the category asked for is required. An actual copied from a saved plan
    // has no plan template, and that is no error.
    if ((category == 1 && !actual) || (category == 0 && !plan)) {
        Error(kSaveError);
        return false;
    }
    // Performing an actual whose plan was only a template saves that plan too.
    // Template rows go only once the saved rows are in.
    const bool promoted = Session().InTransaction([&] {
        if (actual) {
            // An actual already in the log stops the promotion, so that no second row is made for
            // the same day.
            if (FetchDay(logTable, day, 1, user)) return false;
            if (!InsertDay(logTable, ParseRow(actual->row))) return false;
            if (!Execute("Delete * from " + templateTable + Condition(1, user))) return false;
        }
        if (plan) {
            // A plan already in the log is kept as it is, and only the template is dropped.
            if (!FetchDay(logTable, day, 0, user) && !InsertDay(logTable, ParseRow(plan->row))) return false;
            if (!Execute("Delete * from " + templateTable + Condition(0, user))) return false;
        }
        return true;
    });
    if (!promoted) Error(kSaveError);
    return promoted;
}

// Deletes the saved row of the shown day and shows the day as a template again. False leaves the
// page as it was, and ApplyStatus then sets the status back.
bool CDayLog::RemoveCustomRecord(PageDocument& doc) {
    const std::string logTable = family_.logTable;
    const auto saved = FetchDay(logTable, dayShown_, categoryShown_, user_);
    if (!saved) {
        // The row is already gone (a synchronisation removed it): there is
        // nothing to remove, and the day is a template again.
        ShowDay(doc, categoryShown_, dayShown_, false);
        return true;
    }
    // The row's synchronisation attribute decides whether it may be deleted here. If not, the user
    // is sent to the handheld and nothing changes.
    if (!MayDelete(saved->row.Get(family_.attributeColumn))) {
        Error(kNotAllowed);
        return false;
    }
    if (MessageBox(kRemoveQuestion, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return false;
    if (!Execute("Delete * from " + logTable + " where rowid = ?", {saved->rowid})) {
        Error(kSaveError);
        return false;
    }
    ShowDay(doc, categoryShown_, dayShown_, false);
    return true;
}

// --- leaving a day ---------------------------------------------------------------------

std::optional<LeaveAnswer> CDayLog::ConfirmLeaveTemplate(PageDocument& doc, bool allowCancel) {
    // An empty result means the page shows no template, so this question does not apply and
    // ConfirmSaveChanges goes on to its own.
    if (doc.GetSelectValue(kStatus) != "0") return std::nullopt;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    LeaveAnswer answer = AnswerOf(MessageBox(categoryShown_ == 1 ? kLeaveActualTemplate : kLeavePlanTemplate,
                                             buttons | platform::MB_ICONQUESTION));
    // The save must come first: it puts the page's edits into the template row that
    // PromoteTemplate copies. If either fails the answer becomes Cancel, so the caller does not
    // leave with the day unsaved.
    if (answer == LeaveAnswer::Yes &&
        (!SaveFromPage(doc) || !PromoteTemplate(doc, dayShown_, categoryShown_, user_)))
        answer = LeaveAnswer::Cancel;
    // Cancel keeps the template (and the edits) on the page.
    if (answer != LeaveAnswer::Cancel) {
        // No discards the templates. After Yes this clears what the promotion left, for example an
        // actual's template when only a plan was promoted.
        DeleteUserRows(*this, family_.templateTable, user_);
        doc.SetHiddenValue(kChanged, "0");
    }
    return answer;
}

// No is also the answer when there was nothing to ask, so callers need to test only for Cancel. A
// failed save turns Yes into Cancel, which can happen even when the box offered no Cancel button.
LeaveAnswer CDayLog::ConfirmSaveChanges(PageDocument& doc, bool allowCancel) {
    if (auto answer = ConfirmLeaveTemplate(doc, allowCancel)) return *answer;
    const std::string changed = doc.GetHiddenValue(kChanged);
    if (changed.empty() || changed == "0") return LeaveAnswer::No;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    LeaveAnswer answer = AnswerOf(MessageBox("Do you want to Save Changes", buttons | platform::MB_ICONQUESTION));
    if (answer == LeaveAnswer::Yes && !SaveFromPage(doc)) answer = LeaveAnswer::Cancel;
    if (answer != LeaveAnswer::Cancel) doc.SetHiddenValue(kChanged, "0");
    return answer;
}

LeaveAnswer CDayLog::ConfirmLeaving(PageDocument& doc, bool allowCancel) {
    // A save answering the question writes the day shown (SaveFromPage always
    // does), whatever the control that asked already shows.
    return ConfirmSaveChanges(doc, allowCancel);
}

// --- page operations ---------------------------------------------------------------------

void CDayLog::OnPageLoad(PageDocument*, PageDocument* doc) {
    if (!doc) return;
    platform::SetMainWindowTitle(family_.title);
    // Every readiness change of a page reaches us ("interactive", then
    // "complete"); the page is loaded once, and a cross-page request is used
    // by that load only. The page's own mark settles any further change
    // seen before the page was left.
    if (pageLoaded_) {
        // LoadPage sets the counter to 1, so the next change makes it 2 and is ignored without
        // looking at the page. From the third on the hidden mark decides: a page without it is a
        // new one and gets loaded.
        if (++readinessSinceLoad_ == 2 || doc->GetHiddenValue(kLoadMark) == "1") return;
    }
    LoadPage(*doc);
}

void CDayLog::LoadPage(PageDocument& doc) {
    // The program's first user may have been made after the controllers
    // (the start page makes the default user).
    if (CurrentUserID == 0 || !UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    user_ = CurrentUserID;
    // The request is copied and cleared before ShowDay runs, because ShowDay may itself leave a
    // new request for another log, and that one must survive.
    const bool jump = JumpPending != 0;
    const int jumpCategory = JumpCategory == 1 ? 1 : 0;
    const int jumpDay = JumpDay;
    JumpPending = 0;
    DeleteUserRows(*this, family_.templateTable, user_);
    FillDayTypeList(doc);
    PageStarted(doc);
    LoadPickLists(doc);
    AfterPickLists(doc);
    // Set before ShowDay, which can open a message box: a readiness change arriving meanwhile then
    // finds the page already loaded.
    doc.SetHiddenValue(kLoadMark, "1");
    pageLoaded_ = true;
    readinessSinceLoad_ = 1;
    // A requested day outside the programme is ignored, and the plan of the log's first exercise
    // day is shown as on a normal load.
    if (jump && jumpDay >= 1 && jumpDay <= calendar::kProgrammeDays) ShowDay(doc, jumpCategory, jumpDay);
    else ShowDay(doc, 0, FirstExerciseDay(user_, true, family_.dayType).day);
}

// Also called with a null element when the user is changed, so it must not rely on the element.
void CDayLog::OnFirst(PageElement*, PageDocument* doc) {
    if (!doc) return;
    FillDayTypeList(*doc);
    ShowDay(*doc, 0, FirstExerciseDay(user_, true, family_.dayType).day);
}

void CDayLog::ShowRecord(PageDocument* doc) {
    if (doc) ShowCurrentRow(*doc);
}

// Drops the edits by reading the stored row again. For a template, that is the template row as
// last written.
void CDayLog::OnCancel(PageElement*, PageDocument* doc) {
    if (doc) ShowCurrentRow(*doc);
}

void CDayLog::OnSave(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (doc->GetSelectValue(kStatus) != "0") {
        SaveFromPage(*doc);
        return;
    }
    if (MessageBox("Do you want to save this record with status as \"Planned\"",
                   platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    // Saving first stores the edits in the template row and clears the change mark, so ApplyStatus
    // promotes it without asking again. The select must be "1" by then, since that is what
    // ApplyStatus acts on.
    if (!SaveFromPage(*doc)) return;
    doc->SetSelectValue(kStatus, "1");
    ApplyStatus(*doc);
}

// The control already shows the new choice when this runs. If the choice is invalid or the user
// cancels, it is set back to the value still shown; an invalid choice is rejected before any
// question is asked.
void CDayLog::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& name = element->Name();
    if (EqualsNoCase(name, "category")) {
        const int category = EqualsNoCase(doc->GetSelectValue("category"), "plan") ? 0 : 1;
        if (ConfirmLeaving(*doc, true) == LeaveAnswer::Cancel) {
            doc->SetSelectValue("category", CategoryText(categoryShown_));
            return;
        }
        ShowDay(*doc, category, dayShown_);
    } else if (EqualsNoCase(name, "day")) {
        const auto day = PageNumber(doc->GetSelectValue("day"));
        if (!day || *day < 1 || *day > calendar::kProgrammeDays ||
            ConfirmLeaving(*doc, true) == LeaveAnswer::Cancel) {
            doc->SetSelectValue("day", std::to_string(dayShown_));
            return;
        }
        ShowDay(*doc, categoryShown_, *day);
    } else if (EqualsNoCase(name, "AllUserCtrl")) {
        const auto user = PageNumber(doc->GetSelectValue("AllUserCtrl"));
        // User ids are handled as one byte, so the range is checked before the cast; otherwise 256
        // would turn into user 0.
        if (!user || *user < 0 || *user > 255 || !UserExists(static_cast<std::uint8_t>(*user)) ||
            ConfirmLeaving(*doc, true) == LeaveAnswer::Cancel) {
            doc->SetSelectValue("AllUserCtrl", std::to_string(user_));
            return;
        }
        previousUser_ = user_;
        // Changed only after ConfirmLeaving, because a save made there writes under user_ and must
        // still reach the previous user's day.
        user_ = *user;
        // A template left behind for this user is never reused.
        DeleteUserRows(*this, family_.templateTable, user_);
        OnFirst(nullptr, doc);
        CurrentUserID = static_cast<std::uint8_t>(user_);
    } else if (EqualsNoCase(name, "status")) {
        ApplyStatus(*doc);
    } else {
        OnOtherSelect(*doc, name);
    }
}

void CDayLog::OnBeforeUnload(PageElement*, PageDocument* doc, int) {
    // Leaving the page cannot be cancelled: Yes or No.
    if (doc) ConfirmLeaving(*doc, false);
    // Reset even without a document, so the next page is loaded instead of being taken for a
    // further change of this one.
    pageLoaded_ = false;
}

void CDayLog::FillUserSelector(PageDocument* doc) {
    FillKnownUserSelector(doc, false);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Brings the page back in line with the tables when stored rows may have changed beneath it. If
// the user or the shown row no longer exists, it goes to the start page instead.
void CDayLog::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (!UserExists(static_cast<std::uint8_t>(user_))) {
        // The user shown is gone: the edits on the page belong to nobody now.
        // They are dropped before anything changes, so that leaving the page
        // neither asks about them nor writes them into another user's day.
        doc->SetHiddenValue(kChanged, "0");
        doc->SetSelectValue(kStatus, "1");
        DeleteUserRows(*this, family_.templateTable, user_);
        user_ = previousUser_ = CurrentUserID = SmallestUserId();
        GoTo(*doc, 0);
        return;
    }
    FillDayTypeList(*doc);
    // Refilling the list does not keep the choice, so the shown day is selected again.
    doc->SetSelectValue("day", std::to_string(dayShown_));
    const std::string logTable = family_.logTable;
    // The day was shown as a template but now has a saved row. The saved row takes over and the
    // user's templates are dropped.
    if (!statusFlag_ && FetchDay(logTable, dayShown_, categoryShown_, user_)) {
        DeleteUserRows(*this, family_.templateTable, user_);
        currentTable_ = logTable;
        statusFlag_ = true;
    }
    if (!FetchDay(currentTable_, dayShown_, categoryShown_, user_)) {
        // With the status at "1" the template question is not asked while the page is being left.
        doc->SetSelectValue(kStatus, "1");
        GoTo(*doc, 0);
        return;
    }
    // The pick lists are filled before the row is shown, as in LoadPage, so that its values find
    // their options.
    LoadPickLists(*doc);
    AfterPickLists(*doc);
    ShowCurrentRow(*doc);
}

}  // namespace vexlo::logs
