#pragma once
// The day reports (upper body, lower body, aerobics, meals) are one design:
// a read-only page showing the saved plan and actual of one day of one user
// side by side, chosen with a user list and a day list. CDayReport holds what
// they share: the page load (the user shown follows the current user, the
// day list is rebuilt), the choice of another user or day with its undo when
// the chosen day has no saved plan ("Not Yet Performed": the lists, the user
// and day shown and the current user all go back), and the refresh after a
// data change (backup mode, the handheld side), which clears the report when
// the day it would show has no plan. A report supplies its day list and how
// it shows and clears a day.
//
// The load reads nothing from the page: the controller keeps what it wrote.
// Every query binds the user shown; page values reach a query only as
// checked integers.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/DbSession.h"
#include "data/QuenbyDB.h"

namespace vexlo::reports {

class CDayReport : public CQuenbyDB {
public:
    CDayReport(std::string_view table, std::string_view constructionSuffix, const char* title);

    // The page has neither a record to show nor anything to save.
    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    // Reconnects the look-up connection too.
    void Reconnect() override;

    // What the page shows (for tests).
    [[nodiscard]] int UserShown() const { return user_; }
    [[nodiscard]] int DayShown() const { return day_; }

protected:
    // --- what a report supplies -----------------------------------------------
    // Puts the user's days into "day" (a report whose list is the same for
    // every user leaves the page's list alone).
    virtual void FillDays(PageDocument& doc, int user) = 0;
    // The day shown after the user changed to `user`.
    virtual int FirstDay(int user) = 0;
    // The day shown when the page is loaded and after a data change (after
    // FillDays for the user).
    virtual int DayOnLoad(int user) = 0;
    virtual int DayAfterDataChange(int user) = 0;
    // A new page of the report is being filled.
    virtual void PageStarted(PageDocument&) {}
    // Shows the plan and actual of a day; false (and nothing written) when
    // the day has no saved plan.
    virtual bool ShowDay(PageDocument& doc, int user, int day) = 0;
    // Empties every cell, the date and the note.
    virtual void ClearReport(PageDocument& doc) = 0;
    // Selects other than the user and day lists.
    virtual void OnOtherSelect(PageDocument&, PageElement&) {}

    // --- shared pieces -----------------------------------------------------------
    // The connection of the look-ups (names, weights, items).
    DbSession& Lookups() { return lookups_; }
    // The first row of `table` for a day, category and user; nullopt when
    // there is none or it cannot be read.
    std::optional<Record> ReadDayRow(std::string_view table, int day, int category, int user);
    // Names of ExSetupDB exercises by id (at most 39 characters each).
    std::map<int, std::string> ExerciseNames(const std::vector<int>& ids);
    // Puts the note text into "note" with rows for its lines.
    static void ShowNote(PageDocument& doc, const std::string& text);
    // Every user in "AllUserCtrl" (every report page has it: nothing is
    // read from the page).
    void FillUserSelector(PageDocument* doc) override;
    // Sets the user and day lists to the shown values.
    void SelectShown(PageDocument& doc);

    int user_ = 0;
    int day_ = 1;

private:
    // Shows another user's or day's report; when that day has no plan the
    // choice is undone. False when it was undone.
    bool ChangeTo(PageDocument& doc, int user, int day, bool userChanged);

    const char* title_;
    DbSession lookups_;
    // A page of this report was loaded and not left since; the readiness
    // changes of that page seen so far.
    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

// A value of a page list as a user id (0 ... 255) or a programme day (1 ... 84).
std::optional<int> CheckedUser(std::string_view text);
std::optional<int> CheckedDay(std::string_view text);

}  // namespace vexlo::reports
