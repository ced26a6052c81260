#include "DatedSheet.h"

#include <algorithm>

#include "TrackingPage.h"
#include "data/ProcessState.h"
#include "data/RecordConventions.h"
#include "pagehost/PageDocument.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"

namespace vexlo {

using tracking::Answer;

namespace {
using tracking::kNumberList;
using tracking::kUserList;
}  // namespace

// The clause names user 0 until OpenList replaces it with the shown user's number.
CDatedSheet::CDatedSheet(std::string_view table, std::string title, std::string noun)
    : CQuenbyDB(table, " where UserID = 0 order by ID"), title_(std::move(title)), noun_(std::move(noun)) {}

// Rows are ordered by ID, and Save relies on that order to work out a new record's position.
// Reopening gives up the old position, so callers move to a record or begin a new one afterwards.
void CDatedSheet::OpenList() {
    const std::string where = " where UserID = " + std::to_string(userId_);
    Open(TableName(), where, where + " order by ID");
}

void CDatedSheet::OnPageLoad(PageDocument*, PageDocument* doc) {
    platform::SetMainWindowTitle(title_);
    // Every readiness change of the page ("interactive", then "complete")
    // arrives here; the page is filled at the first only, so nothing typed
    // meanwhile is replaced. Leaving the page (or a third change: a page left
    // without notice) starts over.
    if (pageLoaded_ && ++readinessSinceLoad_ < 2) return;
    pageLoaded_ = true;
    readinessSinceLoad_ = 0;
    if (!UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    userId_ = CurrentUserID;
    OpenList();
    FillUserSelector(doc);
    if (doc) doc->SetSelectValue(kUserList, std::to_string(userId_));
    OnFirst(nullptr, doc);
}

void CDatedSheet::OnFirst(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (MoveFirst()) {
        newReading_ = false;
        ShowRecord(doc);
    } else {
        PrepareNew(*doc);
    }
}

// A stored date that cannot be read leaves the page's date as it was.
void CDatedSheet::ShowRecord(PageDocument* doc) {
    if (!doc) return;
    const auto row = FetchRow(GetPosition());
    if (!row) return;
    doc->FillRecordNumberSelect(kNumberList, GetCount(), GetPosition());
    if (const auto date = Date::FromIso(row->Text("date"))) tracking::ShowDate(*doc, *date);
    doc->SetSelectValue(kUserList, std::to_string(userId_));
    ShowFields(*doc, *row);
    doc->SetTextAreaValue("note", row->Text("note"));
    doc->SetElementText("tot_meas", std::to_string(GetCount()));
}

// Numbers the new record one past the stored ones: with 4 rows it appears as 5 of 5, though no row
// exists until Save.
void CDatedSheet::PrepareNew(PageDocument& doc) {
    const int next = GetCount() + 1;
    tracking::ShowDate(doc, ProgramClock::Today());
    ShowDefaults(doc);
    doc.SetTextAreaValue("note", "");
    doc.FillRecordNumberSelect(kNumberList, next, next);
    doc.SetElementText("tot_meas", std::to_string(next));
    // A new record counts as changed from the start, so leaving it asks about saving even if
    // nothing was typed.
    doc.SetHiddenValue(tracking::kChangedFlag, "1");
    BeginNewRecord();
    newReading_ = true;
}

bool CDatedSheet::Save(PageDocument& doc) {
    const auto date = tracking::ReadDate(doc);
    if (!date) {
        platform::MessageBox("The " + noun_ + " could not be saved: its date is not a date of the list.",
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    const bool isNew = IsNewRecord();
    Record row = BlankRecord();
    row.Set("UserID", std::int64_t{userId_});
    row.Set("date", date->ToIso());
    ReadFields(doc, row, isNew);
    row.Set("note", tracking::StoredNote(doc.GetTextAreaValue("note")));
    bool written = false;
    if (isNew) {
        written = InsertRecord(*this, row);
    } else {
        written = UpdateRecord(*this, GetPosition(), row);
    }
    if (!written) {
        platform::MessageBox(SaveFailureText("The " + noun_), platform::MB_OK | platform::MB_ICONERROR);
        if (isNew) {
            // The cursor may hold a row the failed insert added; the page keeps the new one.
            OpenList();
            BeginNewRecord();
        }
        return false;
    }
    if (isNew) {
        const int id = static_cast<int>(row.Int("ID").value_or(0));
        OpenList();
        tracking::GoTo(*this, tracking::PositionOfId(*this, "Select count(*) from " + TableName() +
                                                                 " where UserID = ? and ID <= ?",
                                                     userId_, id));
        doc.FillRecordNumberSelect(kNumberList, GetCount(), GetPosition());
        doc.SetElementText("tot_meas", std::to_string(GetCount()));
    }
    newReading_ = false;
    doc.SetHiddenValue(tracking::kChangedFlag, "0");
    doc.EnableImageButton("Add", true);
    return true;
}

void CDatedSheet::OnSave(PageElement*, PageDocument* doc) {
    if (doc) Save(*doc);
}

// False only when the user answered Yes and the save failed, which stops OnAdd from replacing the
// input. No returns true without touching the changed mark.
bool CDatedSheet::SaveBeforeLeaving(PageDocument& doc) {
    if (!tracking::HasUnsavedChanges(doc)) return true;
    if (tracking::AskToSave(false) == Answer::Yes) return Save(doc);
    return true;
}

void CDatedSheet::OnBeforeUnload(PageElement*, PageDocument* doc, int) {
    pageLoaded_ = false;
    if (doc) SaveBeforeLeaving(*doc);
}

void CDatedSheet::OnAdd(PageElement*, PageDocument* doc) {
    if (!doc || !SaveBeforeLeaving(*doc)) return;
    PrepareNew(*doc);
}

int CDatedSheet::ShownNumber() const {
    // A new reading shows N + 1 of N + 1 until it is saved.
    return IsNewRecord() ? GetCount() + 1 : GetPosition();
}

int CDatedSheet::CurrentId() {
    if (IsNewRecord()) return 0;
    const auto row = PeekRow(GetPosition());
    return row ? static_cast<int>(row->Int("ID").value_or(0)) : 0;
}

bool CDatedSheet::Reshow(PageDocument& doc) {
    // The reading shown stays shown, found by its id (a synchronisation may
    // have added or removed others); when it is gone, the same position.
    // A new reading gives way to the last stored one.
    const int shownId = CurrentId();
    const int shown = IsNewRecord() ? GetCount() : GetPosition();
    OpenList();
    if (GetCount() == 0) {
        PrepareNew(doc);
        return false;
    }
    newReading_ = false;
    int position = shown;
    if (shownId != 0 && Session()
                                .Count("Select count(*) from " + TableName() + " where UserID = ? and ID = ?",
                                       {std::int64_t{userId_}, std::int64_t{shownId}})
                                .value_or(0) == 1)
        position = tracking::PositionOfId(
            *this, "Select count(*) from " + TableName() + " where UserID = ? and ID <= ?", userId_, shownId);
    tracking::GoTo(*this, position >= 1 && position <= GetCount() ? position : GetCount());
    ShowRecord(&doc);
    return true;
}

// The mark is set again after Reshow, because newReading_ is only then settled: "1" if the page
// ended on a new record, "0" on a stored one.
void CDatedSheet::OnCancel(PageElement*, PageDocument* doc) {
    if (!doc) return;
    doc->SetHiddenValue(tracking::kChangedFlag, "0");
    Reshow(*doc);
    doc->SetHiddenValue(tracking::kChangedFlag, newReading_ ? "1" : "0");
}

void CDatedSheet::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const auto choice = tracking::TakeSheetChoice(
        *doc, element->Name(), ShownNumber(), userId_, [&] { return Save(*doc); }, [] {});
    if (!choice) return;
    if (choice->numberChange) {
        newReading_ = false;
        if (GetCount() == 0) {
            PrepareNew(*doc);
            return;
        }
        tracking::GoTo(*this, std::min(std::max(choice->chosen, 1), GetCount()));
        ShowRecord(doc);
        return;
    }
    if (choice->chosen < 1 || choice->chosen > 255 || !UserExists(static_cast<std::uint8_t>(choice->chosen))) {
        OnBackupModeChanged(element, doc);
        return;
    }
    userId_ = choice->chosen;
    OpenList();
    OnFirst(nullptr, doc);
    CurrentUserID = static_cast<std::uint8_t>(userId_);
}

// Goes to the start page when the shown user is gone, and also when the user remains but has no
// records left. Otherwise the list and the record are read again at the same position where
// possible.
void CDatedSheet::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (userId_ < 1 || userId_ > 255 || !UserExists(static_cast<std::uint8_t>(userId_))) {
        CurrentUserID = SmallestUserId();
        tracking::OpenStartPage();
        return;
    }
    FillUserSelector(doc);
    doc->SetSelectValue(kUserList, std::to_string(userId_));
    if (!Reshow(*doc)) tracking::OpenStartPage();
}

}  // namespace vexlo
