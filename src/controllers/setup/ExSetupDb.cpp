#include "ExSetupDb.h"

#include <array>

#include "SetupPage.h"
#include "data/RecordConventions.h"
#include "pagehost/PageDocument.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace vexlo {

namespace {
constexpr const char* kTable = "ExSetupDB";
constexpr const char* kGroupList = "ExGroup";
constexpr const char* kMuscleList = "ExMuscle";
constexpr const char* kNoteField = "ExHelp";

// Muscle names of the upper-body (0) and lower-body (1) groups, by code.
const std::array<std::vector<std::string>, 2> kMuscles = {{
    {"Chest", "Shoulders", "Back", "Triceps", "Biceps"},
    {"Quadriceps", "Hamstrings", "Calves", "Abdominals"},
}};

// The group must be 0 to 2. Aerobics (2) has no entry in kMuscles, so it is answered before the
// array is indexed.
int MuscleCount(int group) { return group == CExSetupDb::kAerobics ? 1 : static_cast<int>(kMuscles[group].size()); }

// Takes the selected value as an index from 0 to count - 1 and falls back to 0 for anything else.
// With a count of 4, "3" gives 3, while "4", "-1" and an empty value give 0.
int ListPosition(PageDocument& doc, const char* list, int count) {
    const auto value = setup::WholeNumber(doc.GetSelectValue(list));
    return value && *value >= 0 && *value < count ? *value : 0;
}
}  // namespace

CExSetupDb::CExSetupDb() : CQuenbyDB(kTable, FilterClause(0, 0)) {}

std::string CExSetupDb::FilterClause(int group, int muscle) {
    std::string clause = " where ExGroup = " + std::to_string(group) + " ";
    if (group != kAerobics) clause += " and ExMuscle = " + std::to_string(muscle);
    return clause;
}

void CExSetupDb::ReadGroupAndMuscle(PageDocument& doc) {
    // kAerobics + 1 is 3, so group codes 0, 1 and 2 are accepted. The group is read first because
    // it decides how many muscle codes are valid.
    group_ = ListPosition(doc, kGroupList, kAerobics + 1);
    muscle_ = group_ == kAerobics ? 0 : ListPosition(doc, kMuscleList, MuscleCount(group_));
}

void CExSetupDb::FillMuscleList(PageDocument& doc, int group) {
    std::vector<OptionItem> options;
    if (group != kAerobics)
        for (size_t i = 0; i < kMuscles[group].size(); ++i) options.push_back({kMuscles[group][i], std::to_string(i)});
    doc.ClearSelect(kMuscleList);
    doc.FillSelect(kMuscleList, options);
    const char* visibility = group == kAerobics ? "hidden" : "visible";
    doc.SetVisibility("body_part_div1", visibility);
    doc.SetVisibility("body_part_div2", visibility);
}

void CExSetupDb::FillExerciseList(PageDocument& doc) {
    // The query sorts descending because FillNameList inserts each row at the top, which leaves
    // the names ascending. The third and fourth columns travel with each option as "group" and
    // "muscle".
    setup::FillNameList(doc, *this,
                        "Select ID, ExName, ExGroup, ExMuscle from ExSetupDB " + FilterClause(group_, muscle_) +
                            " order by ExName desc",
                        {}, {"group", "muscle"});
}

void CExSetupDb::OpenFiltered(PageDocument& doc) {
    // ShowRecord writes nothing when there is no row, so without the blanking below the previous
    // exercise's text would stay on the page.
    Open(kTable, FilterClause(group_, muscle_));
    if (GetCount() == 0) {
        // Nothing of this group and muscle yet: an empty new exercise, not the
        // previous one's text under a muscle it does not belong to.
        doc.SetTextValue(setup::kNameField, "");
        doc.SetTextAreaValue(kNoteField, "");
    }
    OnFirst(nullptr, &doc);
}

void CExSetupDb::OnPageLoad(PageDocument*, PageDocument* doc) {
    // Filled once, at the first readiness change. A page just loaded shows
    // its first group and muscle ("Upper Body", "Chest"): nothing to ask it.
    if (!doc || !firstReadiness_.Take(*doc)) return;
    group_ = 0;
    muscle_ = 0;
    ShowPage(*doc);
}

void CExSetupDb::LoadPage(PageDocument& doc) {
    ReadGroupAndMuscle(doc);
    ShowPage(doc);
}

void CExSetupDb::ShowPage(PageDocument& doc) {
    platform::SetMainWindowTitle(" Exercise Setup - Vexlo");
    FillExerciseList(doc);
    OpenFiltered(doc);
}

void CExSetupDb::ShowRecord(PageDocument* doc) {
    if (!doc) return;
    const auto row = FetchRow(GetPosition());
    if (!row) return;
    doc->SetTextValue(setup::kNameField, row->Text("ExName"));
    doc->SetSelectValue(setup::kNameList, row->Text("ID"));
    doc->SetTextAreaValue(kNoteField, row->Text("ExHelp"));
}

void CExSetupDb::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& list = element->Name();
    const bool groupChanged = EqualsNoCase(list, kGroupList);
    const bool muscleChanged = EqualsNoCase(list, kMuscleList);
    const bool exerciseChanged = EqualsNoCase(list, setup::kNameList);
    if (!groupChanged && !muscleChanged && !exerciseChanged) return;

    const auto save = [&] { return SaveExercise(*doc, SaveOrigin::Question); };
    const auto shown = IsNewRecord() ? std::nullopt : PeekRow(GetPosition());
    const std::optional<std::string> shownId = shown ? std::optional(shown->Text("ID")) : std::nullopt;
    const std::optional<std::string> shownName = shown ? std::optional(shown->Text("ExName")) : std::nullopt;
    const std::string shownValue = std::to_string(groupChanged ? group_ : muscle_);

    switch (setup::AskToSaveChanges(*doc)) {
        case setup::SaveAnswer::Yes: {
            const bool saved = exerciseChanged ? setup::SaveWithShownItem(*doc, shownId, shownName, save)
                                               : setup::SaveWithShownValue(*doc, list, shownValue, save);
            if (!saved) return;  // the edits stay on the page, with the list as it was
            doc->SetHiddenValue(setup::kChangedFlag, "0");
            break;
        }
        case setup::SaveAnswer::No: doc->SetHiddenValue(setup::kChangedFlag, "0"); break;
        case setup::SaveAnswer::Cancel:
            if (exerciseChanged) {
                doc->SetSelectValue(setup::kNameList, shownId.value_or(""));
                if (shownName) doc->SetTextValue(setup::kNameField, *shownName);
            } else {
                doc->SetSelectValue(list, shownValue);
            }
            return;
        case setup::SaveAnswer::Unchanged: break;
    }

    if (exerciseChanged) {
        const auto id = setup::WholeNumber(doc->GetSelectValue(setup::kNameList));
        if (!id) return;
        Open(kTable, " where ID = " + std::to_string(*id));
        OnFirst(nullptr, doc);
        return;
    }
    if (groupChanged) FillMuscleList(*doc, ListPosition(*doc, kGroupList, kAerobics + 1));
    ReadGroupAndMuscle(*doc);
    FillExerciseList(*doc);
    OpenFiltered(*doc);
}

void CExSetupDb::OnAdd(PageElement*, PageDocument* doc) {
    if (!doc) return;
    switch (setup::AskToSaveChanges(*doc)) {
        case setup::SaveAnswer::Cancel: return;
        case setup::SaveAnswer::Yes:
            if (!SaveExercise(*doc, SaveOrigin::Question)) return;
            break;
        default: break;
    }
    doc->SetHiddenValue(setup::kChangedFlag, "0");
    doc->SetTextValue(setup::kNameField, "");
    doc->SetTextAreaValue(kNoteField, "");
    BeginNewRecord();
    UpdateNavButtons(doc);
}

void CExSetupDb::OnSave(PageElement*, PageDocument* doc) {
    if (doc) SaveExercise(*doc, SaveOrigin::SaveButton);
}

bool CExSetupDb::SaveExercise(PageDocument& doc, SaveOrigin origin) {
    // The page checks the name before the Save button reaches us; a save
    // answering the question about unsaved changes has had no such check.
    if (origin == SaveOrigin::SaveButton && doc.GetHiddenValue(setup::kPageCheck) != "0") return false;
    ReadGroupAndMuscle(doc);
    const std::string name = doc.GetTextValue(setup::kNameField);
    const std::string note = doc.GetTextAreaValue(kNoteField);
    if (name.find_first_not_of(' ') == std::string::npos) {
        if (origin == SaveOrigin::Question)
            platform::MessageBox("Please enter exercise name and try again.", platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    if (CharacterCount(name) > kMaxName) {
        platform::MessageBox(setup::TooLargeMessage("Exercise Name", kMaxName), platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    if (CharacterCount(note) > kMaxNote) {
        platform::MessageBox(setup::TooLargeMessage("Exercise Description", kMaxNote),
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }

    const bool creating = IsNewRecord();
    if (creating && setup::NameTaken(*this, kTable, "ExName", name, "ExGroup = ? and ExMuscle = ?",
                                     {std::int64_t{group_}, std::int64_t{muscle_}})) {
        platform::MessageBox("Exercise '" + name + "' already present. \nPlease try other exercise to create new one.",
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }

    Record row = BlankRecord();
    row.Set("ExGroup", std::int64_t{group_});
    row.Set("ExMuscle", std::int64_t{muscle_});
    row.Set("ExName", name);
    row.Set("ExHelp", note);
    std::optional<std::int64_t> savedId;
    if (creating) {
        row.Set("ExDesktopFlag", std::int64_t{1});
        if (!InsertRecord(*this, row)) {
            platform::MessageBox(SaveFailureText("The exercise \"" + name + "\""),
                                 platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
        CommitNewRecord();
        savedId = row.Int("ID");
    } else {
        const auto stored = PeekRow(GetPosition());
        if (!stored || !UpdateRecord(*this, GetPosition(), row)) {
            // The edits stay on the page, still marked as changed.
            platform::MessageBox(SaveFailureText("The exercise \"" + name + "\""),
                                 platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
        savedId = stored->Int("ID");
    }

    FillExerciseList(doc);
    if (savedId) doc.SetSelectValue(setup::kNameList, std::to_string(*savedId));
    doc.SetHiddenValue(setup::kChangedFlag, "0");
    return true;
}

void CExSetupDb::OnBeforeUnload(PageElement*, PageDocument* doc, int allowCancel) {
    if (doc) setup::SaveBeforeLeaving(*doc, allowCancel, [&] { return SaveExercise(*doc, SaveOrigin::Question); });
}

// Reloads the page as on page load, without asking about unsaved changes.
void CExSetupDb::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (doc) LoadPage(*doc);
}

}  // namespace vexlo
