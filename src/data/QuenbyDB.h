#pragma once
// Base class of every page controller: a connection of its own, a cursor with a
// 1-based position over the rows of one table that match a suffix (a
// where/order clause), a new-record mode, identifier allocation, free SQL, the
// programme calendar, and the page operations with their default behaviour.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DbSession.h"
#include "ProgrammeCalendar.h"
#include "RowVersion.h"
#include "Value.h"

namespace vexlo {

// Page objects are defined by the page host; the data layer only passes them on.
class PageDocument;
class PageElement;

class CQuenbyDB {
public:
    CQuenbyDB(std::string_view table, std::string_view defaultSuffix);
    virtual ~CQuenbyDB();
    CQuenbyDB(const CQuenbyDB&) = delete;
    CQuenbyDB& operator=(const CQuenbyDB&) = delete;

    // --- cursor -----------------------------------------------------------
    // Counts the rows of table+suffix and opens the cursor on them.
    void Open(std::string_view table, std::string_view suffix);
    // As Open, with a count suffix that leaves out the select's "order by".
    void Open(std::string_view table, std::string_view countSuffix, std::string_view selectSuffix);
    [[nodiscard]] int GetPosition() const { return newRecord_ ? position_ + 1 : position_; }
    [[nodiscard]] int GetCount() const { return count_; }
    [[nodiscard]] bool IsNewRecord() const { return newRecord_; }
    void BeginNewRecord() { newRecord_ = true; }
    void CommitNewRecord();

    // The row at a 1-based cursor position; nullopt past the end or when the
    // row was deleted since the cursor was opened.
    std::optional<Record> FetchRow(int position);
    // The same for a save's own reads: the row as stored now, without making
    // it the version the save compares against (that stays the one shown).
    std::optional<Record> PeekRow(int position);
    // An empty row with the table's columns, to fill for AddRow.
    Record BlankRecord();
    // Inserts the columns set in `row`; the new row joins the end of the cursor
    // and the position and count point at it (new-record mode ends).
    bool AddRow(const Record& row);
    // Writes the columns set in `row` into the row at a cursor position; false
    // (and nothing written) when that row no longer carries the key it was
    // read with (its ID and user, or its day, category and user), or when any
    // of its columns changed since FetchRow last read it (another connection
    // saved it meanwhile: RowChangedSinceShown() then tells so).
    bool UpdateRow(int position, const Record& row);
    // A row as FetchRow last read it, to be compared again by a save after
    // the cursor was opened anew on the same rows.
    struct RowSeen {
        std::int64_t identity = 0;
        RowVersion version;
    };
    [[nodiscard]] std::optional<RowSeen> SeenAt(int position) const;
    // Makes a row seen before the cursor was opened again the version its
    // next UpdateRow compares against (when the row is in the cursor).
    void SeenAgain(const RowSeen& seen);
    // The last UpdateRow was refused because the row changed since it was read.
    [[nodiscard]] bool RowChangedSinceShown() const { return rowChangedSinceShown_; }
    // Why the last save failed, in words for "... could not be saved: <reason>".
    [[nodiscard]] std::string SaveFailureReason() const;
    // The whole message: "<subject> could not be saved: <reason>." and what
    // became of the edits (a refused save leaves them on the page).
    [[nodiscard]] std::string SaveFailureText(std::string_view subject) const;

    // Runs `work` in one transaction of this controller's connection; when it
    // is rolled back the cursor is put back as it was, so a row added inside
    // is not left in the cursor.
    bool InTransaction(const std::function<bool()>& work);

    // --- identifiers and free SQL --------------------------------------------
    std::int16_t NextId() { return session_.NextId(table_); }
    bool Execute(std::string_view sql, const std::vector<Value>& params = {}) { return session_.Execute(sql, params); }
    // Connects again to the current data source name (backup mode switches
    // it); a controller with connections of its own reconnects them too.
    virtual void Reconnect();
    bool UserExists(std::uint8_t userId) { return session_.UserExists(userId); }
    std::uint8_t SmallestUserId() { return session_.SmallestUserId(); }
    [[nodiscard]] DbSession& Session() { return session_; }

    // --- programme calendar ----------------------------------------------------
    static int DefaultDayType(int day) { return calendar::DefaultDayType(day); }
    int GetDayType(int day, int user) { return calendar::GetDayType(session_, day, user); }
    calendar::DayAndType FirstExerciseDay(int user, bool oneTypeOnly, int type) {
        return calendar::FirstExerciseDay(session_, user, oneTypeOnly, type);
    }
    int PrevExerciseDay(int& day, int user) { return calendar::PrevExerciseDay(session_, day, user); }
    int NextExerciseDay(int& day, int user) { return calendar::NextExerciseDay(session_, day, user); }
    std::vector<int> ListDaysOfType(int user, int type) { return calendar::ListDaysOfType(session_, user, type); }
    // Replaces the options of the page's "day" list with the user's days of a type.
    void FillDayTypeSelect(PageDocument* doc, int user, int type);
    int FindDayPosition(std::string_view table, int day, int category, int user) {
        return calendar::FindDayPosition(session_, table, day, category, user);
    }
    bool FindDayRow(std::string_view table, int day, int& position, std::string_view suffix) {
        return calendar::FindDayRow(session_, table, day, position, suffix);
    }
    calendar::DayDate DateOfDay(int day, int category, int user) {
        return calendar::DateOfDay(session_, day, category, user);
    }
    static Date AddDays(const Date& date, long n) { return vexlo::AddDays(date, n); }
    void ShiftPlanDates(int day, long n, int user) { calendar::ShiftPlanDates(session_, day, n, user); }
    bool CheckDaysRecorded(int& day, std::string_view suffix, int user) {
        return calendar::CheckDaysRecorded(session_, day, suffix, user);
    }

    // --- page operations ---------------------------------------------------------
    // Every controller shows and saves its own record.
    virtual void ShowRecord(PageDocument* doc) = 0;
    virtual void OnSave(PageElement* element, PageDocument* doc) = 0;
    // Enables or disables the navigation buttons; the page host provides it.
    virtual void UpdateNavButtons(PageDocument* doc);
    virtual void OnAdd(PageElement* element, PageDocument* doc);
    virtual void OnFirst(PageElement* element, PageDocument* doc);
    virtual void OnPrev(PageElement* element, PageDocument* doc);
    virtual void OnNext(PageElement* element, PageDocument* doc);
    virtual void OnLast(PageElement* element, PageDocument* doc);
    virtual void OnDelete(PageElement*, PageDocument*) {}
    virtual void OnCancel(PageElement*, PageDocument*) {}
    virtual void OnSelectChange(PageElement*, PageDocument*) {}
    virtual void OnPageLoad(PageDocument* source, PageDocument* doc);
    virtual void OnBeforeUnload(PageElement*, PageDocument*, int /*allowCancel*/) {}
    virtual void OnBackupModeChanged(PageElement*, PageDocument*) {}
    virtual void OnBrowse(PageElement*, PageDocument*) {}
    virtual void OnShow(PageElement*, PageDocument*) {}
    virtual void OnPrevPage(PageElement*, PageDocument*) {}
    virtual void OnNextPage(PageElement*, PageDocument*) {}
    virtual void OnDeleteImage(PageElement*, PageDocument*) {}
    virtual void OnRestore(PageElement*, PageDocument*) {}
    virtual void OnView(PageElement*, PageDocument*) {}
    virtual void OnCopyUsda(PageElement*, PageDocument*) {}
    virtual void OnUsdaButton(PageElement*, PageDocument*) {}
    virtual void OnCreateNewCycle(PageElement*, PageDocument*) {}
    virtual void OnRadioSim(PageElement*, PageDocument*) {}
    virtual void OnRemoveFromInterval(PageElement*, PageDocument*) {}
    virtual void OnAddToInterval(PageElement*, PageDocument*) {}

    // Position arithmetic of the navigation buttons; each clears new-record
    // mode when it moves. True when the position changed.
    bool MoveFirst();
    bool MovePrev();
    bool MoveNext();
    bool MoveLast();

    [[nodiscard]] const std::string& TableName() const { return table_; }
    [[nodiscard]] const std::string& Suffix() const { return suffix_; }
    void SetSuffix(std::string_view suffix) { suffix_ = suffix; }

    // Registers the data source on the working folder's database and leaves
    // backup mode if the last run ended in it; once per process, before the
    // first connection (the first controller's construction runs it).
    static void PrepareProcess();
    // The working folder the program was started in (its res/ holds the database).
    static std::filesystem::path WorkingFolder();
    // Forgets that the first construction happened (tests start a fresh process state).
    static void ResetProcessStateForTests();

protected:
    // Fills the page's user selector "AllUserCtrl" with every user (names cut
    // to 15 characters and ".." from 21 on).
    virtual void FillUserSelector(PageDocument* doc);
    // The same with the choice of full names; counts the options put in.
    void FillUserOptions(PageDocument* doc, bool keepFullNames);
    // The same for a page known to have the selector: nothing is read from
    // the page (a read during a page load waits until the load has ended).
    void FillKnownUserSelector(PageDocument* doc, bool keepFullNames);
    std::uint8_t userOptionCount_ = 0;
    // A row the controller keeps beside its cursor (written by itself) was
    // found changed since it was shown: the save's message says so.
    void NoteRowChangedSinceShown() { rowChangedSinceShown_ = true; }

private:
    void OpenKeyset(std::string_view table, std::string_view selectSuffix);

    bool newRecord_ = false;
    int position_ = 0;
    int count_ = 0;
    std::string table_;
    std::string suffix_;
    DbSession session_;
    std::string cursorTable_;
    // The cursor: row identities of the rows the select returned, in its order.
    std::vector<std::int64_t> keys_;
    // The key columns of each row as it was last read or written, by row identity.
    using RowKey = std::vector<std::pair<std::string, Value>>;
    static RowKey RecordKey(const Record& row);
    std::map<std::int64_t, RowKey> readKeys_;
    // Each row as FetchRow last read it (or UpdateRow wrote it), by row identity.
    std::optional<Record> ReadRow(int position, bool remember);
    RowVersioning versioning_;
    std::map<std::string, RowVersioning> versioningOfTable_;  // learned once per table
    std::map<std::int64_t, RowVersion> readVersions_;
    bool rowChangedSinceShown_ = false;
};

}  // namespace vexlo
