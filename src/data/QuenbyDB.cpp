#include "QuenbyDB.h"

#include <unistd.h>

#include "BackupMode.h"
#include "CycleArchive.h"
#include "DataSource.h"
#include "NormalModeRestore.h"
#include "ProcessState.h"
#include "SqlDialect.h"
#include "handheld/DesktopSoftware.h"
#include "pagehost/PageDocument.h"
#include "platform/Text.h"

namespace vexlo {

namespace {
bool g_processPrepared = false;
bool g_firstConstructionDone = false;
bool g_managerStarted = false;

// Called for the argument of session_'s constructor, so the data source is registered before the
// connection to it is made.
std::string PrepareFirstConstruction() {
    CQuenbyDB::PrepareProcess();
    return {};  // connect to the process-wide data source name
}
}  // namespace

void CQuenbyDB::PrepareProcess() {
    if (g_processPrepared) return;
    RegisterDataSource(MainRegistrationAttributes(WorkingFolder()));
    // Backup mode never outlives the process: no data source may still
    // point at an archive.
    RemoveDataSource(kBackupDataSource);
    cycles::RecoverInterruptedView(WorkingFolder());
    RestoreNormalModeAtStartup(WorkingFolder());
    // A new cycle the last run ended in the middle of: its archive was never
    // put in place, and its partial files would stay for ever.
    cycles::RemoveUnfinishedArchives(WorkingFolder());
    g_processPrepared = true;
}

CQuenbyDB::CQuenbyDB(std::string_view table, std::string_view defaultSuffix)
    : table_(table), suffix_(defaultSuffix), session_(PrepareFirstConstruction()) {
    if (!g_firstConstructionDone) {
        CurrentUserID = session_.SmallestUserId();
        JumpCategory = 0;
        JumpPending = 0;
        JumpDay = 1;
        g_firstConstructionDone = true;
    }
    userOptionCount_ = 0;
    Open(table_, suffix_);
    // One synchronisation manager per program: the first construction that
    // finds it installed starts it. (A start per construction only met the
    // running manager again, at a process start and a library load each.)
    if (!g_managerStarted) g_managerStarted = handheld::StartHotSyncManager(WorkingFolder() / "res");
}

CQuenbyDB::~CQuenbyDB() = default;

std::filesystem::path CQuenbyDB::WorkingFolder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    // An unreadable working folder falls back to ".", so callers get a usable relative path
    // instead of an exception.
    return ec ? std::filesystem::path(".") : cwd;
}

void CQuenbyDB::ResetProcessStateForTests() {
    g_processPrepared = false;
    g_firstConstructionDone = false;
    g_managerStarted = false;
    DataSourceName = kMainDataSource;
    BackupMode = false;
    CurrentUserID = 0;
    JumpPending = 0;
    JumpCategory = 0;
    JumpDay = 1;
}

void CQuenbyDB::Open(std::string_view table, std::string_view suffix) { Open(table, suffix, suffix); }

// The suffixes are appended directly to the table name, so each must start with a space and bring
// its own where clause. Having two lets the row list carry parts, such as an ordering, that the
// count doesn't need.
void CQuenbyDB::Open(std::string_view table, std::string_view countSuffix, std::string_view selectSuffix) {
    const std::string t(table);
    // A failed count leaves the count as it was.
    if (auto n = session_.Count("Select count(*) from " + t + std::string(countSuffix)))
        count_ = static_cast<int>(*n);
    OpenKeyset(table, selectSuffix);
    // The count and the row list describe the same rows; when both were read
    // the list is what fetches and updates reach, so the count follows it.
    if (!keys_.empty()) count_ = static_cast<int>(keys_.size());
    // With rows the cursor stands on row 1; with none it has position 0 and goes straight into
    // new-record mode.
    position_ = 0;
    if (count_ != 0) {
        newRecord_ = false;
        position_ = 1;
    } else {
        newRecord_ = true;
    }
}

void CQuenbyDB::OpenKeyset(std::string_view table, std::string_view selectSuffix) {
    // The cursor keeps the identities of the rows "Select * from table+suffix"
    // returns, in its order; rows are read by identity when fetched, so a
    // fetch sees changes made since the open, and rows added through the
    // cursor join its end.
    if (cursorTable_ != table || !versioning_.Known()) {
        auto& known = versioningOfTable_[std::string(table)];
        if (!known.Known()) known = RowVersioning::ForTable(session_, table);
        versioning_ = known;
    }
    cursorTable_ = table;
    keys_.clear();
    readKeys_.clear();
    readVersions_.clear();
    for (const Record& row : session_.Query("Select rowid from " + cursorTable_ + std::string(selectSuffix)))
        if (auto key = AsInt(row.At(0))) keys_.push_back(*key);
}

// Ends new-record mode by counting the record and standing on it. AddRow has already done both and
// cleared the flag, so a call after it changes nothing and the row isn't counted twice.
void CQuenbyDB::CommitNewRecord() {
    if (!newRecord_) return;
    ++count_;
    newRecord_ = false;
    position_ = count_;
}

std::optional<Record> CQuenbyDB::FetchRow(int position) { return ReadRow(position, true); }

std::optional<Record> CQuenbyDB::PeekRow(int position) { return ReadRow(position, false); }

std::optional<Record> CQuenbyDB::ReadRow(int position, bool remember) {
    if (position < 1 || static_cast<size_t>(position) > keys_.size()) return std::nullopt;
    const std::int64_t rowId = keys_[position - 1];
    // Only a row shown needs its version (it doubles the cost of the read).
    const bool versioned = remember && versioning_.Known();
    const std::string columns = versioned ? "*, " + versioning_.SelectExpression() : "*";
    auto rows = session_.Query("Select " + columns + " from " + cursorTable_ + " where rowid = ?", {rowId});
    if (rows.empty()) return std::nullopt;
    Record& row = rows.front();
    auto version = versioned ? versioning_.Take(row) : std::nullopt;
    if (remember) {
        readKeys_[rowId] = RecordKey(row);
        if (version) readVersions_[rowId] = std::move(*version);
        else readVersions_.erase(rowId);
    }
    return std::move(row);
}

CQuenbyDB::RowKey CQuenbyDB::RecordKey(const Record& row) {
    // A row is known by its identifier, or by the day, category and user of a
    // log row; an engine row identity alone can be reused by another record.
    RowKey key;
    const auto add = [&](const char* column) {
        // A column the table lacks is left out. If none exists, the key is empty and UpdateRow
        // checks the rowid alone.
        if (auto i = row.IndexOf(column)) key.emplace_back(row.Columns()[*i].name, row.At(*i));
    };
    if (row.Has("ID")) {
        add("ID");
    } else {
        add("day");
        add("category");
    }
    add("UserID");
    return key;
}

Record CQuenbyDB::BlankRecord() {
    auto columns = session_.Columns("Select * from " + cursorTable_ + " where 1 = 0");
    if (columns.empty()) return Record{};
    return Record(std::move(columns));
}

namespace {
// Picks the columns that were given a value. The rest take the table's defaults in an insert and
// stay untouched in an update.
std::vector<size_t> SetColumns(const Record& row) {
    std::vector<size_t> out;
    for (size_t i = 0; i < row.Size(); ++i)
        if (row.IsSet(i)) out.push_back(i);
    return out;
}
}  // namespace

bool CQuenbyDB::AddRow(const Record& row) {
    const auto cols = SetColumns(row);
    if (cols.empty()) return false;
    std::string names, markers;
    std::vector<Value> params;
    for (size_t i : cols) {
        names += (names.empty() ? "" : ", ") + std::string("\"") + row.Columns()[i].name + "\"";
        markers += markers.empty() ? "?" : ", ?";
        params.push_back(row.At(i));
    }
    const auto key = session_.InsertRow("INSERT INTO " + cursorTable_ + " (" + names + ") VALUES (" + markers + ")", params);
    if (!key) return false;
    keys_.push_back(*key);
    // The cursor now stands on the row just added, whatever mode it was in.
    count_ = static_cast<int>(keys_.size());
    position_ = count_;
    newRecord_ = false;
    return true;
}

bool CQuenbyDB::UpdateRow(int position, const Record& row) {
    rowChangedSinceShown_ = false;
    if (position < 1 || static_cast<size_t>(position) > keys_.size()) return false;
    const auto cols = SetColumns(row);
    if (cols.empty()) return true;
    std::string assignments;
    std::vector<Value> params;
    for (size_t i : cols) {
        assignments += (assignments.empty() ? "\"" : ", \"") + row.Columns()[i].name + "\" = ?";
        params.push_back(row.At(i));
    }
    const std::int64_t rowId = keys_[position - 1];
    params.emplace_back(rowId);
    std::string condition = " WHERE rowid = ?";
    // Only the record that was read: another connection may have deleted it
    // and given its row identity to a new one.
    if (auto known = readKeys_.find(rowId); known != readKeys_.end()) {
        for (const auto& [column, value] : known->second) {
            condition += " AND \"" + column + "\" IS ?";
            params.push_back(value);
        }
    }
    // And only while it is as the page was shown it.
    const auto version = readVersions_.find(rowId);
    if (version != readVersions_.end()) {
        SqlCondition unchanged = versioning_.Unchanged(version->second);
        condition += unchanged.sql;
        for (Value& v : unchanged.params) params.push_back(std::move(v));
    }
    const auto changed = session_.ExecuteCounted("UPDATE " + cursorTable_ + " SET " + assignments + condition, params);
    if (!changed) return false;
    if (*changed != 1) {
        rowChangedSinceShown_ = true;
        return false;
    }
    // A key column written here is the key the row carries from now on.
    if (auto known = readKeys_.find(rowId); known != readKeys_.end())
        for (auto& [column, value] : known->second)
            if (auto i = row.IndexOf(column); i && row.IsSet(*i)) value = row.At(*i);
    // The row as written is the one the page shows now: the next save
    // compares against it.
    if (version != readVersions_.end()) ReadRow(position, true);
    return true;
}

std::optional<CQuenbyDB::RowSeen> CQuenbyDB::SeenAt(int position) const {
    if (position < 1 || static_cast<size_t>(position) > keys_.size()) return std::nullopt;
    const auto version = readVersions_.find(keys_[position - 1]);
    if (version == readVersions_.end()) return std::nullopt;
    return RowSeen{version->first, version->second};
}

void CQuenbyDB::SeenAgain(const RowSeen& seen) {
    for (std::int64_t key : keys_)
        if (key == seen.identity) readVersions_[key] = seen.version;
}

std::string CQuenbyDB::SaveFailureReason() const {
    return rowChangedSinceShown_ ? kChangedSinceShown : session_.FailureReason();
}

std::string CQuenbyDB::SaveFailureText(std::string_view subject) const {
    return std::string(subject) + " could not be saved: " + SaveFailureReason() + ".\n" +
           (rowChangedSinceShown_ ? kEditsKept : "Nothing was saved.");
}

bool CQuenbyDB::InTransaction(const std::function<bool()>& work) {
    const auto keys = keys_;
    const auto versions = readVersions_;
    const int count = count_, position = position_;
    const bool newRecord = newRecord_;
    if (session_.InTransaction(work)) return true;
    keys_ = keys;
    // A row written inside is back as it was read.
    readVersions_ = versions;
    count_ = count;
    position_ = position;
    newRecord_ = newRecord;
    return false;
}

// Only the connection is renewed. The row list still comes from the old one until Open is called.
void CQuenbyDB::Reconnect() { session_.Reconnect(); }

// Succeeds even when the cursor is already on row 1, unlike the other moves, so OnFirst can show
// the record right after Open has placed the cursor there.
bool CQuenbyDB::MoveFirst() {
    if (count_ <= 0) return false;
    newRecord_ = false;
    position_ = 1;
    return true;
}

bool CQuenbyDB::MovePrev() {
    if (position_ <= 1) return false;
    newRecord_ = false;
    --position_;
    return true;
}

bool CQuenbyDB::MoveNext() {
    if (position_ >= count_) return false;
    newRecord_ = false;
    ++position_;
    return true;
}

bool CQuenbyDB::MoveLast() {
    // On the last row this returns false and the mode stays as it was, so OnLast doesn't show the
    // record again.
    if (position_ >= count_) return false;
    newRecord_ = false;
    position_ = count_;
    return true;
}

void CQuenbyDB::UpdateNavButtons(PageDocument* doc) {
    if (!doc) return;
    // At 1 of 3 only Next and Last are enabled, at 3 of 3 only First and Prev, and in an empty
    // table none.
    const bool back = GetPosition() > 1;
    const bool forward = GetPosition() < GetCount();
    doc->EnableImageButton("First", back);
    doc->EnableImageButton("Prev", back);
    doc->EnableImageButton("Next", forward);
    doc->EnableImageButton("Last", forward);
}

void CQuenbyDB::FillUserSelector(PageDocument* doc) { FillUserOptions(doc, false); }

void CQuenbyDB::FillUserOptions(PageDocument* doc, bool keepFullNames) {
    if (doc && doc->Exists("AllUserCtrl")) {
        FillKnownUserSelector(doc, keepFullNames);
        return;
    }
    userOptionCount_ = 0;
    // 0 stands for no user chosen yet; a page without the selector still needs one.
    if (CurrentUserID == 0) CurrentUserID = SmallestUserId();
}

void CQuenbyDB::FillKnownUserSelector(PageDocument* doc, bool keepFullNames) {
    userOptionCount_ = 0;
    if (doc) {
        const auto users = session_.Query("Select * from UserDB");
        doc->ClearSelect("AllUserCtrl");
        for (const Record& user : users) {
            const auto id = AsInt(user.At(0));
            // A user without an identifier is neither offered nor counted, so the count matches
            // the options added.
            if (!id) continue;
            // The name is made valid UTF-8 before it is cut to 50 characters, so the cut works on
            // well-formed text.
            doc->AddUserOption(CutCharacters(ValidUtf8(AsText(user.At(1))), 50), static_cast<int>(*id), keepFullNames);
            ++userOptionCount_;
        }
    }
    if (CurrentUserID == 0) CurrentUserID = SmallestUserId();
}

void CQuenbyDB::FillDayTypeSelect(PageDocument* doc, int user, int type) {
    if (!doc) return;
    std::vector<OptionItem> days;
    for (int day : ListDaysOfType(user, type)) days.push_back({std::to_string(day), std::to_string(day)});
    doc->ClearSelect("day");
    doc->FillSelect("day", days);
}

void CQuenbyDB::OnAdd(PageElement*, PageDocument* doc) {
    BeginNewRecord();
    UpdateNavButtons(doc);
}

void CQuenbyDB::OnFirst(PageElement*, PageDocument* doc) {
    if (MoveFirst()) ShowRecord(doc);
    UpdateNavButtons(doc);
}

void CQuenbyDB::OnPrev(PageElement*, PageDocument* doc) {
    if (MovePrev()) ShowRecord(doc);
    UpdateNavButtons(doc);
}

void CQuenbyDB::OnNext(PageElement*, PageDocument* doc) {
    if (MoveNext()) ShowRecord(doc);
    UpdateNavButtons(doc);
}

void CQuenbyDB::OnLast(PageElement*, PageDocument* doc) {
    if (MoveLast()) ShowRecord(doc);
    UpdateNavButtons(doc);
}

void CQuenbyDB::OnPageLoad(PageDocument*, PageDocument* doc) {
    // The reopening brings in rows added or deleted since the last visit. The selector is filled
    // next because it picks a user when none is set, and OnFirst then shows row 1, or only updates
    // the buttons when there are no rows.
    Open(table_, suffix_);
    FillUserSelector(doc);
    OnFirst(nullptr, doc);
}

}  // namespace vexlo
