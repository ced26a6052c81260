#pragma once
// The meal log (form "DailyMealSheet"): each user's plan and actual of every
// programme day, six regular meals and six supplements at their times, each
// made of items of the meal catalogue, with water, planned portions, a note
// and the nutrient totals. A day comes into existence when it is first
// opened, carried forward from the latest earlier plan.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "DailyMealDay.h"
#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

// Set while the shown user has no meal log row at all; cleared by every save.
extern bool NoMealRecords;

class CDailyMealsDB : public CQuenbyDB {
public:
    CDailyMealsDB();

    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnFirst(PageElement* element, PageDocument* doc) override;
    void OnDelete(PageElement*, PageDocument*) override {}
    void OnCancel(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnRadioSim(PageElement* element, PageDocument* doc) override;
    void OnAddToInterval(PageElement* element, PageDocument* doc) override;
    void OnRemoveFromInterval(PageElement* element, PageDocument* doc) override;

protected:
    // The user list without asking the page whether it has one (the meal
    // page always has): a page load reads nothing from the page.
    void FillUserSelector(PageDocument* doc) override;

public:

    // The programme day the page opens on for a user: the day of the latest
    // plan dated on or before today plus the days since, or 1 when that is
    // past day 83 or there is no such plan.
    int TodaysDay(int user);
    // The date a new day d of a user gets: today for day 1, otherwise the
    // date of the user's row on the greatest day below d moved on by the
    // days between (today + (d - 1) days without such a row).
    Date DateOfNewDay(int user, int day);

    // The interval editor: what the page edits for each kind.
    struct Editor {
        std::array<meallog::IntervalSet, meallog::kKinds> sets{meallog::IntervalSet::Fresh(),
                                                               meallog::IntervalSet::Fresh()};
        std::array<bool, meallog::kKinds> filled{};
    };
    [[nodiscard]] const Editor& IntervalEditor() const { return editor_; }

private:
    // What the page shows of the interval editor: the kind, the interval and
    // whether totals are in percent. Read from the page unless given.
    struct ShownParts {
        int kind = 0;
        int interval = 0;
        bool percentages = false;
    };
    struct PageRecord {
        meallog::DayRecord day;
        bool dateShown = false;  // the page's date is one it can show
    };

    void LoadPage(PageDocument& doc);
    void OpenCursorOn(int day, int category, int user);
    // Shows the stored day (d, c, u) the cursor is open on, or creates it.
    void OpenDay(PageDocument& doc, int day, int category, int user, std::optional<ShownParts> parts = std::nullopt);
    void ShowDay(PageDocument& doc, const meallog::DayRecord& day, std::optional<ShownParts> parts = std::nullopt);
    void LoadEditor(const meallog::DayRecord& day);
    PageRecord PageToRecord(PageDocument& doc);
    void FillMealList(PageDocument& doc, int kind);
    void ShowStoredDay(PageDocument& doc, std::optional<ShownParts> parts);
    void FillYearList(PageDocument& doc, int shownYear);
    void ShowItems(PageDocument& doc, int kind, int interval);
    void ShowDefaultInterval(PageDocument& doc, int interval);
    void ShowTotals(PageDocument& doc, int kind, std::optional<bool> percentages = std::nullopt);
    void ShowOffendingInterval(PageDocument& doc, int interval);
    bool SaveDay(PageDocument& doc);
    // False (and said why) when the water field or the note holds what the
    // day cannot store.
    bool FieldsCanBeStored(PageDocument& doc);
    bool WritePath(PageDocument& doc, meallog::DayRecord record);
    void CopyToActual(PageDocument& doc, int day, int user, const Date& pageDate);
    // Writes days in one transaction, each under its own keys; the cursor
    // ends on the last. On failure nothing is written and the page says so.
    bool WriteDays(std::vector<meallog::DayRecord>& days);
    bool WriteDayRow(meallog::DayRecord& day);
    void Undo(PageDocument& doc);

    std::optional<meallog::DayRecord> StoredDay(int day, int category, int user);
    std::optional<meallog::DayRecord> LatestDayAtOrBefore(int day, int category, int user);

    [[nodiscard]] static int ShownKind(PageDocument& doc);
    // The chosen interval: 0 when "radioSim" is empty, nullopt when it holds
    // anything but 0 ... 5.
    [[nodiscard]] static std::optional<int> ChosenInterval(PageDocument& doc);

    Editor editor_;
    int user_ = 0;
    // The kind the page shows, as this controller set it or a change of
    // "type" reported it: page loads read nothing from the page.
    int kind_ = 0;
    FirstReadiness firstReadiness_;
    // The day the page shows from the database (for putting a navigation back).
    struct Shown {
        int day = 1;
        int category = 0;
        int user = 0;
    };
    std::optional<Shown> shown_;
    // The stored row of the day shown as it was read, for the save's check.
    std::optional<RowSeen> shownRow_;
    // Its item-list and portion rows as read, and whether a write found one changed.
    meallog::SideRows shownSides_;
    bool sidesChanged_ = false;
    std::vector<int> yearsOffered_;
    bool leaving_ = false;
};

}  // namespace vexlo
