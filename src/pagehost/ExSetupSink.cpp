/*
 * Routes page events to the database controller that belongs to the page's form. PageController
 * finds the controller, and for clicks two name tables give the member function to run on it. The
 * "start" form is handled apart: its load runs RunStartPage, and clicks and selections on it are
 * ignored. Handlers end with a flush of the document, so that what an operation wrote goes out
 * together; clicks and selections without a controller return before it.
 */
#include "ExSetupSink.h"

#include <array>

#include "PageDocument.h"
#include "PageForms.h"
#include "PageHelpers.h"
#include "data/DbSession.h"
#include "data/QuenbyDB.h"
#include "platform/MessageBox.h"
#include "platform/MainWindow.h"

namespace vexlo {

namespace {
// Both stay empty until SetDialogEntryPoints is called, so OnClick tests them before calling.
std::function<void()> g_about;
std::function<void()> g_utility;

using Operation = void (CQuenbyDB::*)(PageElement*, PageDocument*);

struct NamedOperation {
    const char* name;
    Operation op;
};

// The size is written by hand here and in the next table. With fewer rows than it says, the
// remaining entries would have a null name, which Lookup would pass on to EqualsNoCase.
constexpr std::array<NamedOperation, 8> kImageOperations = {{
    {"Add", &CQuenbyDB::OnAdd},
    {"Save", &CQuenbyDB::OnSave},
    {"First", &CQuenbyDB::OnFirst},
    {"Prev", &CQuenbyDB::OnPrev},
    {"Next", &CQuenbyDB::OnNext},
    {"Last", &CQuenbyDB::OnLast},
    {"Delete", &CQuenbyDB::OnDelete},
    {"Cancel", &CQuenbyDB::OnCancel},
}};

constexpr std::array<NamedOperation, 14> kButtonOperations = {{
    {"bk_changed", &CQuenbyDB::OnBackupModeChanged},
    {"Browse", &CQuenbyDB::OnBrowse},
    {"Show", &CQuenbyDB::OnShow},
    {"prevPage", &CQuenbyDB::OnPrevPage},
    {"nextPage", &CQuenbyDB::OnNextPage},
    {"DelImg", &CQuenbyDB::OnDeleteImage},
    {"CreateNewCycle", &CQuenbyDB::OnCreateNewCycle},
    {"View", &CQuenbyDB::OnView},
    {"Restore", &CQuenbyDB::OnRestore},
    {"copyusda", &CQuenbyDB::OnCopyUsda},
    {"blnUSDAButton", &CQuenbyDB::OnUsdaButton},
    {"radioSim", &CQuenbyDB::OnRadioSim},
    {"RemoveFromInterval", &CQuenbyDB::OnRemoveFromInterval},
    {"AddToInterval", &CQuenbyDB::OnAddToInterval},
}};

// Goes through the table in order and ignores case. The pointer stays valid because both tables
// last as long as the program.
template <size_t N>
const NamedOperation* Lookup(const std::array<NamedOperation, N>& table, const std::string& name) {
    for (const auto& entry : table)
        if (EqualsNoCase(entry.name, name)) return &entry;
    return nullptr;
}
}  // namespace

void CExSetupSink::SetDialogEntryPoints(std::function<void()> about, std::function<void()> utility) {
    g_about = std::move(about);
    g_utility = std::move(utility);
}

// Runs for each readiness change, not only the last, so a controller's OnPageLoad can be called
// more than once for one page.
void CExSetupSink::OnReadyStateChange(PageDocument& doc, const std::string& form) {
    if (EqualsNoCase(form, "start")) {
        RunStartPage(doc);
    } else if (CQuenbyDB* controller = PageController(form)) {
        controller->OnPageLoad(&doc, &doc);
    }
    doc.Flush();
}

// The kind of element is tested before its name: an image input named "Save" runs OnSave, while an
// ordinary button of that name matches nothing and does nothing.
void CExSetupSink::OnClick(PageDocument& doc, PageElement& source, const std::string& form) {
    CQuenbyDB* controller = EqualsNoCase(form, "start") ? nullptr : PageController(form);
    if (!controller) return;
    const std::string& name = source.Name();
    if (source.IsImageInput()) {
        // Image inputs reach only the record operations, whatever their name.
        if (const auto* entry = Lookup(kImageOperations, name)) (controller->*(entry->op))(&source, &doc);
    } else if (EqualsNoCase(name, "before_unload")) {
        controller->OnBeforeUnload(&source, &doc, 0);
    } else if (EqualsNoCase(name, "vc_msg")) {
        ShowValueMessage(source, doc);
    } else if (EqualsNoCase(name, "ab_dlg")) {
        if (g_about) g_about();
    } else if (EqualsNoCase(name, "utilities_dlg")) {
        if (g_utility) g_utility();
    } else if (const auto* entry = Lookup(kButtonOperations, name)) {
        (controller->*(entry->op))(&source, &doc);
    }
    doc.Flush();
}

void CExSetupSink::OnSelect(PageDocument& doc, PageElement& source, const std::string& form) {
    CQuenbyDB* controller = EqualsNoCase(form, "start") ? nullptr : PageController(form);
    if (!controller) return;
    controller->OnSelectChange(&source, &doc);
    doc.Flush();
}

void CExSetupSink::ShowValueMessage(PageElement& source, PageDocument&) {
    platform::MessageBox(source.ClickedValue(), platform::MB_OK | platform::MB_ICONERROR);
}

// A count that gives no value is taken as 0, so the insert is tried then too. If the insert fails,
// the count of 0 is returned.
std::int64_t EnsureDefaultUser() {
    DbSession db;
    const auto count = db.Count("Select count(*) from UserDB").value_or(0);
    if (count == 0 &&
        db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (1, 'Default User', ?, "
                   "0, 32)",
                   {std::string(DefaultUserGoal())}))
        return 1;
    return count;
}

void RunStartPage(PageDocument& doc) {
    platform::SetMainWindowTitle(" Vexlo");
    doc.SetElementText("userNos", std::to_string(EnsureDefaultUser()));
}

}  // namespace vexlo
