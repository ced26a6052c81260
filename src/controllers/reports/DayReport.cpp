/*
 * Runs the course common to the day reports: page events set the user and day, and the virtual
 * methods of the derived report fill the day list and the cells. The user shown is also written to
 * the global CurrentUserID, so both have to change, and be undone, together. ShowDay decides the
 * outcome: when it returns false, a load or data change clears the report, while a choice on the
 * page is taken back.
 */
#include "DayReport.h"

#include <set>

#include "ReportText.h"
#include "controllers/logs/DayLists.h"
#include "data/ProgrammeCalendar.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"
#include "platform/MainWindow.h"
#include "platform/Text.h"

namespace vexlo::reports {

namespace {
constexpr std::size_t kMaxExerciseNameChars = 39;
}  // namespace

// 0 passes as a user id. The upper limit of 255 matters because ids are later cast to
// std::uint8_t, where 256 would turn into 0.
std::optional<int> CheckedUser(std::string_view text) {
    const auto n = logs::PageNumber(text);
    if (!n || *n < 0 || *n > 255) return std::nullopt;
    return n;
}

std::optional<int> CheckedDay(std::string_view text) {
    const auto n = logs::PageNumber(text);
    if (!n || *n < 1 || *n > calendar::kProgrammeDays) return std::nullopt;
    return n;
}

CDayReport::CDayReport(std::string_view table, std::string_view constructionSuffix, const char* title)
    : CQuenbyDB(table, constructionSuffix), title_(title) {}

void CDayReport::Reconnect() {
    CQuenbyDB::Reconnect();
    lookups_.Reconnect();
}

// The values are bound, but the table name is joined into the statement as it stands, so it must
// come from the program and not from the page.
std::optional<Record> CDayReport::ReadDayRow(std::string_view table, int day, int category, int user) {
    auto rows = Session().Query("select * from " + std::string(table) + " where category = ? and day = ? and UserID = ?",
                                {std::int64_t{category}, std::int64_t{day}, std::int64_t{user}});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::map<int, std::string> CDayReport::ExerciseNames(const std::vector<int>& ids) {
    std::map<int, std::string> names;
    const std::set<int> distinct(ids.begin(), ids.end());
    // Without ids the list would be "in ()", which is not valid SQL in general, so the query is
    // skipped.
    if (distinct.empty()) return names;
    std::string list;
    // Sorted and without repeats: ids 7, 3, 7 give "3,7". Only integers are joined in, so the text
    // needs no quoting.
    for (int id : distinct) list += (list.empty() ? "" : ",") + std::to_string(id);
    for (const Record& row : lookups_.Query("Select ID, ExName from ExSetupDB where ID in (" + list + ")")) {
        const auto id = AsInt(row.At(0));
        if (id && !names.count(static_cast<int>(*id)))
            names[static_cast<int>(*id)] = CutCharacters(ValidUtf8(AsText(row.At(1))), kMaxExerciseNameChars);
    }
    return names;
}

void CDayReport::FillUserSelector(PageDocument* doc) {
    FillKnownUserSelector(doc, false);
}

void CDayReport::ShowNote(PageDocument& doc, const std::string& text) {
    doc.SetTextAreaRows("note", text);
    doc.SetTextAreaValue("note", text);
}

void CDayReport::SelectShown(PageDocument& doc) {
    doc.SetSelectValue("AllUserCtrl", std::to_string(user_));
    doc.SetSelectValue("day", std::to_string(day_));
}

void CDayReport::OnPageLoad(PageDocument*, PageDocument* doc) {
    if (!doc) return;
    platform::SetMainWindowTitle(title_);
    // Every readiness change of the page ("interactive", then "complete")
    // arrives here; the page is filled at the first.
    if (pageLoaded_ && ++readinessSinceLoad_ <= 2) return;
    // A third change without an unload in between counts as a new page: the count goes 1 (filled),
    // 2 (skipped), 3 (filled again, back to 1).
    pageLoaded_ = true;
    readinessSinceLoad_ = 1;

    // The first user may have been made after the controllers were built.
    if (CurrentUserID == 0 || !UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    user_ = CurrentUserID;
    FillUserSelector(doc);
    // The order matters: DayOnLoad may depend on the days just filled in, the lists are set once
    // they have their entries, and PageStarted resets the report's own state before ShowDay reads
    // it.
    FillDays(*doc, user_);
    day_ = DayOnLoad(user_);
    SelectShown(*doc);
    PageStarted(*doc);
    // A fresh page has no earlier report to go back to, so it is emptied instead of undone.
    if (!ShowDay(*doc, user_, day_)) {
        ClearReport(*doc);
        ShowNotYetPerformed();
    }
}

void CDayReport::OnBeforeUnload(PageElement*, PageDocument*, int) { pageLoaded_ = false; }

void CDayReport::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& name = element->Name();
    if (EqualsNoCase(name, "AllUserCtrl")) {
        const auto user = CheckedUser(doc->GetSelectValue("AllUserCtrl"));
        // An unusable value changes nothing but the lists, which return to the user and day still
        // shown.
        if (!user) {
            SelectShown(*doc);
            return;
        }
        // The day passed here has no effect: ChangeTo replaces it with FirstDay when the user
        // changed.
        ChangeTo(*doc, *user, day_, true);
    } else if (EqualsNoCase(name, "day")) {
        const auto day = CheckedDay(doc->GetSelectValue("day"));
        if (!day) {
            SelectShown(*doc);
            return;
        }
        ChangeTo(*doc, user_, *day, false);
    } else {
        OnOtherSelect(*doc, *element);
    }
}

bool CDayReport::ChangeTo(PageDocument& doc, int user, int day, bool userChanged) {
    // Kept for the undo, since the members are overwritten before ShowDay tells whether the day
    // has a plan.
    const int userBefore = user_;
    const int dayBefore = day_;
    user_ = user;
    if (userChanged) {
        FillDays(doc, user_);
        day = FirstDay(user_);
        doc.SetSelectValue("day", std::to_string(day));
    }
    day_ = day;
    CurrentUserID = static_cast<std::uint8_t>(user_);
    if (ShowDay(doc, user_, day_)) return true;

    // No plan on the chosen day: the report shown stays, and so do the
    // lists, the user and day it belongs to and the current user.
    ShowNotYetPerformed();
    user_ = userBefore;
    day_ = dayBefore;
    CurrentUserID = static_cast<std::uint8_t>(user_);
    // The day list was rebuilt for the refused user, so it is filled again for the former one
    // before SelectShown picks the day in it.
    if (userChanged) FillDays(doc, user_);
    SelectShown(doc);
    return false;
}

void CDayReport::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    platform::SetMainWindowTitle(title_);
    // Another database (backup mode) or rows changed by the handheld side:
    // the user shown may be gone.
    if (!UserExists(static_cast<std::uint8_t>(user_))) user_ = CurrentUserID = SmallestUserId();
    FillUserSelector(doc);
    FillDays(*doc, user_);
    // Asked only after FillDays, because the day to show may depend on the new list.
    day_ = DayAfterDataChange(user_);
    SelectShown(*doc);
    // No plan any more: nothing of the day shown before remains.
    if (!ShowDay(*doc, user_, day_)) ClearReport(*doc);
}

}  // namespace vexlo::reports
