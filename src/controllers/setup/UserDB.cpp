/*
 * Runs the user page: it shows one user at a time and carries out adding, switching, saving and
 * deleting. The record cursor, shownId_ and the program-wide CurrentUserID have to agree, so a
 * change of user goes through OpenUser and then ShowRecord. Adding only blanks the page and starts
 * a new record; SaveUser later picks the number and inserts the row. The hidden field "save_move"
 * marks unsaved edits, which are offered for saving before another user or a blank form replaces
 * them. Saves write the user row and its birth-date row in one transaction.
 */
#include "UserDB.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "SetupPage.h"
#include "UserMoreInfoDB.h"
#include "data/CycleArchive.h"
#include "data/ProcessState.h"
#include "data/RecordConventions.h"
#include "pagehost/ExSetupSink.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/ProgramClock.h"
#include "platform/Text.h"

namespace vexlo {

namespace {
using platform::MessageBox;

constexpr const char* kTitle = " User Setup - Vexlo";
constexpr const char* kUserList = "AllUserCtrl";
constexpr const char* kNameField = "pfcombotxt_text";
// The name as last typed on the page; a choice from the list overwrites the
// name field but not this.
constexpr const char* kTypedName = "edited_name";
// The 5 is written out in the text, so it has to change together with kMaxUsers.
constexpr const char* kNoMoreUsers = "Sorry, No More Users Allowed! [Max 5]";

// The whole text has to be a number: "12x" gives nullopt, and so does an empty text, which is what
// a select without a choice may hold.
std::optional<int> ParseNumber(std::string_view text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Replaces the first marker only and does not look at the inserted text again, so a user name that
// itself contains "%s" appears as it is.
std::string Replace(std::string text, std::string_view marker, std::string_view with) {
    if (const auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
}

// Also true for an empty text. Only the space character counts as blank, not tabs.
bool IsAllBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Folds by Unicode rules instead of ASCII ones, so accented letters match in either case too. GLib
// returns a newly allocated string, which has to be released with g_free after it is copied.
std::string Folded(std::string_view text) {
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string out = folded ? folded : std::string(text);
    g_free(folded);
    return out;
}

}  // namespace

CUserDB::CUserDB() : CQuenbyDB("UserDB", " ") {}

bool CUserDB::SameName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

// A nextId from 1 to 255 is returned without a look at `taken`. Otherwise the even numbers 2 to
// 254 are tried in order: nextId 256 with 1, 2, 4 and 254 taken gives 6.
int CUserDB::ChooseUserNumber(int nextId, const std::vector<int>& taken) {
    if (nextId >= 1 && nextId <= 255) return nextId;
    for (int candidate = 2; candidate <= 254; candidate += 2)
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
    return 0;
}

// When the count query gives no value, the number of options last put in the user list stands in
// for it.
int CUserDB::CountUsers() {
    return static_cast<int>(Session().Count("Select count(*) from UserDB").value_or(userOptionCount_));
}

// Sets the cursor and shownId_ together. If no row has this number the cursor counts as a new
// record, and shownId_ becomes 0 so that nothing is taken for the shown user.
void CUserDB::OpenUser(int userId) {
    Open(TableName(), " where ID = " + std::to_string(userId));
    shownId_ = IsNewRecord() ? 0 : userId;
}

void CUserDB::OnPageLoad(PageDocument*, PageDocument* doc) {
    // Filled once, at the first readiness change of the page.
    if (doc && firstReadiness_.Take(*doc)) ShowPage(doc);
}

void CUserDB::ShowPage(PageDocument* doc) {
    platform::SetMainWindowTitle(kTitle);
    // The page has its user list: filled without asking the page first.
    FillKnownUserSelector(doc, true);
    // The current user may have been removed elsewhere, so the number is checked before it is
    // opened; the smallest existing number takes its place.
    if (!UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    OpenUser(CurrentUserID);
    ShowRecord(doc);
    if (doc) doc->SetSelectValue(kUserList, std::to_string(CurrentUserID));
}

void CUserDB::ShowRecord(PageDocument* doc) {
    if (!doc) return;
    // Cleared before the row is fetched, so that an early return cannot leave the previous user's
    // version behind for a later save to compare with.
    shownInfo_.reset();
    const auto row = FetchRow(GetPosition());
    if (!row) return;
    const int id = static_cast<int>(row->Int("ID").value_or(0));
    shownId_ = id;
    const std::string name = row->Text("UserName");
    doc->SetTextValue(kNameField, name);
    doc->SetHiddenValue(kTypedName, name);
    doc->SetTextAreaValue("user_goal", row->Text("UserGoal"));
    doc->SetHiddenValue("new_user", "0");
    CUserMoreInfoDB info(*this);
    const bool known = info.Read(id);
    // Kept for SaveUser, which hands it to ExpectUnchanged to notice that the birth-date row was
    // changed in the meantime.
    shownInfo_ = info.Version();
    // The list always holds the stored year, so a save writes it back as it is.
    doc->FillYearSelect("year", known ? info.Year() : ProgramClock::Today().year - kBirthYearsShown,
                        kBirthYearsShown, 0);
    if (known) {
        doc->SetSelectValue("gender", std::to_string(info.GenderValue()));
        doc->SetSelectValue("month", std::to_string(info.Month()));
        // The days depend on year and month, so the day list is filled for them before the stored
        // day is selected.
        doc->FillDaySelect(info.Year(), info.Month());
        doc->SetSelectValue("cday", std::to_string(info.Day()));
    }
}

// Undoes a choice in the list while the edits stay on the page. The name comes from kTypedName
// because the choice has already replaced the name field. For a new record the list is left
// without a choice.
void CUserDB::RestoreShownUser(PageDocument* doc) {
    doc->SetSelectValue(kUserList, shownId_ && !IsNewRecord() ? std::to_string(shownId_) : std::string());
    doc->SetTextValue(kNameField, doc->GetHiddenValue(kTypedName));
}

// Goes on at once when nothing is marked as edited. After Cancel or a failed save the mark stays
// "1", so the edits are still known to be unsaved; No clears it and gives them up.
bool CUserDB::OfferSave(PageDocument* doc, bool allowCancel, std::string_view question) {
    if (doc->GetHiddenValue("save_move") != "1") return true;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    const int answer = MessageBox(std::string(question), buttons | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDYES && !SaveUser(doc, false)) return false;
    doc->SetHiddenValue("save_move", "0");
    return true;
}

void CUserDB::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!doc || (element && !EqualsNoCase(element->Name(), kUserList))) return;
    const std::string chosenValue = doc->GetSelectValue(kUserList);
    const auto chosen = ParseNumber(chosenValue);
    // A value that is not a number, such as that of an empty choice, names no user, so the shown
    // one stays.
    if (!chosen) return;
    if (doc->GetHiddenValue("save_move") == "1") {
        const int answer =
            MessageBox("Do you want to Save Changes?", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
        if (answer == platform::IDCANCEL) {
            RestoreShownUser(doc);
            return;
        }
        if (answer == platform::IDYES) {
            // The list and the name field already show the new choice: save
            // the shown user as it was edited, then go on to the choice.
            const std::string chosenName = doc->GetTextValue(kNameField);
            RestoreShownUser(doc);
            // When the save fails, the list and name field are already back on the shown user, so
            // the edits can be corrected there.
            if (!SaveUser(doc, false)) return;
            doc->SetSelectValue(kUserList, chosenValue);
            doc->SetTextValue(kNameField, chosenName);
        }
        doc->SetHiddenValue("save_move", "0");
    }
    // The range is checked before the cast to one byte: 257 would otherwise wrap to 1 and open the
    // wrong user.
    if (*chosen < 1 || *chosen > 255 || !UserExists(static_cast<std::uint8_t>(*chosen))) {
        // Removed since the list was filled (by the handheld's side): show
        // the list as it is now, on the current user.
        OnBackupModeChanged(element, doc);
        return;
    }
    OpenUser(*chosen);
    ShowRecord(doc);
    UpdateNavButtons(doc);
    CurrentUserID = static_cast<std::uint8_t>(*chosen);
}

void CUserDB::OnAdd(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (!OfferSave(doc, true, "Do you want to Save Changes?")) return;
    // Counted after the offered save, because that save may itself have added a user. SaveUser
    // counts again, since the form can stay open for a while.
    if (CountUsers() >= kMaxUsers) {
        MessageBox(kNoMoreUsers, platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    doc->SetTextValue(kNameField, "");
    doc->SetHiddenValue(kTypedName, "");
    doc->SetSelectValue(kUserList, "");
    doc->SetTextAreaValue("user_goal", DefaultUserGoal());
    doc->SetHiddenValue("new_user", "1");
    // From here IsNewRecord is true, which makes SaveUser insert a row instead of updating the
    // user shown before. Nothing is written to the database yet.
    BeginNewRecord();
    UpdateNavButtons(doc);
}

void CUserDB::OnSave(PageElement*, PageDocument* doc) {
    if (doc) SaveUser(doc, true);
}

// All checks come before the transaction, so a refused name, goal or year leaves both the database
// and the typed text untouched. Success means the page has been shown again from the stored row
// and the user is the current one.
bool CUserDB::SaveUser(PageDocument* doc, bool checkedByPage) {
    if (checkedByPage && doc->GetHiddenValue("error_found") != "0") return false;
    const bool isNew = IsNewRecord();
    if (isNew && CountUsers() >= kMaxUsers) {
        MessageBox(kNoMoreUsers, platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    const std::string name = doc->GetTextValue(kNameField);
    if (name.empty()) return false;
    if (!checkedByPage && IsAllBlanks(name)) {
        MessageBox("Please enter user name and try again.", platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    // The shown user keeps its number whatever the list shows: typing in the
    // name field moves the list's selection to the option of that text, or
    // to none.
    for (const Record& other : Session().Query("Select ID, UserName from UserDB")) {
        // The user's own row is left out of the comparison, so saving under an unchanged name, or
        // changing only its case from "Ann" to "ANN", is allowed.
        if (!isNew && AsInt(other.At(0)) == shownId_) continue;
        if (SameName(AsText(other.At(1)), name)) {
            MessageBox("User name already present.\nPlease enter other name and try again.",
                       platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
    }
    const std::string goal = doc->GetTextAreaValue("user_goal");
    if (CharacterCount(name) > kMaxNameLength) {
        MessageBox("User Name Too Large - [Max " + std::to_string(kMaxNameLength) + " chrs]",
                   platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    if (CharacterCount(goal) > kMaxGoalLength) {
        MessageBox("User Goal Too Large - [Max " + std::to_string(kMaxGoalLength) + " chrs]",
                   platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }

    int id = shownId_;
    if (isNew) {
        std::vector<int> taken;
        for (const Record& user : Session().Query("Select ID from UserDB"))
            if (auto n = AsInt(user.At(0))) taken.push_back(static_cast<int>(*n));
        id = ChooseUserNumber(NextId(), taken);
        // 0 means no number is free, which the user sees as the same limit on users.
        if (id == 0) {
            MessageBox(kNoMoreUsers, platform::MB_OK | platform::MB_ICONINFORMATION);
            return false;
        }
    }
    // Only the year is required. A missing month or day is saved as 1, and a missing gender as Mr.
    const auto year = ParseNumber(doc->GetSelectValue("year"));
    if (!year) {
        MessageBox("Please choose the year of birth.", platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    CUserMoreInfoDB info(*this);
    info.Set(id, static_cast<int>(*year),
             ParseNumber(doc->GetSelectValue("month")).value_or(1), ParseNumber(doc->GetSelectValue("cday")).value_or(1),
             ParseNumber(doc->GetSelectValue("gender")).value_or(CUserMoreInfoDB::Mr));
    // A new user has no earlier birth-date row to compare with, so the check applies to updates
    // only.
    if (!isNew) info.ExpectUnchanged(shownInfo_);

    const bool saved = InTransaction([&] {
        Record row = BlankRecord();
        row.Set("UserName", name);
        row.Set("UserGoal", goal);
        bool written = false;
        if (isNew) {
            row.Set("ID", std::int64_t{id});
            written = InsertRecord(*this, row);
        } else {
            written = UpdateRecord(*this, GetPosition(), row);
        }
        // The birth-date row is written only after the user row went in, and the combined result
        // is what the transaction reports: a user is not saved with just one of the two.
        return written && info.Write();
    });
    if (!saved) {
        if (info.ChangedSinceShown()) NoteRowChangedSinceShown();
        MessageBox(SaveFailureText("The user \"" + name + "\""), platform::MB_OK | platform::MB_ICONERROR);
        // The cursor may hold the row the failed insert added.
        if (!isNew) OpenUser(shownId_);
        return false;
    }

    // The list is refilled before the selection is set, because a new user has no option yet and a
    // renamed one still has its old text.
    FillUserOptions(doc, true);
    OpenUser(id);
    ShowRecord(doc);
    doc->SetSelectValue(kUserList, std::to_string(id));
    doc->SetHiddenValue("save_move", "0");
    CurrentUserID = static_cast<std::uint8_t>(id);
    return true;
}

// The registry values go only after the database part succeeded, so a refused deletion leaves the
// user's units as they were.
bool CUserDB::DeleteUserData(int userId) {
    if (!cycles::ClearUserData(Session(), userId, cycles::ClearScope::WholeUser, false, WorkingFolder() / "images"))
        return false;
    const std::string user = std::to_string(userId);
    // The display units, so that a later user given the same number starts
    // with the default ones.
    const std::string unitsKey = std::string(platform::kZeltInfoKey) + "\\" + user;
    auto& registry = platform::Registry::Current();
    for (const char* value : {"munit1", "munit2"}) registry.DeleteValue(unitsKey, value);
    return true;
}

void CUserDB::OnDelete(PageElement*, PageDocument* doc) {
    // A new form has no stored user to delete, and 0 means that none is shown.
    if (!doc || IsNewRecord() || shownId_ == 0) return;
    if (doc->GetTextValue(kNameField).empty()) return;
    const int id = shownId_;
    // The name and attribute are read from the database and not from the page, so the messages
    // show the stored name even if the field was edited.
    const auto rows = Session().Query("Select UserName, Attribute from UserDB where ID = ?", {std::int64_t{id}});
    if (rows.empty()) return;
    const std::string name = rows.front().Text("UserName");
    // User 1 is kept whatever its attribute says, which is why the fallback after a deletion tries
    // number 1 first.
    if (id == 1) {
        MessageBox(Replace("You can not delete \"%s\" User ", "%s", name), platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    if (!MayDelete(rows.front().Get("Attribute"))) {
        MessageBox(Replace("You can not delete \"%s\" User. Please delete it from Palm handheld.", "%s", name),
                   platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    if (MessageBox(Replace("Do You Want To Delete User \"%s\" And All It's Record From The Application", "%s", name),
                   platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    if (!DeleteUserData(id)) {
        MessageBox(Replace("User \"%s\" could not be deleted: the database refused the change.\nNothing was deleted.",
                           "%s", name),
                   platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // CurrentUserID must point to an existing user before the list and page are filled again. If
    // another user was current, it stays so.
    if (CurrentUserID == id) CurrentUserID = UserExists(1) ? 1 : SmallestUserId();
    FillUserOptions(doc, true);
    OpenUser(CurrentUserID);
    ShowRecord(doc);
    doc->SetSelectValue(kUserList, std::to_string(CurrentUserID));
    // Edits to the deleted user have nowhere to go, so the mark is cleared and no save is offered
    // for them.
    doc->SetHiddenValue("save_move", "0");
    UpdateNavButtons(doc);
}

void CUserDB::OnBeforeUnload(PageElement*, PageDocument* doc, int allowCancel) {
    if (doc) OfferSave(doc, allowCancel != 0, "Do you want to Save Changes");
}

// Shows the page anew from the database, without asking about unsaved edits. OnSelectChange also
// calls it when the chosen user no longer exists.
void CUserDB::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!UserExists(CurrentUserID)) {
        CurrentUserID = SmallestUserId();
        if (doc) doc->SetSelectValue(kUserList, std::to_string(CurrentUserID));
    }
    ShowPage(doc);
}

}  // namespace vexlo
