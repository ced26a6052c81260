/*
 * Shows one stored row of one user at a time and keeps the selectors, the members and the
 * program-wide CurrentUserID in step. Page load, a selector change and a data change all go
 * through Refresh, which opens the user's rows, fetches the one at number_ and hands it to
 * ShowRow, which calls the derived class's ShowCells. When a choice finds no row, Refresh undoes
 * it from previousUser_ and previousNumber_, so OnSelectChange has to save these before it changes
 * userId_ or number_.
 */
#include "MeasurementReport.h"

#include <algorithm>
#include <cmath>

#include "ReportText.h"
#include "controllers/logs/DayLists.h"
#include "controllers/tracking/TrackingPage.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"
#include "pagehost/ScriptText.h"
#include "platform/MainWindow.h"
#include "platform/Text.h"

namespace vexlo {

namespace {
constexpr const char* kUserList = "AllUserCtrl";
constexpr const char* kNumberList = "day";
constexpr int kHighestNumber = 32767;
}  // namespace

CMeasurementReport::CMeasurementReport(std::string_view table, std::string title, int cells)
    : CQuenbyDB(table, " where UserID = 0 order by ID"), title_(std::move(title)), cells_(cells) {}

std::string CMeasurementReport::Figure(double value) {
    // Catches infinities as well as NaN, such as the result of a division by zero.
    if (!std::isfinite(value)) value = 0.0;
    std::string text = FormatC("%.3f", value);
    // A small negative value such as -0.0002 rounds to "-0.000"; the sign is dropped.
    if (text == "-0.000") text = "0.000";
    return text;
}

int CMeasurementReport::NoteRows(std::string_view note) {
    int breaks = 0;
    for (size_t i = 0; i < note.size(); ++i) {
        // A CR counts only when no LF follows it, so a CR LF pair is one break and not two.
        if (note[i] == '\n' || (note[i] == '\r' && (i + 1 == note.size() || note[i + 1] != '\n'))) ++breaks;
    }
    const auto lineBreakBytes =
        static_cast<size_t>(std::count_if(note.begin(), note.end(), [](char c) { return c == '\r' || c == '\n'; }));
    // Counts characters, not bytes, so accented letters do not add rows. One break and 140 other
    // characters give 1 + 140 / 65 = 3 rows; 64 characters without a break give 0, which is raised
    // to 1.
    const auto others = static_cast<int>(CharacterCount(note) - lineBreakBytes);
    return std::max(1, breaks + others / 65);
}

void CMeasurementReport::FillUserSelector(PageDocument* doc) {
    FillKnownUserSelector(doc, false);
}

void CMeasurementReport::OpenList() {
    const std::string where = " where UserID = " + std::to_string(userId_);
    Open(TableName(), where, where + " order by ID");
}

// --- page events -------------------------------------------------------------------

void CMeasurementReport::OnPageLoad(PageDocument*, PageDocument* doc) {
    if (!doc) return;
    // The page is filled at its first readiness change; the second one finds
    // it filled. Leaving the page (or a third change: a page left without
    // notice) starts over.
    if (pageLoaded_ && ++readinessSinceLoad_ < 2) return;
    // With the counter back at 0, the next event counts 1 and returns, and the one after it counts
    // 2 and fills the page again.
    pageLoaded_ = true;
    readinessSinceLoad_ = 0;
    Refresh(*doc, Cause::PageLoad);
}

// Once the flag is cleared, the next OnPageLoad fills the page at once, whatever the counter
// holds.
void CMeasurementReport::OnBeforeUnload(PageElement*, PageDocument*, int) { pageLoaded_ = false; }

void CMeasurementReport::ShowRecord(PageDocument* doc) {
    // Record numbers start at 1. Unlike Refresh, this neither reopens the list nor puts a choice
    // back.
    if (!doc || number_ < 1 || number_ > GetCount()) return;
    if (const auto row = FetchRow(number_)) ShowRow(*doc, *row);
}

void CMeasurementReport::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const bool userChosen = EqualsNoCase(element->Name(), kUserList);
    const bool numberChosen = EqualsNoCase(element->Name(), kNumberList);
    if (!userChosen && !numberChosen) return;
    const auto chosen = tracking::ParseWhole(doc->GetSelectValue(userChosen ? kUserList : kNumberList));
    if (userChosen) {
        // CurrentUserID holds one byte, so 256 would wrap to 0. A refused choice only resets the
        // selector; the record shown and the members stay as they are.
        if (!chosen || *chosen < 1 || *chosen > 255) {
            doc->SetSelectValue(kUserList, std::to_string(userId_));
            return;
        }
        previousUser_ = userId_;
        previousNumber_ = number_;
        userId_ = *chosen;
        // The old record number belongs to the other user's rows, so the new user starts at the
        // first one.
        number_ = 1;
        Refresh(*doc, Cause::UserChosen);
    } else {
        if (!chosen || *chosen < 1 || *chosen > kHighestNumber) {
            doc->SetSelectValue(kNumberList, std::to_string(number_));
            return;
        }
        // The user does not change here, and undoing a number choice restores only the number.
        previousUser_ = -1;
        previousNumber_ = number_;
        number_ = *chosen;
        Refresh(*doc, Cause::NumberChosen);
    }
    // The user shown (the previous one when the choice was put back).
    CurrentUserID = static_cast<std::uint8_t>(userId_);
}

void CMeasurementReport::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (userId_ < 1 || userId_ > 255 || !UserExists(static_cast<std::uint8_t>(userId_))) {
        CurrentUserID = SmallestUserId();
        userId_ = CurrentUserID;
    }
    // The users may be others now (an archive was opened or closed).
    FillUserSelector(doc);
    doc->SetSelectValue(kUserList, std::to_string(userId_));
    previousUser_ = -1;
    previousNumber_ = -1;
    Refresh(*doc, Cause::DataChanged);
}

// --- showing -----------------------------------------------------------------------

bool CMeasurementReport::Refresh(PageDocument& doc, Cause cause) {
    platform::SetMainWindowTitle(title_);
    if (cause == Cause::PageLoad) {
        // The program's first user may have been made after this controller.
        if (CurrentUserID == 0 || !UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
        userId_ = CurrentUserID;
        // A new page shows the first record.
        number_ = 1;
        previousUser_ = -1;
        previousNumber_ = -1;
        FillUserSelector(&doc);
        doc.SetSelectValue(kUserList, std::to_string(userId_));
    }
    // Has to come before ShowRow, because a derived class may set the units here that its
    // ShowCells then uses.
    ShowUserExtras(doc, userId_);
    OpenList();
    if (number_ >= 1 && number_ <= GetCount()) {
        if (const auto row = FetchRow(number_)) {
            ShowRow(doc, *row);
            return true;
        }
    }

    // A data change is not a choice made on the page, so it brings up no message.
    if (cause != Cause::DataChanged) reports::ShowNotYetPerformed();
    switch (cause) {
        case Cause::PageLoad:
            ClearPage(doc);
            break;
        case Cause::UserChosen:
            // Back to what the page still shows: the previous user and number.
            userId_ = previousUser_;
            // If user 3 at record 5 picks user 4, who has no rows, the members go from 4 and 1
            // back to 3 and 5.
            number_ = previousNumber_;
            CurrentUserID = static_cast<std::uint8_t>(userId_);
            doc.SetSelectValue(kUserList, std::to_string(userId_));
            doc.SetSelectValue(kNumberList, std::to_string(number_));
            // The extras of the rejected user are already on the page and have to be replaced.
            ShowUserExtras(doc, userId_);
            // The rejected user's rows are still the open ones; without reopening, later counts
            // and fetches would not match userId_.
            OpenList();
            break;
        case Cause::NumberChosen:
            // The open list is already the right user's, so only the number and its selector go
            // back.
            number_ = previousNumber_;
            doc.SetSelectValue(kNumberList, std::to_string(number_));
            break;
        case Cause::DataChanged:
            // The rows changed under the page: the first record, or nothing
            // at all, never figures left from before.
            number_ = 1;
            // Record 7 with only 4 rows left falls back to record 1. The function still returns
            // false, since the record asked for was not found.
            if (GetCount() > 0) {
                if (const auto first = FetchRow(1)) {
                    ShowRow(doc, *first);
                    break;
                }
            }
            ClearPage(doc);
            break;
    }
    // Reached only when the requested row was not found; a successful refresh returns earlier and
    // leaves the saved values for the next choice to overwrite.
    previousUser_ = -1;
    previousNumber_ = -1;
    return false;
}

void CMeasurementReport::ShowRow(PageDocument& doc, const Record& row) {
    // Uses the current count and number_, so both must be final before a row is shown.
    doc.FillRecordNumberSelect(kNumberList, GetCount(), number_);
    const auto date = logs::ReadDate(row.Text("date"));
    doc.SetElementText("date", date ? reports::ReportDate(*date) : "");
    const std::string note = ValidUtf8(row.Text("note"));
    doc.SetTextAreaValue("note", note);
    doc.Write("rows", ElementRef{"note"}, "textarea", {std::to_string(NoteRows(note))});
    ShowCells(doc, row, userId_);
    showsRecord_ = true;
}

void CMeasurementReport::ClearPage(PageDocument& doc) {
    // cells_ has to cover every cell that the derived ShowCells writes, or old figures would
    // remain on a cleared page.
    for (int i = 1; i <= cells_; ++i) doc.SetElementText("measure" + std::to_string(i), "");
    doc.SetElementText("date", "");
    doc.SetTextAreaValue("note", "");
    doc.Write("rows", ElementRef{"note"}, "textarea", {"1"});
    doc.ClearSelect(kNumberList);
    showsRecord_ = false;
}

}  // namespace vexlo
