#include "NewCycle.h"

#include <charconv>
#include <optional>

#include "data/BackupMode.h"
#include "data/CycleArchive.h"
#include "data/ProcessState.h"
#include "handheld/PackageInstall.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageForms.h"
#include "platform/BusyCursor.h"
#include "platform/CheckListDialog.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/ProgramClock.h"

namespace vexlo {

namespace {
using platform::CheckListAnswer;
using platform::CheckListItem;
using platform::MessageBox;

constexpr const char* kTitle = " New Cycle - Vexlo";
constexpr const char* kUserList = "AllUserCtrl";
constexpr const char* kBackupList = "backup";

CheckListItem Text(const char* label) { return {CheckListItem::Kind::Text, label}; }
CheckListItem Box(const char* label) { return {CheckListItem::Kind::CheckBox, label}; }

// Step 1 answers "continue" only through OK.
bool WizardStep1() {
    return platform::RunCheckListDialog({"Vexlo New Cycle Step 1",
                                         {Text("Before Continuing, Please Ensure Following Steps:"),
                                          Box("HotSync (Synchronise Palm and Desktop application- Optional) "),
                                          Box("Delete Vexlo from Palm Handheld")},
                                         true}) == CheckListAnswer::Ok;
}

// The answer is ignored here and in step 3: the data is already archived and cleared when they
// appear, so there is nothing left to cancel.
void WizardStep2() {
    platform::RunCheckListDialog({"Vexlo New Cycle Step 2",
                                  {Text("Please Perform Following Step "), Box("HotSync (To install Vexlo on Palm)"),
                                   Text("Please do not use Vexlo on palm side yet")},
                                  false});
}

void WizardStep3() {
    platform::RunCheckListDialog({"Vexlo New Cycle Step 3",
                                  {Text("Finishing Create New Cycle"), Box("Hotsync Again (To transfer your data)"),
                                   Text("Now you are ready to use Vexlo")},
                                  false});
}

// Accepts the text only if all of it is a number from 1 to 255. "12" gives 12, while "", "0",
// "256", "12x" and " 12" give nothing; for "12x" the parse stops at the "x", before the end of the
// text.
std::optional<int> ParseUserId(const std::string& text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 1 || value > 255)
        return std::nullopt;
    return value;
}
}  // namespace

// Reaches only the controllers in the registered list; one that is not in it is not reconnected
// here.
void ReconnectAllControllers() {
    for (CQuenbyDB* controller : RegisteredPageControllers()) controller->Reconnect();
}

CNewCycle::CNewCycle() : CQuenbyDB("UserDB", " ") {}

void CNewCycle::OnPageLoad(PageDocument*, PageDocument* doc) {
    // Filled at the first readiness change of the page; the second finds it filled.
    if (doc && firstReadiness_.Take(*doc)) ShowPage(doc);
}

void CNewCycle::ShowPage(PageDocument* doc) {
    platform::SetMainWindowTitle(kTitle);
    if (!doc) return;
    doc->SetElementHtml("Working_mode", std::string("Current Working Mode: <font color=\"#F0F0F0\">") +
                                            (BackupMode ? "Backup </font>" : "Normal </font>"));
    // The page has its user list: filled without asking the page first.
    FillKnownUserSelector(doc, false);
    doc->ClearSelect(kBackupList);
    for (const auto& entry : cycles::ListArchives(WorkingFolder() / "res"))
        doc->AppendOption(kBackupList, entry.text, entry.value);
    doc->SetButtonCaption("View", BackupMode ? "Restore" : "View");
    doc->EnableSelect(kUserList, !BackupMode);
    doc->EnableSelect(kBackupList, !BackupMode);
    doc->EnableInputButton("CreateNewCycle", !BackupMode);
}

void CNewCycle::OnBackupModeChanged(PageElement*, PageDocument* doc) { ShowPage(doc); }

void CNewCycle::OnCreateNewCycle(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const auto user = ParseUserId(doc->GetSelectValue(kUserList));
    if (!user) {
        MessageBox("Please select user from the list.", platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    CreateNewCycle(*user, doc);
}

void CNewCycle::CreateNewCycle(int userId, PageDocument* doc) {
    // The page's controls are disabled in backup mode; the archive must be
    // made from the working database.
    if (BackupMode) return;
    if (MessageBox("You are going to create new cycle for the selected user.\nPlease carefully follow the "
                   "instructions.\nContinue?",
                   platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    const auto rows = Session().Query("Select UserName from UserDB where ID = ?", {std::int64_t{userId}});
    if (rows.empty()) return;
    const std::string name = rows.front().Text("UserName");
    const auto baseName = cycles::MakeArchiveBaseName(name, userId, ProgramClock::Today());
    if (!baseName) {
        MessageBox("The name of this user cannot be part of a file name (it holds \"/\", \"\\\" or control "
                   "characters).\nPlease rename the user and try again.",
                   platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    const auto folder = WorkingFolder();
    std::error_code ec;
    if (std::filesystem::exists(cycles::ArchiveDatabaseFile(folder, *baseName), ec) &&
        MessageBox("New Cycle for this user already created. OverWrite?",
                   platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    if (!WizardStep1()) return;

    std::string error;
    // Copying the photos and clearing the user's data can take a while; each
    // message below ends the busy period first.
    std::optional<platform::BusyCursor> busy(std::in_place);
    if (!cycles::CreateArchive(Session(), folder, *baseName, userId, error)) {
        busy.reset();
        MessageBox("The cycle could not be archived.\nNothing was changed in your data.",
                   platform::MB_OK | platform::MB_ICONERROR);
        ShowPage(doc);
        return;
    }
    if (!cycles::ClearUserData(Session(), userId, cycles::ClearScope::NewCycle, true, folder / "images")) {
        busy.reset();
        MessageBox("The cycle was archived, but the database refused to clear it.\nThe working data was not "
                   "changed.",
                   platform::MB_OK | platform::MB_ICONERROR);
        ShowPage(doc);
        return;
    }
    handheld::InstallHandheldPackage(folder / "res");
    busy.reset();
    WizardStep2();
    WizardStep3();
    ShowPage(doc);
}

void CNewCycle::OnView(PageElement* element, PageDocument* doc) {
    if (!doc) return;
    if (BackupMode) {
        OnRestore(element, doc);
        return;
    }
    ViewArchive(doc->GetSelectValue(kBackupList), doc);
}

void CNewCycle::ViewArchive(const std::string& value, PageDocument* doc) {
    if (value.empty() || !cycles::IsExistingArchive(WorkingFolder(), value)) {
        MessageBox("Please select previous cycle from the list.", platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    const auto result = cycles::EnterBackupMode(WorkingFolder(), value, ReconnectAllControllers);
    if (result == cycles::SwitchResult::MoveFailed)
        MessageBox("Failed to operate on backup", platform::MB_OK | platform::MB_ICONERROR);
    if (result == cycles::SwitchResult::SettingsNotWritten)
        MessageBox("Backup mode could not be recorded in the settings (the disk may be full or the settings "
                   "folder read-only).\nNothing was changed: Vexlo stays in normal mode.",
                   platform::MB_OK | platform::MB_ICONERROR);
    CurrentUserID = SmallestUserId();
    ShowPage(doc);
    if (result == cycles::SwitchResult::Done)
        MessageBox("Now you are in 'Backup Mode'.\nUse Vexlo to view your previous cycle data.\nYou must Restore "
                   "Normal mode to work Normally.",
                   platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CNewCycle::OnRestore(PageElement*, PageDocument* doc) {
    if (!BackupMode) return;
    const auto result = cycles::LeaveBackupMode(WorkingFolder(), ReconnectAllControllers);
    if (result == cycles::SwitchResult::NoArchive) return;
    if (result == cycles::SwitchResult::MoveFailed)
        MessageBox("Failed to restore normal mode", platform::MB_OK | platform::MB_ICONERROR);
    if (result == cycles::SwitchResult::Done && !UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    ShowPage(doc);
}

}  // namespace vexlo
