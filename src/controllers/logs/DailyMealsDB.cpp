#include "DailyMealsDB.h"

#include <algorithm>

#include "controllers/setup/SetupPage.h"
#include "data/ProcessState.h"
#include "data/RecordConventions.h"
#include "pagehost/HostRequests.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ScriptText.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace vexlo {

bool NoMealRecords = false;

using meallog::DayRecord;
using meallog::IntervalSet;
using meallog::kIntervals;
using meallog::kKinds;

namespace {
constexpr const char* kTable = "DailyMealsDB";
constexpr const char* kTitle = " Daily Meal - Vexlo";
constexpr const char* kChangedFlag = "save_move";
constexpr const char* kTimeOrderError = "Time sequence Error in meal intervals";
constexpr const char* kSaveTimeOrderError = "Record can't be Saved!!!\n\nTime sequence Error in meal intervals.";
constexpr const char* kSaveFailed = "Error While Save. Please try again.";
constexpr const char* kChangedElsewhere =
    "This day was changed on another computer since it was opened.\nYour changes were not saved; they are still on "
    "the page.";
constexpr const char* kSaveQuestion = "Do you want to Save Changes?";
constexpr const char* kInvalidDate = "Invalid Date";
constexpr const char* kListFull = "No more items can be added to this interval.";
constexpr const char* kNoMeal = "No Meal Selected";
constexpr const char* kNotANumber = "\nThis field must have numeric value.";
constexpr const char* kNoteTooLarge = "Note too large. [Max 4095 chars.]";
constexpr std::size_t kMealNameChars = 49;
constexpr int kYearsAround = 10;
constexpr int kDefaultWater = 10;  // cups, as the page starts

std::optional<int> Number(const std::string& text) { return setup::WholeNumber(text); }

std::string Two(float value) { return FormatC("%.2f", static_cast<double>(value)); }

bool HasChanges(PageDocument& doc) { return doc.GetHiddenValue(kChangedFlag) == "1"; }

int Ask(const std::string& text, unsigned flags) { return platform::MessageBox(text, flags); }

// A copy of a stored day made into day `day` of category `category`. A
// created actual starts with an empty note: the day's note lives on its plan.
DayRecord CopyAs(const DayRecord& source, int day, int category, const Date& date) {
    DayRecord copy = source;
    copy.day = day;
    copy.category = category;
    copy.date = date;
    if (category == 1) copy.note.clear();
    return copy;
}
}  // namespace

CDailyMealsDB::CDailyMealsDB() : CQuenbyDB(kTable, " where category = 0 and UserID = 0 order by day") {}

// --- reading the page --------------------------------------------------------

int CDailyMealsDB::ShownKind(PageDocument& doc) { return doc.GetSelectValue("type") == "1" ? 1 : 0; }

std::optional<int> CDailyMealsDB::ChosenInterval(PageDocument& doc) {
    const std::string value = doc.GetElementValue("radioSim");
    if (value.empty()) return 0;
    const auto i = Number(value);
    if (!i || *i < 0 || *i >= kIntervals) return std::nullopt;
    return i;
}

CDailyMealsDB::PageRecord CDailyMealsDB::PageToRecord(PageDocument& doc) {
    PageRecord out;
    DayRecord& r = out.day;
    r.user = Number(doc.GetSelectValue("AllUserCtrl")).value_or(user_);
    const auto day = Number(doc.GetSelectValue("day"));
    r.day = day && *day >= 1 && *day <= calendar::kProgrammeDays ? *day : (shown_ ? shown_->day : 1);
    r.category = doc.GetSelectValue("category") == "1" ? 1 : 0;

    // Only a date the page offers is a date: the year must be one of the list.
    const auto year = Number(doc.GetSelectValue("year"));
    const auto month = Number(doc.GetSelectValue("month"));
    const auto mday = Number(doc.GetSelectValue("cday"));
    if (year && month && mday &&
        std::find(yearsOffered_.begin(), yearsOffered_.end(), *year) != yearsOffered_.end() && *month >= 1 &&
        *month <= 12 && *mday >= 1 && *mday <= DaysInMonth(*year, *month)) {
        r.date = Date{*year, *month, *mday};
        out.dateShown = true;
    }

    const std::string water = doc.GetTextValue("portion_of_water");
    const auto cups = Number(water);
    r.water = cups && *cups >= 0 && *cups <= 99 && water.find_first_not_of("0123456789") == std::string::npos ? *cups : 10;

    const char* lists[] = {"proteinportions", "carbportions", "vegportions"};
    for (int i = 0; i < 3; ++i) r.portions.values[i] = std::clamp(Number(doc.GetSelectValue(lists[i])).value_or(0), 0, 9);
    r.portions.values[3] = r.portions.values[4] = 0;

    r.sets = editor_.sets;
    r.note = CutCharacters(doc.GetTextAreaValue("note"), meallog::kMaxNoteChars);
    return out;
}

// --- lists the page shows ------------------------------------------------------

void CDailyMealsDB::FillMealList(PageDocument& doc, int kind) {
    doc.ClearSelect("meallist");
    doc.AppendOption("meallist", "NOT SELECTED", "0",
                     {{"proteins", "0"}, {"calories", "0"}, {"carbs", "0"}, {"fats", "0"}});
    const auto items = Session().Query("Select * from MealsSetupDB where category = " + std::to_string(kind) +
                                       " order by meal ");
    for (const Record& item : items) {
        const auto id = item.Int("ID");
        if (!id) continue;
        doc.AppendOption("meallist", CutCharacters(item.Text("meal"), kMealNameChars), std::to_string(*id),
                         {{"proteins", AsText(item.Get("protein"))},
                          {"calories", AsText(item.Get("calories"))},
                          {"carbs", AsText(item.Get("total_carbs"))},
                          {"fats", AsText(item.Get("total_fat"))}});
    }
}

void CDailyMealsDB::FillYearList(PageDocument& doc, int shownYear) {
    // The shown year and the years around today; a save accepts only these.
    yearsOffered_.clear();
    for (const OptionItem& year : YearOptions(shownYear, kYearsAround, kYearsAround))
        if (const auto y = Number(year.value)) yearsOffered_.push_back(*y);
    doc.FillYearSelect("year", shownYear, kYearsAround, kYearsAround);
}

void CDailyMealsDB::ShowItems(PageDocument& doc, int kind, int interval) {
    const IntervalSet& set = editor_.sets[kind];
    const meallog::ItemList& list = set.lists[interval];
    doc.ClearSelect("selectedfood");
    if (!list || list->empty()) {
        doc.AppendOption("selectedfood", kNoMeal, "0");
    } else {
        const auto names = meallog::LookUpNames(Session(), *list);
        for (int id : *list) {
            const auto name = names.find(id);
            doc.AppendOption("selectedfood", name == names.end() ? "" : name->second, std::to_string(id));
        }
    }
    const Clock12 clock = To12Hour(set.times[interval]);
    doc.SetSelectValue("hours", std::to_string(clock.hour));
    doc.SetSelectValue("minutes", std::to_string(clock.minute));
    doc.SetSelectValue("amorpm", clock.pm ? "PM" : "AM");
}

void CDailyMealsDB::ShowDefaultInterval(PageDocument& doc, int interval) {
    doc.ClearSelect("selectedfood");
    doc.AppendOption("selectedfood", kNoMeal, "0");
    const Clock12 clock = To12Hour(meallog::DefaultIntervalTime(interval));
    doc.SetSelectValue("hours", std::to_string(clock.hour));
    doc.SetSelectValue("minutes", std::to_string(clock.minute));
    doc.SetSelectValue("amorpm", clock.pm ? "PM" : "AM");
}

void CDailyMealsDB::ShowTotals(PageDocument& doc, int kind, std::optional<bool> percentages) {
    const IntervalSet& set = editor_.sets[kind];
    meallog::Nutrients sum;
    if (set.key != 0) {
        sum = meallog::SumNutrients(set, meallog::LookUpNutrients(Session(), meallog::ItemIds(set)));
        // The page is read only when the caller does not know the unit
        // (value_or would read it every time).
        const bool inPercent = percentages ? *percentages : doc.GetSelectValue("unit") == "1";
        if (inPercent) sum = meallog::AsPercentages(sum);
    }
    doc.SetElementText("total_protein", Two(sum.protein));
    doc.SetElementText("total_carbs", Two(sum.carbs));
    doc.SetElementText("total_fats", Two(sum.fats));
    doc.SetElementText("total_calories", Two(sum.calories));
}

void CDailyMealsDB::ShowOffendingInterval(PageDocument& doc, int interval) {
    doc.SetElementValue("radioSim", std::to_string(interval));
    doc.FireElementEvent("radioSim", "CLICK");
}

// --- days ------------------------------------------------------------------------

int CDailyMealsDB::TodaysDay(int user) {
    const auto rows = Session().Query("select day, date from DailyMealsDB where category = 0 and UserID = " +
                                      std::to_string(user) + " and date <= date() order by date desc");
    if (rows.empty()) return 1;
    const auto day = AsInt(rows.front().At(0));
    const auto date = Date::FromIso(AsText(rows.front().At(1)));
    if (!day || !date || !date->IsValid()) return 1;
    const long k = DaysBetween(*date, ProgramClock::Today());
    return k >= 0 && *day + k <= 83 ? static_cast<int>(*day + k) : 1;
}

Date CDailyMealsDB::DateOfNewDay(int user, int day) {
    const Date today = ProgramClock::Today();
    if (day <= 1) return today;
    const std::string u = std::to_string(user);
    const auto rows = Session().Query("select day, date from DailyMealsDB where UserID = " + u +
                                      " and day = (select max(day) from DailyMealsDB where UserID = " + u +
                                      " and day < " + std::to_string(day) + ")");
    if (!rows.empty()) {
        const auto before = AsInt(rows.front().At(0));
        const auto date = Date::FromIso(AsText(rows.front().At(1)));
        if (before && date && date->IsValid()) return AddDays(*date, day - *before);
    }
    return AddDays(today, day - 1);
}

std::optional<DayRecord> CDailyMealsDB::StoredDay(int day, int category, int user) {
    return meallog::ReadDayWhere(Session(), meallog::DayKeySuffix(day, category, user));
}

std::optional<DayRecord> CDailyMealsDB::LatestDayAtOrBefore(int day, int category, int user) {
    const std::string condition = " UserID = " + std::to_string(user) + " and category = " + std::to_string(category);
    return meallog::ReadDayWhere(Session(), " where" + condition + " and day = (select max(day) from DailyMealsDB where" +
                                                condition + " and day <= " + std::to_string(day) + ")");
}

void CDailyMealsDB::OpenCursorOn(int day, int category, int user) {
    Open(kTable, meallog::DayKeySuffix(day, category, user));
}

void CDailyMealsDB::LoadEditor(const DayRecord& day) {
    editor_.sets = day.sets;
    editor_.filled = {true, true};
}

void CDailyMealsDB::ShowDay(PageDocument& doc, const DayRecord& day, std::optional<ShownParts> parts) {
    doc.SetSelectValue("AllUserCtrl", std::to_string(day.user));
    doc.SetSelectValue("day", std::to_string(day.day));
    doc.SetSelectValue("month", std::to_string(day.date.month));
    FillYearList(doc, day.date.year);
    doc.ClearSelect("cday");
    doc.FillSelect("cday", DayOfMonthOptions(day.date.year, day.date.month));
    doc.SetSelectValue("cday", std::to_string(day.date.day));
    doc.SetSelectValue("category", std::to_string(day.category));
    doc.SetTextValue("portion_of_water", std::to_string(day.water));
    doc.SetSelectValue("proteinportions", std::to_string(day.portions.values[0]));
    doc.SetSelectValue("carbportions", std::to_string(day.portions.values[1]));
    doc.SetSelectValue("vegportions", std::to_string(day.portions.values[2]));

    // The day's note lives on its plan.
    std::string note = day.note;
    if (day.category == 1) {
        const auto plan = Session().QueryValue("select Note from DailyMealsDB" + meallog::DayKeySuffix(day.day, 0, day.user));
        note = plan ? AsText(*plan) : std::string();
    }
    doc.SetTextAreaValue("note", note);

    LoadEditor(day);
    const int kind = parts ? parts->kind : ShownKind(doc);
    ShowItems(doc, kind, parts ? parts->interval : ChosenInterval(doc).value_or(0));
    ShowTotals(doc, kind, parts ? std::optional(parts->percentages) : std::nullopt);
}

void CDailyMealsDB::ShowRecord(PageDocument* doc) {
    if (doc) ShowStoredDay(*doc, std::nullopt);
}

void CDailyMealsDB::ShowStoredDay(PageDocument& doc, std::optional<ShownParts> parts) {
    const auto row = FetchRow(GetPosition());
    if (!row) return;
    shownRow_ = SeenAt(GetPosition());
    const DayRecord day = meallog::ReadDay(Session(), *row, shownSides_);
    ShowDay(doc, day, parts);
    shown_ = Shown{day.day, day.category, day.user};
}

void CDailyMealsDB::OnFirst(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const auto page = PageToRecord(*doc);
    OpenDay(*doc, page.day.day, page.day.category, page.day.user);
}

void CDailyMealsDB::OpenDay(PageDocument& doc, int day, int category, int user, std::optional<ShownParts> parts) {
    if (GetCount() > 0) {
        MoveFirst();
        ShowStoredDay(doc, parts);
        return;
    }

    // The day is not stored yet: it is made now, carried forward from the
    // user's latest plan at or before it.
    BeginNewRecord();
    NoMealRecords = Session().Count("select count(*) from DailyMealsDB where userid = " + std::to_string(user)).value_or(0) == 0;
    const auto source = LatestDayAtOrBefore(day, 0, user);
    DayRecord made;
    if (source) {
        made = *source;
    } else {
        // No earlier plan of this user: a fresh day (the page may still show
        // another user's or another day's contents).
        made.water = kDefaultWater;
    }
    const bool sameDay = source && source->day == day;  // the plan of the actual opened
    made.day = day;
    made.category = category;
    made.user = user;
    if (!sameDay) made.date = DateOfNewDay(user, day);

    std::vector<DayRecord> writes;
    if (category == 1 && !StoredDay(day, 0, user)) writes.push_back(CopyAs(made, day, 0, made.date));
    writes.push_back(CopyAs(made, day, category, made.date));
    shown_ = Shown{day, category, user};
    // Rows read for an earlier day of the same key are not this one's.
    shownRow_.reset();
    shownSides_.clear();
    if (!WriteDays(writes)) {
        // Nothing was stored: the page shows the day as it would have been.
        ShowDay(doc, writes.back(), parts);
        return;
    }
    ShowStoredDay(doc, parts);
}

// --- writing -------------------------------------------------------------------------

bool CDailyMealsDB::WriteDayRow(DayRecord& day) {
    for (int kind = 0; kind < kKinds; ++kind)
        if (day.sets[kind].key != 0) day.sets[kind].key = MealExtId(day.user, day.day, day.category, kind);
    day.portions.key = MealPortionId(day.user, day.day, day.category);

    OpenCursorOn(day.day, day.category, day.user);
    // The day shown is written only while it is as it was shown; a day made
    // now (no stored row) has nothing shown to compare with.
    const bool isShown = shown_ && shown_->day == day.day && shown_->category == day.category &&
                         shown_->user == day.user && !IsNewRecord() && GetCount() > 0;
    if (isShown && shownRow_) SeenAgain(*shownRow_);
    Record row = BlankRecord();
    row.Set("day", std::int64_t{day.day});
    row.Set("date", day.date.ToIso());
    row.Set("Water", std::int64_t{std::clamp(day.water, 0, 255)});
    for (int kind = 0; kind < kKinds; ++kind) {
        for (int n = 1; n <= kIntervals; ++n) {
            row.Set(meallog::RefColumn(kind, n), std::int64_t{meallog::ReferenceOf(day.sets[kind])});
            row.Set(meallog::TimeColumn(kind, n), meallog::FormatTime(day.sets[kind].times[n - 1]));
        }
    }
    row.Set("category", std::int64_t{day.category});
    row.Set("Note", day.note);
    row.Set("UserID", std::int64_t{day.user});

    bool written = false;
    if (!IsNewRecord() && GetCount() > 0) {
        // HandheldUID and the twelve flags stay as stored.
        written = UpdateRecord(*this, GetPosition(), row);
        if (written && isShown) shownRow_ = SeenAt(GetPosition());
    } else {
        for (int kind = 0; kind < kKinds; ++kind)
            for (int n = 1; n <= kIntervals; ++n) row.Set(meallog::FlagColumn(kind, n), std::int64_t{0});
        written = InsertRecord(*this, row);
        if (written) CommitNewRecord();
    }
    if (!written) return false;
    // The day's item lists and portions too, only while they are as shown.
    const auto shown = [&](int id) -> const std::optional<RowVersion>* {
        if (!isShown) return nullptr;
        const auto found = shownSides_.find(id);
        return found == shownSides_.end() ? nullptr : &found->second;
    };
    for (int kind = 0; kind < kKinds; ++kind)
        if (day.sets[kind].key != 0 && !meallog::WriteItemLists(Session(), day.sets[kind].key, day.sets[kind],
                                                                shown(day.sets[kind].key), &sidesChanged_))
            return false;
    if (!meallog::WritePortions(Session(), day.portions.key, day.portions, shown(day.portions.key), &sidesChanged_))
        return false;
    if (isShown) shownSides_ = meallog::ReadSideRows(Session(), day);
    return true;
}

bool CDailyMealsDB::WriteDays(std::vector<DayRecord>& days) {
    if (days.empty()) return true;
    const auto shownRow = shownRow_;
    const auto shownSides = shownSides_;
    sidesChanged_ = false;
    const bool ok = Session().InTransaction([&] {
        for (DayRecord& day : days)
            if (!WriteDayRow(day)) return false;
        return true;
    });
    if (!ok) {
        // The day shown is still as it was read before the rolled-back write.
        shownRow_ = shownRow;
        shownSides_ = shownSides;
        // The cursor may hold a row that was rolled back: open it again.
        const DayRecord& last = days.back();
        OpenCursorOn(last.day, last.category, last.user);
        platform::MessageBox(RowChangedSinceShown() || sidesChanged_ ? kChangedElsewhere : kSaveFailed,
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    RescheduleMealAlarmsAfterWrite();
    return true;
}

// --- page load -------------------------------------------------------------------------

void CDailyMealsDB::OnPageLoad(PageDocument*, PageDocument* doc) {
    if (!doc) return;
    // Both readiness changes of the page ("interactive", then "complete")
    // arrive here; the page is loaded at the first, and the second finds it
    // loaded. The load reads nothing from the page: a read waits until the
    // page has finished loading. A new page starts on regular meals, as its
    // markup does.
    if (!firstReadiness_.Take(*doc)) return;
    kind_ = 0;
    LoadPage(*doc);
}

void CDailyMealsDB::FillUserSelector(PageDocument* doc) {
    FillKnownUserSelector(doc, false);
}

void CDailyMealsDB::LoadPage(PageDocument& doc) {
    platform::SetMainWindowTitle(kTitle);
    // The user list settles the current user first (a fresh installation
    // has none chosen yet).
    FillUserSelector(&doc);
    user_ = CurrentUserID;
    // A page just loaded shows the first interval in units, in the kind
    // this controller holds for it.
    const ShownParts parts{kind_, 0, false};
    doc.SetSelectValue("type", std::to_string(kind_));
    FillMealList(doc, parts.kind);
    editor_ = Editor{};
    const int day = TodaysDay(user_);
    const int category = JumpCategory == 1 ? 1 : 0;
    doc.SetSelectValue("day", std::to_string(day));
    doc.SetSelectValue("category", std::to_string(category));
    doc.SetSelectValue("AllUserCtrl", std::to_string(user_));
    OpenCursorOn(day, category, user_);
    OpenDay(doc, day, category, user_, parts);
}

// --- intervals and items -------------------------------------------------------------

void CDailyMealsDB::OnRadioSim(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const std::string value = doc->GetElementValue("radioSim");
    if (value.empty()) return;
    const auto interval = ChosenInterval(*doc);
    if (!interval) return;
    const int kind = ShownKind(*doc);
    if (editor_.filled[kind]) ShowItems(*doc, kind, *interval);
    else ShowDefaultInterval(*doc, *interval);
}

void CDailyMealsDB::OnAddToInterval(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const auto id = Number(doc->GetSelectValue("meallist"));
    const auto interval = ChosenInterval(*doc);
    const int kind = ShownKind(*doc);
    if (!id || *id == 0 || !interval) return;
    IntervalSet& set = editor_.sets[kind];
    std::vector<int> items = set.lists[*interval].value_or(std::vector<int>{});
    items.push_back(*id);
    if (meallog::FormatItemList(items).size() > meallog::kMaxItemListChars) {
        platform::MessageBox(kListFull, platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    const auto day = Number(doc->GetSelectValue("day"));
    const int category = doc->GetSelectValue("category") == "1" ? 1 : 0;
    set.key = MealExtId(user_, day.value_or(1), category, kind);
    set.lists[*interval] = std::move(items);
    editor_.filled[kind] = true;
    ShowItems(*doc, kind, *interval);
    ShowTotals(*doc, kind);
}

void CDailyMealsDB::OnRemoveFromInterval(PageElement*, PageDocument* doc) {
    if (!doc) return;
    const auto id = Number(doc->GetSelectValue("selectedfood"));
    const auto interval = ChosenInterval(*doc);
    const int kind = ShownKind(*doc);
    doc->RemoveSelectedOption("selectedfood");
    if (!interval) return;
    meallog::ItemList& list = editor_.sets[kind].lists[*interval];
    if (id && list) meallog::RemoveFirstItem(*list, *id);
    ShowItems(*doc, kind, *interval);
    ShowTotals(*doc, kind);
}

// --- select changes --------------------------------------------------------------------

void CDailyMealsDB::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc) return;
    const std::string& name = element->Name();

    if (EqualsNoCase(name, "unit")) {
        ShowTotals(*doc, ShownKind(*doc));
        return;
    }

    if (EqualsNoCase(name, "hours") || EqualsNoCase(name, "minutes") || EqualsNoCase(name, "amorpm")) {
        const auto interval = ChosenInterval(*doc);
        if (!interval) return;
        const int hour = std::clamp(Number(doc->GetSelectValue("hours")).value_or(12), 1, 12);
        const int minute = std::clamp(Number(doc->GetSelectValue("minutes")).value_or(0), 0, 59);
        const bool pm = !EqualsNoCase(doc->GetSelectValue("amorpm"), "AM");
        editor_.sets[ShownKind(*doc)].times[*interval] = To24Hour(hour, minute, pm);
        return;
    }

    if (EqualsNoCase(name, "type")) {
        const int kind = ShownKind(*doc);
        const int left = 1 - kind;
        if (const int broken = meallog::TimeOrderBreak(editor_.sets[left])) {
            platform::MessageBox(kTimeOrderError, platform::MB_OK | platform::MB_ICONERROR);
            doc->SetSelectValue("type", std::to_string(left));
            kind_ = left;
            doc->SetHiddenValue("error_found", "0");
            ShowOffendingInterval(*doc, broken);
            return;
        }
        kind_ = kind;
        editor_.filled[left] = true;
        FillMealList(*doc, kind);
        if (shown_) {
            doc->SetSelectValue("AllUserCtrl", std::to_string(shown_->user));
            doc->SetSelectValue("day", std::to_string(shown_->day));
        }
        const int interval = ChosenInterval(*doc).value_or(0);
        if (editor_.filled[kind]) {
            ShowItems(*doc, kind, interval);
            ShowTotals(*doc, kind);
        } else {
            ShowDefaultInterval(*doc, interval);
        }
        return;
    }

    const bool dayChanged = EqualsNoCase(name, "day");
    const bool categoryChanged = EqualsNoCase(name, "category");
    const bool userChanged = EqualsNoCase(name, "AllUserCtrl");
    if (!dayChanged && !categoryChanged && !userChanged) return;

    const Shown before = shown_.value_or(Shown{1, 0, user_});
    const auto putBack = [&] {
        if (dayChanged) doc->SetSelectValue("day", std::to_string(before.day));
        else if (categoryChanged) doc->SetSelectValue("category", std::to_string(before.category));
        else doc->SetSelectValue("AllUserCtrl", std::to_string(before.user));
    };

    const int kind = ShownKind(*doc);
    if (const int broken = meallog::TimeOrderBreak(editor_.sets[kind])) {
        platform::MessageBox(kTimeOrderError, platform::MB_OK | platform::MB_ICONERROR);
        putBack();
        doc->SetHiddenValue("error_found", "0");
        ShowOffendingInterval(*doc, broken);
        return;
    }
    if (HasChanges(*doc)) {
        switch (Ask(kSaveQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
            case platform::IDYES: {
                // The edits belong to the day shown before the change.
                const std::string chosen = doc->GetSelectValue(name);
                putBack();
                if (!SaveDay(*doc)) return;
                doc->SetSelectValue(name, chosen);
                break;
            }
            case platform::IDNO: doc->SetHiddenValue(kChangedFlag, "0"); break;
            default: putBack(); return;
        }
    }
    if (meallog::TimeOrderBreak(editor_.sets[kind]) != 0) return;

    if (userChanged) {
        doc->SetSelectValue("category", "0");
        doc->SetSelectValue("day", "1");
    }
    const auto page = PageToRecord(*doc);
    const int user = page.day.user;
    OpenCursorOn(page.day.day, page.day.category, user);
    if (userChanged) {
        user_ = user;
        CurrentUserID = static_cast<std::uint8_t>(user);
    }
    OpenDay(*doc, page.day.day, page.day.category, user);
}

// --- saving ------------------------------------------------------------------------------

void CDailyMealsDB::OnSave(PageElement*, PageDocument* doc) {
    // The page's own check before saving (it always passes on this page).
    if (doc && doc->GetHiddenValue("error_found") == "0") SaveDay(*doc);
}

bool CDailyMealsDB::SaveDay(PageDocument& doc) {
    const int kind = ShownKind(doc);
    if (const int broken = meallog::TimeOrderBreak(editor_.sets[kind])) {
        platform::MessageBox(kSaveTimeOrderError, platform::MB_OK | platform::MB_ICONERROR);
        ShowOffendingInterval(doc, broken);
        return false;
    }
    if (!FieldsCanBeStored(doc)) return false;
    const bool changed = HasChanges(doc);
    PageRecord page = PageToRecord(doc);
    DayRecord record;

    std::optional<Record> stored;
    if (!IsNewRecord()) stored = PeekRow(GetPosition());
    if (stored) {
        // The usual case: the page edits the stored day; the navigation
        // lists do not edit, they move.
        if (!page.dateShown) {
            platform::MessageBox(kInvalidDate, platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
        const DayRecord was = meallog::ReadDay(Session(), *stored);
        record = page.day;
        record.day = was.day;
        record.user = was.user;
        record.category = was.category;
        for (int k = 0; k < kKinds; ++k)
            if (!editor_.filled[k]) record.sets[k] = was.sets[k];
    } else {
        const int day = page.day.day;
        const int category = page.day.category;
        const int user = page.day.user;
        if (changed) {
            // Edits typed on a day that is not stored are saved as typed.
            if (!page.dateShown) {
                platform::MessageBox(kInvalidDate, platform::MB_OK | platform::MB_ICONERROR);
                return false;
            }
            record = page.day;
        } else if (category == 1) {
            // An unchanged actual that is not stored is made by copying a
            // plan; the page shows what was copied, or the plan of the day
            // when there is nothing to copy (never a blank day).
            CopyToActual(doc, day, user, page.dateShown ? page.day.date : DateOfNewDay(user, day));
            return true;
        } else {
            if (NoMealRecords) {
                record = page.day;
                record.sets[1 - kind] = IntervalSet::Fresh();
            } else if (const auto latest = LatestDayAtOrBefore(day, category, user)) {
                record = *latest;
            } else {
                record = DayRecord{};
                record.water = 0;
            }
            record.day = day;
            record.category = category;
            record.user = user;
            record.date = DateOfNewDay(user, day);
            ShowDay(doc, record);
        }
        LoadEditor(record);
    }

    return WritePath(doc, std::move(record));
}

bool CDailyMealsDB::FieldsCanBeStored(PageDocument& doc) {
    // What the page shows is what is stored: a water count or a note the day
    // cannot hold is refused, never replaced or cut.
    const std::string water = doc.GetTextValue("portion_of_water");
    if (water.empty()) {
        doc.SetTextValue("portion_of_water", std::to_string(kDefaultWater));
    } else if (water.size() > 2 || water.find_first_not_of("0123456789") != std::string::npos) {
        platform::MessageBox(kNotANumber, platform::MB_OK | platform::MB_ICONERROR);
        doc.SetTextValue("portion_of_water", std::to_string(kDefaultWater));
        return false;
    }
    if (CharacterCount(doc.GetTextAreaValue("note")) > meallog::kMaxNoteChars) {
        platform::MessageBox(kNoteTooLarge, platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CDailyMealsDB::WritePath(PageDocument& doc, DayRecord record) {
    std::vector<DayRecord> writes;
    if (record.category == 1) {
        // The day's note belongs to its plan; a missing plan is made from
        // this actual.
        DayRecord plan = StoredDay(record.day, 0, record.user).value_or(CopyAs(record, record.day, 0, record.date));
        plan.note = record.note;
        record.note.clear();
        writes.push_back(std::move(plan));
    }
    writes.push_back(std::move(record));
    if (!WriteDays(writes)) return false;
    doc.SetHiddenValue(kChangedFlag, "0");
    LoadEditor(writes.back());
    const DayRecord& saved = writes.back();
    shown_ = Shown{saved.day, saved.category, saved.user};
    NoMealRecords = false;
    UpdateNavButtons(&doc);
    return true;
}

void CDailyMealsDB::CopyToActual(PageDocument& doc, int day, int user, const Date& pageDate) {
    const auto plan = [&](int d) { return StoredDay(d, 0, user); };
    int g = 1;
    if (day != 1) {
        const auto greatest = Session().QueryValue("select max(day) from DailyMealsDB where UserID = " +
                                                   std::to_string(user) + " and category = 1 and day < " +
                                                   std::to_string(day));
        g = greatest ? static_cast<int>(AsInt(*greatest).value_or(-1)) : -1;
    }
    const auto question = [](int d, const char* what) {
        return "No Eariler Day " + std::to_string(d) + " " + what + " Exists." + "\n\nDo you want to perform it ?";
    };
    const auto showPlanOf = [&](int d) {
        OpenCursorOn(d, 0, user);
        if (GetCount() > 0) {
            MoveFirst();
            ShowRecord(&doc);
        }
    };

    // No plan to copy from: nothing is written, and the page shows the plan
    // of the day, as a No to the question does (the day as it would be made
    // stays shown when it has none either).
    const auto nothingToCopy = [&] {
        if (plan(day)) showPlanOf(day);
    };

    std::vector<DayRecord> writes;
    if (g == -1) {
        const auto first = plan(1);
        if (!first) return nothingToCopy();
        if (Ask(question(1, "Actual"), platform::MB_YESNO | platform::MB_ICONINFORMATION) == platform::IDYES) {
            writes.push_back(CopyAs(*first, 1, 1, first->date));
        } else if (plan(day)) {
            showPlanOf(day);
            return;
        } else {
            writes.push_back(CopyAs(*first, day, 0, pageDate));
        }
    } else if (day - g <= 1) {
        auto planOfDay = plan(day);
        if (!planOfDay) {
            const auto previous = plan(g);
            if (!previous) return nothingToCopy();
            planOfDay = CopyAs(*previous, day, 0, pageDate);
            writes.push_back(*planOfDay);
        }
        writes.push_back(CopyAs(*planOfDay, day, 1, pageDate));
    } else {
        const int e = g + 1;
        const auto planOfE = plan(e);
        std::optional<DayRecord> source = planOfE ? planOfE : plan(g);
        if (!source) return nothingToCopy();
        const DayRecord candidate =
            planOfE ? CopyAs(*planOfE, e, 1, planOfE->date) : CopyAs(*source, e, 0, DateOfNewDay(user, e));
        if (Ask(question(e, planOfE ? "Actual" : "Plan"), platform::MB_YESNO | platform::MB_ICONINFORMATION) ==
            platform::IDYES) {
            writes.push_back(candidate);
        } else if (plan(day)) {
            showPlanOf(day);
            return;
        } else {
            writes.push_back(CopyAs(*source, day, 0, pageDate));
        }
    }
    if (!WriteDays(writes)) return;
    doc.SetHiddenValue(kChangedFlag, "0");
    NoMealRecords = false;
    ShowRecord(&doc);
}

// --- undo, leaving, reloading ----------------------------------------------------------

void CDailyMealsDB::Undo(PageDocument& doc) {
    const auto page = PageToRecord(doc);
    OpenCursorOn(page.day.day, page.day.category, page.day.user);
    if (GetCount() > 0) {
        MoveFirst();
        ShowRecord(&doc);
    }
}

void CDailyMealsDB::OnCancel(PageElement*, PageDocument* doc) {
    if (doc) Undo(*doc);
}

void CDailyMealsDB::OnBeforeUnload(PageElement*, PageDocument* doc, int allowCancel) {
    if (!doc || leaving_ || !HasChanges(*doc)) return;
    leaving_ = true;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    const int answer = Ask(kSaveQuestion, buttons | platform::MB_ICONQUESTION);
    bool keep = answer == platform::IDCANCEL;
    if (answer == platform::IDYES && !SaveDay(*doc)) keep = true;
    if (!keep) doc->SetHiddenValue(kChangedFlag, "0");
    leaving_ = false;
}

void CDailyMealsDB::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (UserExists(static_cast<std::uint8_t>(user_))) {
        FillMealList(*doc, ShownKind(*doc));
        FillUserSelector(doc);
        doc->SetSelectValue("AllUserCtrl", std::to_string(user_));
        doc->SetHiddenValue(kChangedFlag, "0");
        Undo(*doc);
        return;
    }
    user_ = SmallestUserId();
    CurrentUserID = static_cast<std::uint8_t>(user_);
    doc->SetHiddenValue(kChangedFlag, "0");
    OpenProgramPage("START.HTM");
}

}  // namespace vexlo
