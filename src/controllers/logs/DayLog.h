#pragma once
// The workout day logs (upper body, lower body, aerobics) are one design with
// three instances. CDayLog holds everything they share: the plan and actual of
// every programme day of one day type, templates of days not yet saved (kept
// in a template table while the day is viewed), promotion of a template into
// the log table and reverting a saved day, the date checks with the shift of
// later plan dates, the missed-actual question that may lead to another log,
// and the questions before a day, category or user is left. What the logs do
// differently is their family (tables, titles, day type, messages) and the
// record kind, which CWeightLog and CAerobicsLog supply.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/QuenbyDB.h"
#include "platform/ProgramClock.h"

namespace vexlo {
class PageDocument;
}

namespace vexlo::logs {

// What differs between the three logs besides the record kind.
struct DayLogFamily {
    const char* formId;
    const char* title;
    int dayType;                   // calendar day type of the log's days
    const char* logTable;
    const char* templateTable;
    const char* attributeColumn;   // the synchronisation attribute's column
    const char* constructionSuffix;
    // Shown when the row of the day shown cannot be read; empty: nothing shown.
    const char* readFailure;
    // Whether a failure inside the date check is reported ("Too much date
    // difference") before the write goes on.
    bool reportsDateCheckFailure;
};

// The page of the log of a day type (the start page for 0), and the hidden
// link on every log page that leads there.
const char* PageOfDayType(int dayType);
const char* PageLinkOfDayType(int dayType);

// One set of a body part.
struct SetValues {
    int reps = 0;
    int weight = 1;
    int rest = 0;
    int intensity = 5;
    friend bool operator==(const SetValues&, const SetValues&) = default;
};

// The exercises and six sets of one body part.
struct BodyPartBlock {
    int exercise1to5 = 0;
    int exercise6 = 0;
    SetValues sets[6];
    friend bool operator==(const BodyPartBlock&, const BodyPartBlock&) = default;
};

// One day as read or about to be written.
struct DayRecord {
    int day = 1;
    Date date;
    TimeOfDay start{6, 0, 0};
    TimeOfDay end{6, 0, 0};
    int category = 0;  // 0 plan, 1 actual
    std::string note;
    int user = 0;
    // Weight logs.
    std::vector<BodyPartBlock> blocks;
    // Aerobics log.
    int totalMinutes = 0;
    int exercise = 0;
    std::vector<int> intensities;
};

// The answers of the leave questions.
enum class LeaveAnswer { Yes = 6, No = 7, Cancel = 2 };

class CDayLog : public CQuenbyDB {
public:
    explicit CDayLog(const DayLogFamily& family);

    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnFirst(PageElement* element, PageDocument* doc) override;
    void OnCancel(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    [[nodiscard]] const DayLogFamily& Family() const { return family_; }
    // What the page shows (for tests).
    [[nodiscard]] int DayShown() const { return dayShown_; }
    [[nodiscard]] int CategoryShown() const { return categoryShown_; }
    [[nodiscard]] bool ShowsSavedDay() const { return statusFlag_; }
    [[nodiscard]] int User() const { return user_; }

    // The page's hidden input telling a repeated readiness change of the same
    // page from the load of a new one.
    static constexpr const char* kLoadMark = "log_loaded";

protected:
    // --- what the record kind provides ------------------------------------------
    // A new page of the log is being filled.
    virtual void PageStarted(PageDocument&) {}
    // Fills the pick lists (exercises, weights) and the user selector.
    virtual void LoadPickLists(PageDocument& doc) = 0;
    // Runs the page's own work after the pick lists were loaded.
    virtual void AfterPickLists(PageDocument& doc) = 0;
    // Reads the kind's columns of a stored row into the record.
    virtual void ParseKind(const Record& row, DayRecord& record) = 0;
    // The stored columns of a record except day, date, category, note, the
    // handheld id, the attribute and the user.
    virtual std::vector<std::pair<const char*, Value>> KindColumns(const DayRecord& record) = 0;
    // The day built from the built-in defaults (times and kind fields).
    virtual DayRecord DefaultRecord() = 0;
    // Puts the record's start and end times on the page.
    virtual void FillTimes(PageDocument& doc, const DayRecord& record) = 0;
    // Puts the record's kind-specific fields on the page (dates, times, the
    // note and the status are put there by the engine).
    virtual void FillKindFields(PageDocument& doc, const DayRecord& record) = 0;
    // Reads the kind-specific fields of the page into the record; false when
    // the page holds values that cannot be saved (reported here).
    virtual bool ReadKindFields(PageDocument& doc, DayRecord& record) = 0;
    // Selects other than category, day, user and status.
    virtual void OnOtherSelect(PageDocument&, const std::string&) {}
    // The engine's record became the one shown (weight logs keep its blocks).
    virtual void RecordShown(const DayRecord&) {}

    // --- shared pieces the kinds use ------------------------------------------
    // 12-hour selects of a time ("<prefix>_hours", "_minutes", "_amorpm").
    static void SetTimeSelects(PageDocument& doc, const char* prefix, const TimeOfDay& time);
    static TimeOfDay ReadTimeSelects(PageDocument& doc, const char* prefix);
    // The record of a stored row (day, date, times, category, note, user and
    // the kind's fields).
    DayRecord ParseRow(const Record& row);
    // Every user in "AllUserCtrl" (the log pages always have it).
    void FillUserSelector(PageDocument* doc) override;

    int user_ = 0;

private:
    // A stored row of a table: the record and the row's identity.
    struct StoredDay {
        Record row;
        std::int64_t rowid = 0;
        std::optional<RowVersion> version;  // the row as read, for a save's check
    };
    // The saved day the page shows, as it was read: a save writes it only
    // while it is still so.
    struct ShownDay {
        std::string table;
        int day = 0, category = 0, user = 0;
        std::int64_t rowid = 0;
        RowVersion version;
    };
    enum class Category { Plan = 0, Actual = 1 };

    std::string Condition(int category, int user) const;
    std::optional<StoredDay> FetchDay(const std::string& table, int day, int category, int user);
    std::optional<StoredDay> NearestEarlierPlan(int day, int user);

    void LoadPage(PageDocument& doc);
    void FillDayTypeList(PageDocument& doc);
    void ShowDay(PageDocument& doc, int category, int day, bool askMissed = true);
    bool AskMissedActual(PageDocument& doc, int day);
    void ShowTemplateOf(PageDocument& doc, DayRecord record);
    void FillPage(PageDocument& doc, const DayRecord& record);
    bool ShowCurrentRow(PageDocument& doc);
    // Reads the page into a record of the day shown and writes it to the
    // current table; false when nothing was written.
    bool SaveFromPage(PageDocument& doc);
    bool WriteDayRecord(const DayRecord& record);
    // Inserts a record into a table as a new desktop row.
    bool InsertDay(const std::string& table, const DayRecord& record);
    bool WriteTemplate(const DayRecord& record);
    std::vector<std::pair<const char*, Value>> Columns(const DayRecord& record);

    void ApplyStatus(PageDocument& doc);
    bool PromoteTemplate(PageDocument& doc, int day, int category, int user);
    bool RemoveCustomRecord(PageDocument& doc);
    LeaveAnswer ConfirmSaveChanges(PageDocument& doc, bool allowCancel);
    std::optional<LeaveAnswer> ConfirmLeaveTemplate(PageDocument& doc, bool allowCancel);
    // Asks before the day shown is left (the day, category or user control
    // may already show the new choice).
    LeaveAnswer ConfirmLeaving(PageDocument& doc, bool allowCancel);
    void GoTo(PageDocument& doc, int dayType);

    // The row versioning of a table, learned once.
    const RowVersioning& VersioningOf(const std::string& table);
    void RememberShown(const std::string& table, const std::optional<StoredDay>& stored);

    const DayLogFamily& family_;
    std::map<std::string, RowVersioning> versionings_;
    std::optional<ShownDay> shownDay_;
    std::string currentTable_;
    int categoryShown_ = 0;
    int previousUser_ = 0;
    int dayShown_ = 1;
    bool statusFlag_ = false;
    // A page of this log was loaded and not left since; the readiness
    // changes of that page seen so far.
    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

// A text as a JSON string literal (for lists handed to the page's scripts).
std::string JsonString(std::string_view text);

}  // namespace vexlo::logs
