#pragma once
// The meal report (form "DailyMealReport", page MEALREPORT.HTM): one day of
// the meal log of one user, plan and actual side by side, for the six
// regular meals or the six supplements ("mealsupplement"): each interval's
// time and item names, the planned portions, the water, the date and the
// note. The day list is the same for every user (1 ... 84); choosing
// another user shows that user's day 1.
#include <string>

#include "DayReport.h"

namespace vexlo {

class CDailyMealReport : public reports::CDayReport {
public:
    CDailyMealReport();

    // The kind shown: 0 regular meals, 1 supplements.
    [[nodiscard]] int KindShown() const { return kind_; }

    // The item names of one interval: the catalogue names of a list in
    // list order, as often as listed, one per line; "Not Selected" when
    // none results.
    static std::string ItemNames(const std::vector<int>& ids, const std::map<int, std::string>& names);

protected:
    void FillDays(PageDocument&, int) override {}
    int FirstDay(int) override { return 1; }
    int DayOnLoad(int) override { return day_; }
    int DayAfterDataChange(int) override { return day_; }
    void PageStarted(PageDocument& doc) override;
    bool ShowDay(PageDocument& doc, int user, int day) override;
    void ClearReport(PageDocument& doc) override;
    void OnOtherSelect(PageDocument& doc, PageElement& element) override;

private:
    void ShowTitles(PageDocument& doc);

    int kind_ = 0;
};

}  // namespace vexlo
