#pragma once
// What the vital measurement and sleep sheets share: a numbered series of
// dated rows of the page's user, shown one at a time and chosen with
// "MeasureNo". A new row exists only on the page until it is saved; the
// questions about unsaved changes, Undo, the user switch and the reload
// after a data change work the same on both.
#include <string>
#include <string_view>

#include "data/QuenbyDB.h"

namespace vexlo {

class CDatedSheet : public CQuenbyDB {
public:
    // `title` is the main window title; `noun` names a row in messages.
    CDatedSheet(std::string_view table, std::string title, std::string noun);

    void ShowRecord(PageDocument* doc) override;
    // The page has the user list: filled without asking the page, which
    // would wait until the page has finished loading.
    void FillUserSelector(PageDocument* doc) override { FillKnownUserSelector(doc, false); }
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnAdd(PageElement* element, PageDocument* doc) override;
    void OnFirst(PageElement* element, PageDocument* doc) override;
    void OnCancel(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    [[nodiscard]] int PageUser() const { return userId_; }
    [[nodiscard]] bool IsNewReading() const { return newReading_; }

protected:
    // Puts the row's own values into the page (date, number, user and note
    // are done here).
    virtual void ShowFields(PageDocument& doc, const Record& row) = 0;
    // Sets the row's own columns from the page; a field without a value
    // leaves its column as it is. `isNew`: the row is about to be inserted.
    virtual void ReadFields(PageDocument& doc, Record& row, bool isNew) = 0;
    // The defaults of a new row on the page (the date is done here).
    virtual void ShowDefaults(PageDocument& doc) = 0;

private:
    void OpenList();
    bool Save(PageDocument& doc);
    void PrepareNew(PageDocument& doc);
    // Shows the list again after Undo or a reload, at the position shown
    // when it still exists; false when nothing can be shown.
    bool Reshow(PageDocument& doc);
    bool SaveBeforeLeaving(PageDocument& doc);
    // The number the page shows: the position, or N + 1 for a new reading.
    int ShownNumber() const;
    // The ID of the stored row shown; 0 for a new reading.
    int CurrentId();

    std::string title_;
    std::string noun_;
    int userId_ = 0;
    bool newReading_ = false;
    // Every readiness change of a page reaches OnPageLoad; the page is filled once.
    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

}  // namespace vexlo
