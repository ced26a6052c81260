#pragma once
// The meal page (form "MealSetup"): the catalogue of meals and supplements
// with ten nutrient values each, shared by all users, typed in by hand or
// copied from the reference foods of USDADB. Items are never deleted here.
#include <optional>
#include <string>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

class CMealsDB : public CQuenbyDB {
public:
    CMealsDB();

    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnAdd(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnUsdaButton(PageElement* element, PageDocument* doc) override;
    void OnCopyUsda(PageElement* element, PageDocument* doc) override;

    static constexpr std::size_t kMaxName = 100;
    static constexpr std::size_t kMaxNote = 4096;
    // The largest value of a nutrient field (the page's check has the same).
    static constexpr int kMaxNutrient = 99999;
    // Food names are cut to this in the food list.
    static constexpr std::size_t kMaxFoodText = 99;

private:
    enum class SaveOrigin { SaveButton, Question };

    void LoadPage(PageDocument& doc);
    bool SaveItem(PageDocument& doc, SaveOrigin origin);
    // Says that the database refused the save of an item; false.
    bool SaveRefused(const std::string& name);
    // The item at the cursor: name, choice and category, and its values and
    // note when `withValues`.
    void ShowItem(PageDocument& doc, bool withValues);
    void OpenCursor(std::string suffix);
    void OpenCategory(PageDocument& doc, int category);
    void FillItemList(PageDocument& doc, int category);
    void FillFoodList(PageDocument& doc);
    void ShowFood(PageDocument& doc);
    std::int64_t RemainingFoods(PageDocument& doc);
    // The ten nutrient fields and the note: blank, or "0" as for a new item.
    void ClearNutrients(PageDocument& doc, const char* text);
    [[nodiscard]] bool ImportMode(PageDocument& doc) const;
    [[nodiscard]] static int ShownCategory(PageDocument& doc);
    // The food group the food list is filled for.
    [[nodiscard]] std::string FoodGroup(PageDocument& doc) const;

    // The cursor's suffix and the category whose items the list holds.
    std::string cursorSuffix_;
    int category_ = 0;
    FirstReadiness firstReadiness_;
    // While a page just loaded is filled: it shows the first category, no
    // food import and the first food group, so nothing is asked of it.
    bool fillingNewPage_ = false;
};

}  // namespace vexlo
