/*
 * Runs the measurement page of one user: it keeps a cursor on that user's rows, fills the page
 * from the row at the cursor and writes the page back. Measurements are held in inches and pounds
 * in memory and in the rows; the two unit flags matter only where a value crosses to or from the
 * page. Loading the page settles the user, then the units, then the list, and shows the first row
 * or creates a default one. Save is where page, extension row and chosen photo meet, and one
 * transaction covers all three. Between events the class remembers a chosen but unsaved photo, the
 * id of a default row not yet accepted, and the version of the extension row last shown.
 */
#include "MeasurementDB.h"

#include <algorithm>
#include <cmath>

#include "TrackingPage.h"
#include "codecs.h"
#include "controllers/setup/UserMoreInfoDB.h"
#include "data/ProcessState.h"
#include "data/RecordConventions.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/BusyCursor.h"
#include "platform/FileDialog.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"

namespace fs = std::filesystem;

namespace vexlo {

using tracking::Answer;

namespace {
using tracking::kNumberList;
using tracking::kUserList;
// Counting the user's ids up to and including one id gives its 1-based position, because OpenList
// orders by ID: with ids 3, 7 and 9, id 7 counts 2. An id that has no row still yields a number,
// so Redisplay checks that the row exists first.
constexpr const char* kCountSql = "Select count(*) from MeasurementDB where UserID = ? and ID <= ?";

void ErrorBox(const std::string& text) { platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR); }

// The reason is placed inside a sentence, so it must come without a closing full stop.
std::string NotSavedText(const std::string& problem) {
    return "The measurement could not be saved: " + problem + ".\nNothing was saved.";
}
}  // namespace

// Pairs each page field with its column. The order is part of the contract: the same index
// addresses Measurement::values, entries before kWeight are converted as lengths, the one at
// kWeight as a weight, and the one at kFat not at all. Moving or inserting an entry means
// adjusting those constants too.
const std::array<CMeasurementDB::FieldColumn, 12> CMeasurementDB::kValues = {{
    {"left_thigh", "l_thigh"},
    {"right_thigh", "r_thigh"},
    {"left_arm", "l_arms"},
    {"right_arm", "r_arms"},
    {"left_calf", "l_calf"},
    {"right_calf", "r_calf"},
    {"chest", "chest"},
    {"waist", "waist"},
    {"neck", "neck"},
    {"hips", "hips"},
    {"weight", "weight"},
    {"fat", "fat"},
}};

// The user is not known yet, so the base gets a filter on user 0; OpenList replaces it when the
// page loads.
CMeasurementDB::CMeasurementDB() : CQuenbyDB("MeasurementDB", " where UserID = 0 order by ID") {
    // Photo files that could not be deleted during the last run.
    photos::RetryRememberedDeletes();
}

// --- unit arithmetic ----------------------------------------------------------

std::string CMeasurementDB::LengthText(double inches, bool centimetres) {
    // The stored value stays in inches and is converted for the text only: 10 inches appear as
    // 25.4 centimetres.
    return tracking::TwoDecimals(centimetres ? inches * tracking::kCentimetresPerInch : inches);
}

std::string CMeasurementDB::WeightText(double pounds, bool kilograms) {
    return tracking::TwoDecimals(kilograms ? pounds * tracking::kKilogramsPerPound : pounds);
}

// Inverse of LengthText: 25.4 typed in centimetres is stored as 10 inches. The flag must be the
// unit the page showed when the number was typed.
double CMeasurementDB::StoredLength(double shown, bool centimetres) {
    return centimetres ? shown * tracking::kInchesPerCentimetre : shown;
}

// Inverse of WeightText: 100 kilograms are stored as about 220.46 pounds.
double CMeasurementDB::StoredWeight(double shown, bool kilograms) {
    return kilograms ? shown * tracking::kPoundsPerKilogram : shown;
}

// Values other than 0 and 1, negative ones included, end in the last title. Display passes 0 when
// the user's details cannot be read, which gives "Mr.".
const char* CMeasurementDB::GenderTitle(int gender) {
    if (gender == 0) return "Mr.";
    if (gender == 1) return "Ms";
    return "Mrs";
}

// Judges the name alone and returns an empty text when it is acceptable; whether the content can
// be decoded is left to CMeasureImage::Load. The last dot counts, so "front.side.jpg" is a JPG,
// while "photo." has an empty extension and is refused by the list below.
std::string CMeasurementDB::PictureNameProblem(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return "Unsupported image";
    std::string extension = fileName.substr(dot + 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes of a non-ASCII file name can be where char is signed.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr const char* kAccepted[] = {"BMP",  "JPG", "JPEG", "JPE",  "JFIF", "PNG",
                                                "TIF",  "TIFF", "TGA", "HEIC", "HEIF", "WEBP"};
    for (const char* accepted : kAccepted)
        if (extension == accepted) return "";
    return "Unsupported image format";
}

// --- the list and the units -----------------------------------------------------

void CMeasurementDB::OpenList() {
    // The order by ID must stay: kCountSql turns an id into a position on the assumption that the
    // cursor runs in that order.
    const std::string where = " where UserID = " + std::to_string(userId_);
    Open(TableName(), where, where + " order by ID");
}

void CMeasurementDB::ReadUnits() {
    // A user without a choice of their own sees inches and pounds.
    std::uint32_t unit1 = 0, unit2 = 0;
    ReadUserUnits(userId_, unit1, unit2);
    // Metric is chosen by the value 1 alone, the one OnSelectChange writes; other values count as
    // inches or pounds.
    centimetres_ = unit1 == 1;
    kilograms_ = unit2 == 1;
}

void CMeasurementDB::ShowUnits(PageDocument& doc) {
    doc.SetSelectValue("unit1", centimetres_ ? "cm" : "inch");
    doc.SetSelectValue("unit2", kilograms_ ? "kg" : "lbs");
}

// Returns 0 for a new record, a row that cannot be read or an empty ID, and callers take 0 as "no
// stored measurement". The row is peeked at, not fetched, so asking for the id does not change
// which row a later save compares against.
int CMeasurementDB::CurrentId() {
    if (IsNewRecord()) return 0;
    const auto row = PeekRow(GetPosition());
    return row ? static_cast<int>(row->Int("ID").value_or(0)) : 0;
}

std::optional<CMeasurementDB::Measurement> CMeasurementDB::Current(bool shown) {
    if (IsNewRecord()) return std::nullopt;
    // The row shown is the one a save compares against; the save's and the
    // unit switch's own reads are not.
    const auto row = shown ? FetchRow(GetPosition()) : PeekRow(GetPosition());
    if (!row) return std::nullopt;
    Measurement m;
    m.id = static_cast<int>(row->Int("ID").value_or(0));
    m.date = Date::FromIso(row->Text("date")).value_or(ProgramClock::Today());
    for (size_t i = 0; i < kValues.size(); ++i) m.values[i] = row->Real(kValues[i].column).value_or(0.0);
    m.note = row->Text("note");
    m.userId = static_cast<int>(row->Int("UserID").value_or(userId_));
    return m;
}

// --- showing ----------------------------------------------------------------------

void CMeasurementDB::ShowRecord(PageDocument* doc) {
    if (!doc) return;
    const auto m = Current(true);
    if (!m) return;
    // The flag is used up only when there is a record to show; a call that returned above leaves
    // it set for the next one.
    const bool withExtension = !skipExtensionOnce_;
    skipExtensionOnce_ = false;
    Display(*doc, *m, withExtension);
}

// Fills the page from m, converting by the current unit flags. Without the extension, the height,
// the three extra girths, the gender and shownExtension_ are left alone; the unit switch needs
// that, since those page fields may hold edits that m does not carry.
void CMeasurementDB::Display(PageDocument& doc, const Measurement& m, bool withExtension) {
    doc.FillRecordNumberSelect(kNumberList, GetCount(), GetPosition());
    doc.SetElementText("tot_meas", std::to_string(GetCount()));
    tracking::ShowDate(doc, m.date);
    doc.SetSelectValue(kUserList, std::to_string(m.userId));
    for (size_t i = 0; i < kWeight; ++i) doc.SetTextValue(kValues[i].field, LengthText(m.values[i], centimetres_));
    doc.SetTextValue(kValues[kWeight].field, WeightText(m.values[kWeight], kilograms_));
    doc.SetTextValue(kValues[kFat].field, tracking::TwoDecimals(m.values[kFat]));
    doc.SetTextAreaValue("note", m.note);
    if (withExtension) {
        CBMIDB extension(*this);
        const auto ext = extension.Load(m.id);
        // Cleared before the new version is taken, so that a load without a version does not leave
        // that of the measurement shown earlier. Save hands the version on for comparison with the
        // stored row.
        shownExtension_.reset();
        if (extension.Version()) shownExtension_ = ShownExtension{m.id, *extension.Version()};
        if (ext) {
            // Height is one number of whole inches, split here and joined again in Save: 70
            // becomes 5 feet 10 inches.
            doc.SetSelectValue("height_feet_part", std::to_string(ext->height / 12));
            doc.SetSelectValue("height_inch_part", std::to_string(ext->height % 12));
            doc.SetTextValue("abdominals", LengthText(ext->abdominals, centimetres_));
            doc.SetTextValue("forearm", LengthText(ext->forearm, centimetres_));
            doc.SetTextValue("wrist", LengthText(ext->wrist, centimetres_));
        } else {
            // Without an extension row the page shows 4 feet 0 and zero girths. These are complete
            // values to Save, so saving the measurement then writes an extension row of 48 inches
            // and zeros.
            doc.SetSelectValue("height_feet_part", "4");
            doc.SetSelectValue("height_inch_part", "0");
            for (const char* girth : kGirths) doc.SetTextValue(girth, "0.0");
        }
        CUserMoreInfoDB info(*this);
        const int gender = info.Read(m.userId) ? info.GenderValue() : 0;
        doc.SetHiddenValue("gender", std::to_string(gender));
        doc.SetElementText("genderdiv", GenderTitle(gender));
    }
    // The page recomputes its figures when the weight list is clicked.
    doc.FireElementEvent("unit2", "CLICK");
}

// ShowRecord does not touch the photo, so the handlers that move the cursor call this afterwards.
// Slot 0 is the desktop's photo.
void CMeasurementDB::ShowCurrentThumbnail(PageDocument& doc) {
    const int id = CurrentId();
    if (id) photos::ShowThumbnail(*this, doc, id, 0);
    else photos::ShowPlaceholder(doc);
}

// --- reading and saving --------------------------------------------------------------

bool CMeasurementDB::ReadPage(PageDocument& doc, Measurement& m) {
    const auto date = tracking::ReadDate(doc);
    for (size_t i = 0; i < kValues.size(); ++i) {
        const auto value = tracking::ParseDecimal(doc.GetTextValue(kValues[i].field));
        if (!value) continue;
        if (i < kWeight) m.values[i] = StoredLength(*value, centimetres_);
        else if (i == kWeight) m.values[i] = StoredWeight(*value, kilograms_);
        else m.values[i] = *value;
    }
    m.note = doc.GetTextAreaValue("note");
    if (!date) return false;
    m.date = *date;
    return true;
}

// Works in four stages: read the page, convert a chosen photo, write everything in one
// transaction, then bring cursor and page up to date. A failure in the first three returns false
// with the page's edits and the chosen photo still in place, so the user can try again. Whether it
// inserts or updates depends on IsNewRecord, so a caller that wants a new row calls BeginNewRecord
// first.
bool CMeasurementDB::Save(PageDocument& doc) {
    const bool isNew = IsNewRecord();
    // Starting from the stored row lets a field that cannot be parsed keep its old value instead
    // of becoming zero.
    Measurement m = Current().value_or(Measurement{});
    m.userId = userId_;
    if (!ReadPage(doc, m)) {
        ErrorBox("The measurement could not be saved: its date is not a date of the list.");
        return false;
    }
    // The extension row only when the page shows all of it.
    std::optional<CBMIDB::Values> extension;
    {
        const auto feet = tracking::ParseWhole(doc.GetSelectValue("height_feet_part"));
        const auto inches = tracking::ParseWhole(doc.GetSelectValue("height_inch_part"));
        std::array<std::optional<double>, 3> girths;
        for (size_t i = 0; i < kGirths.size(); ++i) girths[i] = tracking::ParseDecimal(doc.GetTextValue(kGirths[i]));
        if (feet && inches && girths[0] && girths[1] && girths[2]) {
            const bool cm = doc.GetSelectValue("unit1") == "cm";
            // Joins what Display split: 5 feet 10 inches give 5 * 12 + 10 = 70. Girths are stored
            // in inches, so 25.4 centimetres become 10.
            extension = CBMIDB::Values{*feet * 12 + *inches, cm ? *girths[0] * tracking::kInchesPerCentimetre : *girths[0],
                                       cm ? *girths[1] * tracking::kInchesPerCentimetre : *girths[1],
                                       cm ? *girths[2] * tracking::kInchesPerCentimetre : *girths[2]};
        }
    }

    // A chosen photo is converted before anything is written; it is stored
    // with the rows, or nothing is.
    std::optional<PhotoStore> photo;
    std::optional<platform::BusyCursor> busy;
    // Both are checked because OnBrowse sets the image first and the flag only after the picture's
    // file was written; an image without the flag is not to be stored.
    if (pendingPhoto_ && pendingImage_) {
        busy.emplace();
        photo.emplace(*pendingImage_, 0);
        if (!photo->Prepare()) {
            // Ended before the message, so that the user does not answer it under a busy cursor.
            busy.reset();
            if (!photo->Problem().empty()) ErrorBox(NotSavedText(photo->Problem()));
            return false;
        }
    }

    int id = m.id;
    bool extensionChanged = false;
    std::optional<ShownExtension> written;  // the extension row as this save leaves it
    // The order matters. The measurement row comes first because an insert supplies the id for the
    // other two. A leftover file under that id is removed before the photo is written, since both
    // use the same name. The photo comes last because it renames a file, which the database cannot
    // undo by itself; PhotoStore::RolledBack does that. Returning false at any step abandons them
    // all.
    const bool saved = InTransaction([&] {
        Record row = BlankRecord();
        row.Set("date", m.date.ToIso());
        for (size_t i = 0; i < kValues.size(); ++i) row.Set(kValues[i].column, tracking::AsStoredFloat(m.values[i]));
        row.Set("note", tracking::StoredNote(m.note));
        row.Set("UserID", std::int64_t{userId_});
        if (isNew) {
            if (!InsertRecord(*this, row)) return false;
            // InsertRecord leaves the new row's id in the record.
            id = static_cast<int>(row.Int("ID").value_or(0));
            if (!photos::RemoveLeftoverPhoto(*this, id)) return false;
        } else if (!UpdateRecord(*this, GetPosition(), row)) {
            return false;
        }
        if (extension) {
            // A version is passed only if it was read for this very measurement. When a new one is
            // saved, shownExtension_ may still describe the record shown before it, which says
            // nothing about the new row.
            const RowVersion* shown =
                shownExtension_ && shownExtension_->id == id && !isNew ? &shownExtension_->version : nullptr;
            CBMIDB rows(*this);
            if (!rows.Save(id, *extension, shown, &extensionChanged)) return false;
            if (rows.Version()) written = ShownExtension{id, *rows.Version()};
        }
        return !photo || photo->Write(*this, id);
    });
    busy.reset();
    if (!saved) {
        std::string problem;
        if (photo) {
            // Called even if the transaction failed before Write was reached, because a prepared
            // store has to be ended one way or the other.
            photo->RolledBack();
            problem = photo->Problem();
        }
        // The page keeps its edits and the chosen photo.
        if (extensionChanged) NoteRowChangedSinceShown();
        ErrorBox(problem.empty() ? SaveFailureText("The measurement") : NotSavedText(problem));
        if (isNew) {
            // The cursor may hold the row the failed insert added.
            OpenList();
            // Returns to the new-record state, so that another attempt inserts again instead of
            // updating whichever row the reopened list stands on.
            BeginNewRecord();
        }
        return false;
    }
    if (isNew) {
        // The list is reopened to include the new row, and the cursor is placed by id, so that
        // later calls see the measurement as an existing one.
        OpenList();
        tracking::GoTo(*this, tracking::PositionOfId(*this, kCountSql, userId_, id));
    }
    if (photo) {
        // The thumbnail is read back from the stored photo, so it is drawn only after the store
        // has been completed.
        photo->Committed();
        photos::ShowThumbnail(*this, doc, id, 0);
    }
    // Taken over only after the commit: after a failed save the page must still be compared with
    // the version it showed.
    if (written) shownExtension_ = written;
    // A saved row belongs to the user and must not be discarded on leaving. CreateDefault
    // therefore sets this id after its own Save, not before.
    provisionalId_ = 0;
    doc.SetHiddenValue(tracking::kChangedFlag, "0");
    UpdateNavButtons(&doc);
    doc.EnableImageButton("Add", true);
    doc.FireElementEvent("unit2", "CLICK");
    // Set again after the click, so that the list agrees with kilograms_ whatever the page did in
    // response.
    doc.SetSelectValue("unit2", kilograms_ ? "kg" : "lbs");
    // The photo store refers to *pendingImage_, so the image may go only now, after Committed.
    DropPendingPhoto();
    return true;
}

void CMeasurementDB::OnSave(PageElement*, PageDocument* doc) {
    if (doc) Save(*doc);
}

// Zeroes the page and saves it at once as a real row, then marks that row provisional. This gives
// the extension row and the photo an id to belong to, and leaving without saving removes the row
// again through DiscardProvisional.
void CMeasurementDB::CreateDefault(PageDocument& doc, const Date& date) {
    tracking::ShowDate(doc, date);
    for (const auto& v : kValues) doc.SetTextValue(v.field, "0");
    for (const char* girth : kGirths) doc.SetTextValue(girth, "0");
    doc.SetSelectValue("height_feet_part", "4");
    doc.SetSelectValue("height_inch_part", "0");
    doc.SetTextAreaValue("note", "");
    // Must precede Save, which would otherwise overwrite the row at the cursor with zeros.
    BeginNewRecord();
    if (!Save(doc)) {
        // Nothing was written: the list stays as it was.
        OpenList();
        // Falls back to the last row, which need not be the one shown before. With an empty list
        // the zeroed page stays.
        if (GetCount() > 0) {
            tracking::GoTo(*this, GetCount());
            ShowRecord(&doc);
        }
        ShowCurrentThumbnail(doc);
        return;
    }
    ShowRecord(&doc);
    // Save has just cleared the flag. Setting it again makes OfferSaveBeforeLeaving ask about the
    // default row even if nothing was typed.
    doc.SetHiddenValue(tracking::kChangedFlag, "1");
    // Known by its id: a synchronisation can move it to another position.
    provisionalId_ = CurrentId();
    ShowCurrentThumbnail(doc);
}

// Removes the default row that the user declined to keep, with its extension and photo rows of all
// slots. The id is cleared first, so a failed removal is not tried again. The list is reopened in
// either case, so callers must place the cursor themselves.
void CMeasurementDB::DiscardProvisional() {
    const int id = provisionalId_;
    provisionalId_ = 0;
    if (id == 0) return;
    const std::int64_t key = id;
    const bool removed = InTransaction([&] {
        return Execute("Delete * from MeasurementDB where ID = ? and UserID = ?", {key, std::int64_t{userId_}}) &&
               Execute("Delete * from MeasExtDB where MeasurementID = ?", {key}) &&
               Execute("Delete * from MeasBitmapDB where ID = ?", {key}) && photos::DeletePhotoWithRows(*this, id);
    });
    // The file goes only after the commit, because a rollback could not bring it back.
    if (removed) photos::DeletePhotoFile(id);
    OpenList();
}

void CMeasurementDB::DropPendingPhoto() {
    pendingPhoto_ = false;
    pendingImage_.reset();
}

// Returns false only when the user wanted to save and that failed; declining counts as success.
// After a failure provisionalId_ is kept, so the default row can still be discarded later.
bool CMeasurementDB::OfferSaveBeforeLeaving(PageDocument& doc) {
    bool ok = true;
    if (tracking::HasUnsavedChanges(doc)) {
        if (tracking::AskToSave(false) == Answer::Yes) {
            ok = Save(doc);
        } else if (provisionalId_) {
            DiscardProvisional();
        }
    }
    if (ok) provisionalId_ = 0;
    DropPendingPhoto();
    return ok;
}

void CMeasurementDB::OnBeforeUnload(PageElement*, PageDocument* doc, int) {
    pageLoaded_ = false;
    if (doc) OfferSaveBeforeLeaving(*doc);
}

// --- page load, Add, Undo --------------------------------------------------------------

void CMeasurementDB::OnPageLoad(PageDocument*, PageDocument* doc) {
    platform::SetMainWindowTitle("Measurement - Vexlo");
    // Every readiness change of the page ("interactive", then "complete")
    // arrives here; the page is filled at the first only, so a default
    // measurement is written once and nothing typed meanwhile is replaced.
    // Leaving the page (or a third change: a page left without notice)
    // starts over.
    if (pageLoaded_ && ++readinessSinceLoad_ < 2) return;
    pageLoaded_ = true;
    readinessSinceLoad_ = 0;
    // The remembered user may have been removed meanwhile. This is settled before anything else
    // because the units and the list are both read for userId_.
    if (!UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    userId_ = CurrentUserID;
    ReadUnits();
    if (doc) ShowUnits(*doc);
    OpenList();
    FillUserSelector(doc);
    if (doc) doc->SetSelectValue(kUserList, std::to_string(userId_));
    OnFirst(nullptr, doc);
    if (doc) ShowCurrentThumbnail(*doc);
}

// An empty list gets a default measurement dated today, so the page has a row to work on.
void CMeasurementDB::OnFirst(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (MoveFirst()) ShowRecord(doc);
    else CreateDefault(*doc, ProgramClock::Today());
}

// The offer comes before the query, so a default row discarded there is no longer taken for the
// last measurement.
void CMeasurementDB::OnAdd(PageElement*, PageDocument* doc) {
    if (!doc || !OfferSaveBeforeLeaving(*doc)) return;
    doc->FillDaySelect();
    // The last measurement is the one with the largest id, not the latest date. Its date leads to
    // the proposed one; with no row or an unreadable date, today is used.
    const auto last = Session().Query(
        "Select date from MeasurementDB where UserID = ? and ID = (Select max(ID) from MeasurementDB where UserID = ?)",
        {std::int64_t{userId_}, std::int64_t{userId_}});
    std::optional<Date> lastDate;
    if (!last.empty()) lastDate = Date::FromIso(AsText(last.front().At(0)));
    CreateDefault(*doc, lastDate ? tracking::NextMeasurementDate(*lastDate) : ProgramClock::Today());
}

void CMeasurementDB::Redisplay(PageDocument& doc) {
    // The record shown stays shown, found by its id (a synchronisation may
    // have added or removed others); when it is gone, the same position.
    const int shownId = CurrentId();
    const int shown = GetPosition();
    OpenList();
    int position = shown;
    // The row must still exist before its position is asked for. If a synchronisation added id 5
    // to ids 3 and 7, the shown id 7 moves from position 2 to 3 and is still found.
    if (shownId != 0 && Session()
                                .Count("Select count(*) from MeasurementDB where UserID = ? and ID = ?",
                                       {std::int64_t{userId_}, std::int64_t{shownId}})
                                .value_or(0) == 1)
        position = tracking::PositionOfId(*this, kCountSql, userId_, shownId);
    if (position >= 1 && position <= GetCount()) {
        tracking::GoTo(*this, position);
        ShowRecord(&doc);
    }
    ShowCurrentThumbnail(doc);
}

// Edits reach the rows only through Save, so reading the record again is enough to undo them. A
// unit chosen meanwhile stays, as it was written at once.
void CMeasurementDB::OnCancel(PageElement*, PageDocument* doc) {
    if (!doc) return;
    doc->SetHiddenValue(tracking::kChangedFlag, "0");
    DropPendingPhoto();
    Redisplay(*doc);
}

void CMeasurementDB::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    // The range is tested before the cast because an 8-bit value wraps: 257 would pass as user 1.
    if (userId_ < 1 || userId_ > 255 || !UserExists(static_cast<std::uint8_t>(userId_))) {
        CurrentUserID = SmallestUserId();
        tracking::OpenStartPage();
        return;
    }
    FillUserSelector(doc);
    doc->SetSelectValue(kUserList, std::to_string(userId_));
    DropPendingPhoto();
    Redisplay(*doc);
}

// --- select changes -----------------------------------------------------------------

void CMeasurementDB::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& name = element->Name();
    if (EqualsNoCase(name, "unit1")) {
        const auto current = Current();
        Measurement m = current.value_or(Measurement{});
        // The page is read into inches before the flag flips, so unsaved edits survive the switch:
        // 50.8 typed in centimetres becomes 20 in m and is shown again as 20 inches. Flipping
        // first would take 50.8 for inches.
        if (current) ReadPage(*doc, m);  // in the unit shown until now
        centimetres_ = !centimetres_;
        CreateUserKey(userId_);  // created on the user's first choice
        WriteUserUnit(userId_, 0, centimetres_ ? 1 : 0);
        // These girths are not part of Measurement, so their text is converted on the page itself.
        // Display then runs without the extension, which would replace them with the stored
        // values.
        for (const char* girth : kGirths) {
            if (const auto v = tracking::ParseDecimal(doc->GetTextValue(girth)))
                doc->SetTextValue(girth, tracking::TwoDecimals(centimetres_ ? *v * tracking::kCentimetresPerInch
                                                                           : *v * tracking::kInchesPerCentimetre));
        }
        if (current) Display(*doc, m, false);
        return;
    }
    if (EqualsNoCase(name, "unit2")) {
        // The page converts the weight field itself.
        kilograms_ = !kilograms_;
        CreateUserKey(userId_);
        WriteUserUnit(userId_, 1, kilograms_ ? 1 : 0);
        return;
    }
    // The first callback saves the page, the second gives up its edits along with a provisional
    // row. No choice back means there is nowhere to move.
    const auto choice = tracking::TakeSheetChoice(
        *doc, name, GetPosition(), userId_, [&] { return Save(*doc); },
        [&] {
            if (provisionalId_) DiscardProvisional();
            provisionalId_ = 0;
            DropPendingPhoto();
        });
    if (!choice) return;
    if (choice->numberChange) {
        if (GetCount() > 0) {
            // Discarding a provisional row shortens the list after the number was picked: with
            // five rows, choosing 5 after the fifth was discarded leads to 4.
            tracking::GoTo(*this, std::clamp(choice->chosen, 1, GetCount()));
            ShowRecord(doc);
        } else {
            CreateDefault(*doc, ProgramClock::Today());
        }
        provisionalId_ = 0;
        DropPendingPhoto();
        ShowCurrentThumbnail(*doc);
        return;
    }
    provisionalId_ = 0;
    DropPendingPhoto();
    if (choice->chosen < 1 || choice->chosen > 255 || !UserExists(static_cast<std::uint8_t>(choice->chosen))) {
        // The chosen user is gone, but userId_ still names the one shown until now. The handler
        // refreshes the user list and stays with that user, or opens the start page if that one is
        // gone too.
        OnBackupModeChanged(element, doc);
        return;
    }
    userId_ = choice->chosen;
    CurrentUserID = static_cast<std::uint8_t>(userId_);
    // Units are read before the first record is shown, because Display converts by these flags and
    // the new user may have chosen others.
    ReadUnits();
    ShowUnits(*doc);
    OpenList();
    OnFirst(nullptr, doc);
    ShowCurrentThumbnail(*doc);
}

// --- photos ---------------------------------------------------------------------------

void CMeasurementDB::OnBrowse(PageElement*, PageDocument* doc) {
    if (!doc) return;
    platform::FileDialogRequest request;
    request.title = "Open";
    request.defaultExtension = "bmp";
    request.filters = {
        {"All Picture Files",
         {"*.bmp", "*.jpeg", "*.jpg", "*.jpe", "*.jfif", "*.png", "*.tga", "*.tiff", "*.tif", "*.pcx", "*.heic",
          "*.heif", "*.webp"}},
        {"Bitmap Files (*.bmp)", {"*.bmp"}},
        {"JPEG (*.jpeg; *.jpg; *.jpe; *.jfif)", {"*.jpeg", "*.jpg", "*.jpe", "*.jfif"}},
        {"PNG (*.png)", {"*.png"}},
        {"TGA (*.tga)", {"*.tga"}},
        {"TIFF (*.tiff; *tif)", {"*.tiff", "*.tif"}},
        {"HEIF (*.heic; *.heif)", {"*.heic", "*.heif"}},
        {"WebP (*.webp)", {"*.webp"}},
    };
    const auto chosen = platform::ChooseFileToOpen(request);
    if (!chosen) return;
    const std::string problem = PictureNameProblem(fs::path(*chosen).filename().string());
    if (!problem.empty()) {
        ErrorBox(problem);
        return;
    }
    // Loaded into a local object first, so a file that cannot be decoded leaves an earlier choice
    // untouched.
    auto image = std::make_unique<CMeasureImage>();
    std::optional<platform::BusyCursor> busy(std::in_place);
    if (!image->Load(*chosen)) {
        busy.reset();
        ErrorBox("Could not load image");
        return;
    }
    pendingImage_ = std::move(image);
    // Stays false until the picture's file is written below; until then Save ignores the new
    // image.
    pendingPhoto_ = false;
    doc->SetHiddenValue(tracking::kChangedFlag, "1");
    const auto pendingFile = photos::PendingPictureFile();
    // A copy cut short by a kill (the working folder's own go at start).
    if (pendingFile) platform::RemoveLeftoverTemporaries(pendingFile->parent_path());
    // The file is what OnShow hands to the viewer, while the thumbnail is made from the picture in
    // memory.
    if (pendingFile && imagekit::write_file(*pendingFile, pendingImage_->Jpeg())) {
        photos::ShowThumbnailOf(*doc, pendingImage_->Picture());
        pendingPhoto_ = true;
    } else {
        busy.reset();
        ErrorBox("Could not load Image, Plese convert it in JPG file and try again.");
    }
}

void CMeasurementDB::OnShow(PageElement*, PageDocument*) {
    fs::path file;
    const fs::path images = photos::ImagesFolder();
    // A chosen photo takes precedence over the stored one, so the viewer shows what a save would
    // keep.
    if (pendingPhoto_) {
        if (const auto pending = photos::PendingPictureFile()) file = *pending;
    } else if (const int id = CurrentId()) {
        file = photos::PhotoFile(*this, id, 0).value_or(fs::path());
    }
    // Covers a missing photo as well as a file whose header is not that of a picture; both open
    // the substitute image.
    if (file.empty() || !photos::IsShowablePicture(file)) file = images / "not.jpg";
    photos::StartViewer(file);
}

void CMeasurementDB::OnDeleteImage(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const int id = CurrentId();
    if (id == 0) return;
    const auto attribute = photos::PhotoAttribute(*this, id, 0);
    // A photo the handheld already has, synchronised or updated, must be deleted there.
    if (attribute && !MayDelete(*attribute)) {
        const auto a = ReadAttribute(*attribute);
        if (a == SyncAttribute::Synchronised || a == SyncAttribute::Updated) {
            ErrorBox("You can not delete this photograph. Please delete it from palm.");
            return;
        }
    }
    // With neither a row nor a chosen picture there is nothing to ask about. If only a picture was
    // chosen, the steps below still run and end by dropping it.
    if (!attribute && !pendingPhoto_) return;
    if (platform::MessageBox("Do you really want to delete image?", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    // Limited to type 0, the desktop's slot, so photos in the measurement's other slots stay;
    // DiscardProvisional removes them all because the measurement itself goes.
    if (!InTransaction([&] {
            return Execute("DELETE * FROM MeasBitmapDB WHERE ID = " + std::to_string(id) + " AND TYPE = 0") &&
                   photos::DeletePhotoWithRows(*this, id);
        })) {
        platform::MessageBox("NOT able to delete image record.\nDatabase might be Open. \nPlease, Close database and try again.",
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    // Reached only after the rows are gone for good; until then a refusal by the database leaves
    // the photo file in place.
    photos::DeletePhotoFile(id);
    photos::ShowPlaceholder(*doc);
    DropPendingPhoto();
}

}  // namespace vexlo
