#pragma once
// Controller of the user page (form "UserSetup"): creates, renames and
// deletes the people who use the installation, with each one's goal, birth
// date and form of address. The user shown is the program-wide current user.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

class CUserDB : public CQuenbyDB {
public:
    static constexpr int kMaxUsers = 5;
    static constexpr size_t kMaxNameLength = 20;
    static constexpr size_t kMaxGoalLength = 4096;
    // Birth years offered: this many years back from today, and any stored year.
    static constexpr int kBirthYearsShown = 110;

    CUserDB();

    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnAdd(PageElement* element, PageDocument* doc) override;
    void OnDelete(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    // Whether two user names are the same without regard to letter case.
    static bool SameName(std::string_view a, std::string_view b);
    // The number a new user gets: the next even number after the highest,
    // or, when that no longer fits a user number, the lowest free even one;
    // 0 when there is none.
    static int ChooseUserNumber(int nextId, const std::vector<int>& taken);

private:
    // Fills the page: the user list and the current user.
    void ShowPage(PageDocument* doc);
    // Saves the page's user. `checkedByPage`: the page's own check ran just
    // before (the Save button) and its verdict in "error_found" counts;
    // otherwise (a save offered before switching or leaving) the controller
    // makes that check itself. True when the user was saved.
    bool SaveUser(PageDocument* doc, bool checkedByPage);
    // Removes a user with every row and photo file that belongs to it.
    bool DeleteUserData(int userId);
    void OpenUser(int userId);
    int CountUsers();
    // Asks whether to save the shown user's changes; true when the caller may go on.
    bool OfferSave(PageDocument* doc, bool allowCancel, std::string_view question);
    void RestoreShownUser(PageDocument* doc);

    int shownId_ = 0;          // user number of the stored user shown (0: none)
    std::optional<RowVersion> shownInfo_;  // the birth-date row shown, as read
    FirstReadiness firstReadiness_;
};

}  // namespace vexlo
