#pragma once
// What the three one-record reports share (physical measurements, vital
// measurements, sleep): one stored row of one user at a time, chosen with the
// user selector "AllUserCtrl" and the record-number list "day", shown with
// its date, its note and the cells "measure1" onwards. A choice that finds no
// row says "Not Yet Performed" and puts the previous choice back, selectors
// and controller alike. The reports never write.
#include <string>
#include <string_view>

#include "data/QuenbyDB.h"

namespace vexlo {

class CMeasurementReport : public CQuenbyDB {
public:
    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement*, PageDocument*) override {}
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;

    [[nodiscard]] int ReportUser() const { return userId_; }
    [[nodiscard]] int RecordNumber() const { return number_; }
    [[nodiscard]] bool ShowsRecord() const { return showsRecord_; }

    // "%.3f" in the C locale; a value that is not a number shows "0.000".
    static std::string Figure(double value);
    // Rows of the note's text area: one per line break and one for every 65
    // further characters, at least one.
    static int NoteRows(std::string_view note);

protected:
    // `title`: the main window's title; `cells`: how many "measureN" cells the page has.
    CMeasurementReport(std::string_view table, std::string title, int cells);

    // Writes the cells (and whatever else belongs to the row) of the user's row.
    virtual void ShowCells(PageDocument& doc, const Record& row, int userId) = 0;
    // What the page shows of the user besides the row (the units), at every
    // refresh and when a user is put back.
    virtual void ShowUserExtras(PageDocument&, int /*userId*/) {}

    void FillUserSelector(PageDocument* doc) override;

private:
    // What led to a refresh: the page's load, a choice of user or number, or a data change.
    enum class Cause { PageLoad, UserChosen, NumberChosen, DataChanged };
    // Shows the row at the record number for the report's user; false when there is none.
    bool Refresh(PageDocument& doc, Cause cause);
    void ShowRow(PageDocument& doc, const Record& row);
    // Empties every cell, the date, the note and the number list.
    void ClearPage(PageDocument& doc);
    void OpenList();

    std::string title_;
    int cells_;
    int userId_ = 0;
    int number_ = 1;
    // The choice before the last change, -1 when not applicable.
    int previousUser_ = -1;
    int previousNumber_ = -1;
    bool showsRecord_ = false;
    // Every readiness change of a page reaches OnPageLoad ("interactive",
    // then "complete"); the page is filled once.
    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

}  // namespace vexlo
