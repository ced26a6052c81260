#include "MealsDB.h"

#include <array>

#include "SetupPage.h"
#include "data/RecordConventions.h"
#include "pagehost/PageDocument.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace vexlo {

namespace {
constexpr const char* kTable = "MealsSetupDB";
constexpr const char* kCategoryList = "type";
constexpr const char* kNoteField = "note";
constexpr const char* kImportFlag = "blnUSDA";
constexpr const char* kFoodGroupList = "usda_category";
constexpr const char* kFoodList = "usdacoll";
// The first food group of the page's list, which a page just loaded shows.
constexpr const char* kFirstFoodGroup = "1800";
constexpr const char* kUncheckFirst = "First uncheck 'USDA Nutritional Database' box";
constexpr const char* kOnlyPositive = "\nOnly positive numerical values allowed";

// The nutrient columns of MealsSetupDB and USDADB, which are also the names
// of the page's fields, in table order.
constexpr std::array<const char*, 10> kNutrients = {"calories",      "total_fat", "saturated_fat", "sugar",
                                                    "cholesterol",   "dietary_fiber", "potassium", "sodium",
                                                    "total_carbs",   "protein"};

std::string CategoryClause(int category) { return " where category = " + std::to_string(category); }

void ShowNutrients(PageDocument& doc, const Record& row) {
    for (const char* nutrient : kNutrients) doc.SetTextValue(nutrient, setup::TwoDecimals(row.Real(nutrient).value_or(0)));
}
}  // namespace

CMealsDB::CMealsDB() : CQuenbyDB(kTable, CategoryClause(0)), cursorSuffix_(CategoryClause(0)) {}

bool CMealsDB::ImportMode(PageDocument& doc) const {
    return !fillingNewPage_ && doc.GetHiddenValue(kImportFlag) == "1";
}

std::string CMealsDB::FoodGroup(PageDocument& doc) const {
    return fillingNewPage_ ? std::string(kFirstFoodGroup) : doc.GetSelectValue(kFoodGroupList);
}

// Only a selected 1 gives category 1; an empty, unreadable or other value gives 0.
int CMealsDB::ShownCategory(PageDocument& doc) {
    return setup::WholeNumber(doc.GetSelectValue(kCategoryList)) == 1 ? 1 : 0;
}

// Changes of the filter go through here so that cursorSuffix_ keeps matching the rows the cursor
// holds and OnUsdaButton can repeat the same opening.
void CMealsDB::OpenCursor(std::string suffix) {
    cursorSuffix_ = std::move(suffix);
    Open(kTable, cursorSuffix_);
}

void CMealsDB::ClearNutrients(PageDocument& doc, const char* text) {
    for (const char* nutrient : kNutrients) doc.SetTextValue(nutrient, text);
    doc.SetTextAreaValue(kNoteField, "");
}

void CMealsDB::FillItemList(PageDocument& doc, int category) {
    setup::FillNameList(doc, *this, "Select ID, MEAL, Category from MealsSetupDB where category = ? order by meal desc",
                        {std::int64_t{category}}, {"Category"});
}

void CMealsDB::OpenCategory(PageDocument& doc, int category) {
    category_ = category;
    OpenCursor(CategoryClause(category));
    FillItemList(doc, category);
    if (GetCount() == 0) {
        // No item of this category yet: an empty new item, not the last one
        // shown under a category it does not belong to.
        doc.SetTextValue(setup::kNameField, "");
        // In import mode the nutrient fields belong to the selected food and are left alone.
        if (!ImportMode(doc)) ClearNutrients(doc, "0");
    }
    OnFirst(nullptr, &doc);
}

void CMealsDB::FillFoodList(PageDocument& doc) {
    doc.ClearSelect(kFoodList);
    const auto foods = Session().Query("Select ID, MEAL from USDADB where isAdded = 0 and category = ? order by id desc",
                                       {FoodGroup(doc)});
    for (const Record& food : foods)
        if (const auto id = AsInt(food.At(0)))
            doc.InsertOptionFirst(kFoodList, CutCharacters(ValidUtf8(AsText(food.At(1))), kMaxFoodText),
                                  std::to_string(*id));
}

// Uses the same conditions as FillFoodList but asks the table, so the answer holds even when the
// list on the page is out of date. A missing count is taken as 0.
std::int64_t CMealsDB::RemainingFoods(PageDocument& doc) {
    return Session()
        .Count("select count(*) from USDADB where isAdded = 0 and category = ?", {doc.GetSelectValue(kFoodGroupList)})
        .value_or(0);
}

void CMealsDB::ShowFood(PageDocument& doc) {
    // An empty or unreadable selection searches for ID 0. If no row is found the fields go blank,
    // not "0", so they do not look like a food without nutrients.
    const auto id = setup::WholeNumber(doc.GetSelectValue(kFoodList)).value_or(0);
    const auto rows = Session().Query("Select * from USDADB where ID = ?", {std::int64_t{id}});
    if (rows.empty()) {
        ClearNutrients(doc, "");
        return;
    }
    ShowNutrients(doc, rows.front());
    doc.SetTextAreaValue(kNoteField, "");
}

void CMealsDB::OnPageLoad(PageDocument*, PageDocument* doc) {
    // Filled once, at the first readiness change, from what a new page shows.
    if (!doc || !firstReadiness_.Take(*doc)) return;
    fillingNewPage_ = true;
    platform::SetMainWindowTitle(" Meal Setup - Vexlo");
    doc->SetSelectValue(kFoodGroupList, kFirstFoodGroup);
    OpenCategory(*doc, 0);
    FillFoodList(*doc);
    fillingNewPage_ = false;
}

void CMealsDB::LoadPage(PageDocument& doc) {
    platform::SetMainWindowTitle(" Meal Setup - Vexlo");
    OpenCategory(doc, ShownCategory(doc));
    FillFoodList(doc);
}

void CMealsDB::ShowRecord(PageDocument* doc) {
    if (doc) ShowItem(*doc, !ImportMode(*doc));
}

void CMealsDB::ShowItem(PageDocument& doc, bool withValues) {
    const auto row = FetchRow(GetPosition());
    if (!row) return;
    doc.SetTextValue(setup::kNameField, row->Text("meal"));
    doc.SetSelectValue(setup::kNameList, row->Text("ID"));
    doc.SetSelectValue(kCategoryList, row->Text("category"));
    if (!withValues) return;
    ShowNutrients(doc, *row);
    doc.SetTextAreaValue(kNoteField, row->Text("note"));
}

void CMealsDB::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& list = element->Name();
    const bool categoryChanged = EqualsNoCase(list, kCategoryList);
    const bool itemChanged = EqualsNoCase(list, setup::kNameList);
    const bool foodChanged = EqualsNoCase(list, kFoodList);
    const bool groupChanged = EqualsNoCase(list, kFoodGroupList);
    if (!categoryChanged && !itemChanged && !foodChanged && !groupChanged) return;

    const auto save = [&] { return SaveItem(*doc, SaveOrigin::Question); };
    const auto shown = IsNewRecord() ? std::nullopt : PeekRow(GetPosition());
    const std::optional<std::string> shownId = shown ? std::optional(shown->Text("ID")) : std::nullopt;
    const std::optional<std::string> shownName = shown ? std::optional(shown->Text("meal")) : std::nullopt;
    // The category the page showed before the change: the cursor's.
    const std::string shownCategory = shown ? shown->Text("category") : std::to_string(category_);

    switch (setup::AskToSaveChanges(*doc)) {
        case setup::SaveAnswer::Yes: {
            const bool saved = categoryChanged ? setup::SaveWithShownValue(*doc, kCategoryList, shownCategory, save)
                                               : setup::SaveWithShownItem(*doc, shownId, shownName, save);
            if (!saved) return;  // the edits stay on the page
            doc->SetHiddenValue(setup::kChangedFlag, "0");
            break;
        }
        case setup::SaveAnswer::No: doc->SetHiddenValue(setup::kChangedFlag, "0"); break;
        case setup::SaveAnswer::Cancel:
            if (categoryChanged) {
                doc->SetSelectValue(kCategoryList, shownCategory);
            } else if (itemChanged) {
                doc->SetSelectValue(setup::kNameList, shownId.value_or(""));
                if (shownName) doc->SetTextValue(setup::kNameField, *shownName);
            }
            return;
        case setup::SaveAnswer::Unchanged: break;
    }

    if (categoryChanged) {
        OpenCategory(*doc, ShownCategory(*doc));
    } else if (itemChanged) {
        const auto id = setup::WholeNumber(doc->GetSelectValue(setup::kNameList));
        if (!id) return;
        OpenCursor(" where ID = " + std::to_string(*id) + " AND category = " + std::to_string(ShownCategory(*doc)));
        OnFirst(nullptr, doc);
    } else if (foodChanged) {
        ShowFood(*doc);
    } else {
        FillFoodList(*doc);
        ShowFood(*doc);
    }
}

void CMealsDB::OnAdd(PageElement*, PageDocument* doc) {
    if (!doc) return;
    // A new item would be typed into fields that show a reference food, so New is refused here
    // before any question about changes is asked.
    if (ImportMode(*doc)) {
        platform::MessageBox(kUncheckFirst, platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    switch (setup::AskToSaveChanges(*doc)) {
        case setup::SaveAnswer::Cancel: return;
        case setup::SaveAnswer::Yes:
            if (!SaveItem(*doc, SaveOrigin::Question)) return;
            break;
        default: break;
    }
    doc->SetHiddenValue(setup::kChangedFlag, "0");
    ClearNutrients(*doc, "0");
    doc->SetTextValue(setup::kNameField, "");
    BeginNewRecord();
    UpdateNavButtons(doc);
}

void CMealsDB::OnSave(PageElement*, PageDocument* doc) {
    if (doc) SaveItem(*doc, SaveOrigin::SaveButton);
}

bool CMealsDB::SaveItem(PageDocument& doc, SaveOrigin origin) {
    if (ImportMode(doc)) {
        // The nutrient fields show a reference food, not the item.
        platform::MessageBox(kUncheckFirst, platform::MB_OK | platform::MB_ICONERROR);
        return true;
    }
    if (origin == SaveOrigin::SaveButton && doc.GetHiddenValue(setup::kPageCheck) != "0") return false;
    const std::string name = doc.GetTextValue(setup::kNameField);
    if (name.find_first_not_of(' ') == std::string::npos) {
        if (origin == SaveOrigin::Question)
            platform::MessageBox("Please enter meal name and try again.", platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    if (CharacterCount(name) > kMaxName) {
        platform::MessageBox(setup::TooLargeMessage("Meal Name", kMaxName), platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    Record row = BlankRecord();
    for (const char* nutrient : kNutrients) {
        // The number stored is the number shown: anything the page's own
        // check would refuse is refused here too, with its message, and the
        // field is put back as that check puts it.
        const auto value = setup::FieldNumber(doc.GetTextValue(nutrient));
        if (!value || *value < 0 || *value > kMaxNutrient) {
            platform::MessageBox(value && *value > 0 ? "It must be upto " + std::to_string(kMaxNutrient) + "."
                                                     : std::string(kOnlyPositive),
                                 platform::MB_OK | platform::MB_ICONERROR);
            doc.SetTextValue(nutrient, "0");
            return false;
        }
        row.Set(nutrient, *value);
    }
    const std::string note = doc.GetTextAreaValue(kNoteField);
    if (CharacterCount(note) > kMaxNote) {
        platform::MessageBox("Note too large", platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    const int category = ShownCategory(doc);
    const bool creating = IsNewRecord();
    if (creating &&
        setup::NameTaken(*this, kTable, "meal", name, "category = ?", {std::int64_t{category}})) {
        platform::MessageBox("Meal '" + name + "' already present. \nPlease try other meal to create new one.",
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    row.Set("meal", name);
    row.Set("note", note);
    row.Set("category", std::int64_t{category});

    std::optional<std::int64_t> savedId;
    if (creating) {
        row.Set("DesktopFlag", std::int64_t{1});
        if (!InsertRecord(*this, row)) return SaveRefused(name);
        CommitNewRecord();
        savedId = row.Int("ID");
    } else {
        const auto stored = PeekRow(GetPosition());
        if (!stored || !UpdateRecord(*this, GetPosition(), row)) return SaveRefused(name);
        savedId = stored->Int("ID");
    }
    FillItemList(doc, category);
    if (savedId) doc.SetSelectValue(setup::kNameList, std::to_string(*savedId));
    doc.SetHiddenValue(setup::kChangedFlag, "0");
    return true;
}

bool CMealsDB::SaveRefused(const std::string& name) {
    // The edits stay on the page, still marked as changed.
    platform::MessageBox(SaveFailureText("The meal \"" + name + "\""), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

// The page's import flag already has its new state when it is read here. With it on, the fields
// show the selected food; with it off, they return to the item under the cursor.
void CMealsDB::OnUsdaButton(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (ImportMode(*doc)) {
        if (RemainingFoods(*doc) > 0) ShowFood(*doc);
        else ClearNutrients(*doc, "");
        return;
    }
    if (IsNewRecord()) {
        // Back to the item the cursor stood on before New.
        const int position = GetPosition() - 1;
        // Opening starts the cursor over, so it is stepped forward again. If New stood at position
        // 4, the target is 3; the loop also ends when MoveNext finds no further row.
        Open(kTable, cursorSuffix_);
        while (GetPosition() < position && MoveNext()) {
        }
    }
    ShowRecord(doc);
    UpdateNavButtons(doc);
}

void CMealsDB::OnCopyUsda(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (RemainingFoods(*doc) == 0) {
        platform::MessageBox("No USDA food is remained to be added.", platform::MB_OK | platform::MB_ICONINFORMATION);
        ClearNutrients(*doc, "");
        return;
    }
    const auto foodId = setup::WholeNumber(doc->GetSelectValue(kFoodList));
    if (!foodId) return;
    // Only a food not added yet: the list may be older than the table.
    const auto foods =
        Session().Query("Select * from USDADB where ID = ? and isAdded = 0", {std::int64_t{*foodId}});
    if (foods.empty()) {
        FillFoodList(*doc);
        ShowFood(*doc);
        return;
    }
    const Record& food = foods.front();

    Record item = BlankRecord();
    const std::string name = CutCharacters(ValidUtf8(food.Text("MEAL")), kMaxName);
    item.Set("meal", name);
    for (const char* nutrient : kNutrients) item.Set(nutrient, food.Real(nutrient).value_or(0));
    item.Set("note", std::string());
    item.Set("category", std::int64_t{ShownCategory(*doc)});
    item.Set("DesktopFlag", std::int64_t{1});
    // The item and the mark on the food go together, so a food is never
    // copied twice nor marked without its copy.
    const bool copied = InTransaction([&] {
        return InsertRecord(*this, item) &&
               Execute("update usdadb set isAdded = 1 where id = ?", {std::int64_t{*foodId}});
    });
    if (!copied) {
        // Nothing was imported; the food stays in the list to be tried again.
        platform::MessageBox("The food \"" + name + "\" could not be added to the meal database: " +
                                 Session().FailureReason() + ".\nNothing was imported.",
                             platform::MB_OK | platform::MB_ICONERROR);
        return;
    }

    FillItemList(*doc, ShownCategory(*doc));
    doc->RemoveSelectedOption(kFoodList);
    // The cursor stands on the item just made: the form shows it, name and
    // values together.
    ShowItem(*doc, true);
}

void CMealsDB::OnBeforeUnload(PageElement*, PageDocument* doc, int allowCancel) {
    if (doc) setup::SaveBeforeLeaving(*doc, allowCancel, [&] { return SaveItem(*doc, SaveOrigin::Question); });
}

void CMealsDB::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    // Loads the category and the foods afresh, without asking about unsaved changes.
    if (doc) LoadPage(*doc);
}

}  // namespace vexlo
