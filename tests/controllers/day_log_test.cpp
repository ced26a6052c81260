/*
 * Checks the day logs on two levels: first the functions that read and write stored lists, times
 * and default sets, then the upper body log's controller on a page held in memory. A controller
 * test fills a page with elements, sets the current user, loads the page, changes elements and
 * calls the handler an event would reach. The results are read from the page, from the recorded
 * questions and through a second database session, which also plays the part of a synchronisation
 * changing rows behind the log's back. The current user and the requested jump are process-wide,
 * so they must be set before the page loads.
 */
#include <gtest/gtest.h>

#include "controllers/logs/AerobicsLog.h"
#include "controllers/logs/DailyLowerBodyDB.h"
#include "controllers/logs/DailyUpperBodyDB.h"
#include "controllers/logs/DayLists.h"
#include "data/ProcessState.h"
#include "data/TestWorkspace.h"
#include "platform/MessageBox.h"
#include "support/FakePage.h"

namespace vexlo {
namespace {

using testing::FakePage;

// The elements of a weight log page.
void AddWeightLogElements(FakePage& page) {
    // The three flags start at "0". In save_move, "1" marks unsaved edits and a successful save
    // puts it back to "0".
    for (const char* hidden : {"save_move", "error_found", "log_loaded"}) page.Add(hidden, "hidden", "0");
    for (const char* select : {"category", "AllUserCtrl", "day", "status", "month", "cday", "year", "bodypart",
                               "set1to5", "set6", "start_hours", "start_minutes", "start_amorpm", "end_hours",
                               "end_minutes", "end_amorpm"})
        page.Add(select, "select");
    for (int s = 1; s <= 6; ++s) {
        page.Add("weight" + std::to_string(s), "select");
        for (const char* field : {"reps", "rest", "intensity"}) page.Add(field + std::to_string(s), "text");
    }
    page.Add("note", "textarea");
    page.Add("total_min", "div");
    for (const char* button : {"fire_onload", "fill_lists"}) page.Add(button, "button");
    // Both ends are included, and text and value are the same unpadded number.
    const auto numbers = [](int first, int last) {
        std::vector<OptionItem> options;
        for (int n = first; n <= last; ++n) options.push_back({std::to_string(n), std::to_string(n)});
        return options;
    };
    // Lists such as day, year and status get no options here, so whatever a test finds in them was
    // put there by the log.
    page.Find("category")->options = {{"Plan", "Plan"}, {"Actual", "Actual"}};
    page.Find("month")->options = numbers(1, 12);
    page.Find("bodypart")->options = numbers(0, 4);
    for (const char* prefix : {"start", "end"}) {
        page.Find(std::string(prefix) + "_hours")->options = numbers(1, 12);
        page.Find(std::string(prefix) + "_minutes")->options = numbers(0, 59);
        page.Find(std::string(prefix) + "_amorpm")->options = {{"AM", "AM"}, {"PM", "PM"}};
    }
}

// Chooses an option of a select as a person would (without its event).
void Choose(FakePage& page, const std::string& name, const std::string& value) {
    FakePage::Element* select = page.Find(name);
    // Clearing first means that a value the list lacks leaves nothing chosen. The year test relies
    // on this to make an invalid date.
    select->selected = -1;
    for (size_t i = 0; i < select->options.size(); ++i)
        if (select->options[i].value == value) select->selected = static_cast<int>(i);
}

using logs::ListField;
using logs::ReadList;

// Lists come from the handheld side as well: every length, every item.
TEST(DayLists, ListsOfAnyShapeReadAsTheFieldExpects) {
    // Six items between 0 and 255, with 0 for an item that is missing or not a number.
    const ListField reps{6, 0, 0, 255};
    const struct {
        const char* stored;
        std::vector<int> read;
    } cases[] = {
        {"12,10,8,6,12,12", {12, 10, 8, 6, 12, 12}},
        {"12,10", {12, 10, 0, 0, 0, 0}},                        // short: defaults
        {"", {0, 0, 0, 0, 0, 0}},
        {"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6}},             // long: extra items ignored
        {"1,,,2, 3 ,", {1, 2, 3, 0, 0, 0}},                     // separators in a row count as one
        {"300,-4,x,99999999999999999999,7", {255, 0, 0, 255, 7, 0}},  // clamped; not a number: default
    };
    // In the last case 300 becomes 255, -4 becomes 0 and x takes the default 0. The twenty nines
    // do not fit in 64 bits, yet they count as too large and give 255, not the default; the absent
    // sixth item gives 0.
    for (const auto& c : cases) EXPECT_EQ(ReadList(c.stored, reps), c.read) << c.stored;
    EXPECT_EQ(logs::JoinList({1, 22, 3}), "1,22,3");
    // The terminated form puts a comma after each item, the last one too, so an empty list stays
    // empty and gets no lone comma.
    EXPECT_EQ(logs::JoinListTerminated({5, 6}), "5,6,");
    EXPECT_EQ(logs::JoinListTerminated({}), "");
}

// The stored minutes decide how many intensities are read, so they are brought into 0 to 60 before
// they serve as a count: 250 gives 60 and -3 gives 0.
TEST(DayLists, AerobicsMinutesAreBoundedBeforeTheyBoundAnything) {
    Record row({{"total_min", ColumnKind::Integer}, {"intensity", ColumnKind::Text}});
    row.SetAt(0, std::int64_t{250});
    EXPECT_EQ(logs::ReadTotalMinutes(row), 60);
    row.SetAt(0, std::int64_t{-3});
    EXPECT_EQ(logs::ReadTotalMinutes(row), 0);
    // Missing minutes are marked (the page keeps its values there) and are
    // stored with the built-in pattern; extra items are ignored.
    const auto shortList = logs::ReadIntensities("7,7,8,", 5);
    EXPECT_EQ(shortList, (std::vector<int>{7, 7, 8, logs::kMissingIntensity, logs::kMissingIntensity}));
    // The fill depends on the position: the fourth and fifth minutes become 7 and 8, while the
    // values that were read stay as they are.
    EXPECT_EQ(logs::StoredIntensities(shortList), (std::vector<int>{7, 7, 8, 7, 8}));
    EXPECT_EQ(logs::ReadIntensities("1,2,3,4,5,6,", 2), (std::vector<int>{1, 2}));
    // The reader limits the count itself as well: asked for 200 items from a text of nothing but
    // separators, it returns 60.
    EXPECT_EQ(logs::ReadIntensities(std::string(100000, ','), 200).size(), 60u);
    EXPECT_EQ(logs::StoredIntensities(logs::ReadIntensities("", 25))[24], 5);
}

// Times are mended and dates are not. A time loses its seconds and any date before it, and 25:70
// is pulled back to 23:59, but 30 February gives no date instead of a neighbouring day. Text that
// is no time gives nothing.
TEST(DayLists, StoredTimesAndDates) {
    EXPECT_EQ(logs::ReadTime("06:46:00"), (TimeOfDay{6, 46, 0}));
    EXPECT_EQ(logs::ReadTime("1899-12-30 22:05:17"), (TimeOfDay{22, 5, 0}));
    EXPECT_EQ(logs::ReadTime("25:70"), (TimeOfDay{23, 59, 0}));
    EXPECT_FALSE(logs::ReadTime("noon"));
    EXPECT_EQ(logs::StoredTime({7, 5, 30}), "07:05:00");
    EXPECT_EQ(logs::ReadDate("2026-02-28 00:00:00"), (Date{2026, 2, 28}));
    EXPECT_FALSE(logs::ReadDate("2026-02-30"));
}

// The hours offered are the start's and the next one, on a 12-hour dial: 23:40 offers 11 and 12.
// An end in the start's hour may take minutes 40 to 59, twenty of them. An end in the next hour
// stops at the start's minute, so 6:00 to 7:00 leaves just 00.
TEST(DayLists, EndTimesLieWithinTheHourAfterTheStart) {
    const auto sameHour = logs::EndOptionsFor({23, 40, 0}, {23, 50, 0});
    EXPECT_EQ(sameHour.hours, (std::vector<OptionItem>{{"11", "11"}, {"12", "12"}}));
    EXPECT_EQ(sameHour.minutes.front(), (OptionItem{"40", "40"}));
    EXPECT_EQ(sameHour.minutes.size(), 20u);
    const auto nextHour = logs::EndOptionsFor({6, 0, 0}, {7, 0, 0});
    EXPECT_EQ(nextHour.minutes, (std::vector<OptionItem>{{"00", "0"}}));
}

// Each row pairs an exercise with its muscle, and the first row of a muscle gives the default: 2
// and not 4 for muscle 0, 46 and not 48 for muscle 4. Muscle 7 lies outside the five asked for and
// is ignored.
TEST(WeightLog, DefaultExercisePerBodyPartComesFromItsOwnMuscle) {
    // Muscle 1 has no exercises: its default is 0 and the others keep theirs.
    const std::vector<std::pair<int, int>> rows = {{2, 0}, {4, 0}, {28, 2}, {40, 3}, {46, 4}, {48, 4}, {90, 7}};
    EXPECT_EQ(logs::DefaultExercises(rows, 5), (std::vector<int>{2, 0, 28, 40, 46}));
    EXPECT_EQ(logs::DefaultExercises({}, 4), (std::vector<int>{0, 0, 0, 0}));
}

// Five body parts of six sets are written one after another, thirty values to a column. The rest
// of the sixth set is 2 except in the upper log's last part, where it is 0.
TEST(WeightLog, BuiltInSetsOfTheTwoLogs) {
    const auto& upper = CDailyUpperBodyDB::FamilyTable();
    const auto& lower = CDailyLowerBodyDB::FamilyTable();
    std::vector<logs::BodyPartBlock> blocks;
    for (int b = 0; b < 5; ++b) blocks.push_back(logs::DefaultBlock(upper, b, 0));
    const auto columns = logs::WriteBlocks(blocks);
    EXPECT_EQ(columns.rest, "1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,0");
    EXPECT_EQ(columns.intensity, "5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10");
    EXPECT_EQ(logs::DefaultBlock(lower, 3, 0).sets[5].rest, 2);
}

// A controller on a page in memory, questions answered from a queue.
class DayLogPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Each question is recorded and takes the next queued answer; with the queue empty it gets
        // OK. Tests can therefore check both what was asked and that nothing was asked.
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) -> std::optional<int> {
            asked.push_back(request.text);
            if (answers.empty()) return platform::IDOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        CQuenbyDB::PrepareProcess();  // the data source, before the first connection
        DbSession db;
        ASSERT_TRUE(db.Execute("INSERT INTO UserDB VALUES (1, 'Default User', '', 0, 32)"));
    }
    // The hook holds this fixture's address and must not outlive it.
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }

    // As a member it exists before SetUp opens the first connection, and it outlasts the sessions
    // that the tests create in their bodies.
    testing::TestWorkspace workspace;
    std::vector<std::string> asked;
    std::vector<int> answers;
};

// The first load uses up the jump and clears JumpPending. Loading the same page again must neither
// ask nor refill it, which the typed note would reveal. A different page object counts as a new
// visit, and with no jump pending it opens on day 1 of the plan.
TEST_F(DayLogPage, RepeatedReadinessChangesKeepTheRequestedDay) {
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    JumpPending = 1;
    JumpCategory = 1;
    JumpDay = 5;
    CurrentUserID = 1;
    answers = {platform::IDNO};  // day 1 has no actual: go on with day 5
    log.OnPageLoad(&page, &page);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(log.DayShown(), 5);
    EXPECT_EQ(log.CategoryShown(), 1);
    EXPECT_EQ(JumpPending, 0);
    // Further readiness changes of the same page: the same day, no question.
    page.Find("note")->value = "typed";
    log.OnPageLoad(&page, &page);
    log.OnPageLoad(&page, &page);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(log.DayShown(), 5);
    EXPECT_EQ(log.CategoryShown(), 1);
    EXPECT_EQ(page.Find("note")->value, "typed");
    EXPECT_EQ(page.GetSelectValue("day"), "5");
    // A new page of the log opens on the first plan day.
    FakePage next;
    AddWeightLogElements(next);
    log.OnPageLoad(&next, &next);
    EXPECT_EQ(log.DayShown(), 1);
    EXPECT_EQ(log.CategoryShown(), 0);
}

// The year list has to take in the stored 1998; otherwise saving an unrelated change could move
// the day to another year.
TEST_F(DayLogPage, AYearOutsideTheListIsNeverWrittenAsAnother) {
    DbSession db;
    db.Execute("INSERT INTO DailyUpperBodyDB (day, date, starttime, endtime, category, note, HandheldUID, RecordAttr, "
               "UserID) VALUES (1, '1998-07-04', '06:00:00', '06:46:00', 0, '', 0, 78, 1)");
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    CurrentUserID = 1;
    log.OnPageLoad(&page, &page);
    EXPECT_EQ(page.GetSelectValue("year"), "1998");
    page.Find("reps1")->value = "9";
    log.OnSave(nullptr, &page);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(AsText(*db.QueryValue("select date from DailyUpperBodyDB")), "1998-07-04");
    // A year the list does not hold (nothing chosen) is refused.
    Choose(page, "year", "");
    page.Find("reps1")->value = "8";
    log.OnSave(nullptr, &page);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Invalid Date");
    // Still the 9 of the first save: the refused one must not store its 8, or any other part of
    // the page.
    EXPECT_EQ(AsText(*db.QueryValue("select substr(reps, 1, 2) from DailyUpperBodyDB")), "9,");
}

// An unsaved day is kept as a row of tmpUpperBodyDB, and setting the status to 1 turns it into a
// saved day. With that row deleted the change must fail as a whole: an error is shown, the status
// goes back to 0 and no saved day appears.
TEST_F(DayLogPage, ATemplateWhoseRowIsGoneIsNotPromoted) {
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    CurrentUserID = 1;
    log.OnPageLoad(&page, &page);
    ASSERT_FALSE(log.ShowsSavedDay());
    DbSession db;
    db.Execute("Delete from tmpUpperBodyDB");
    answers = {platform::IDYES};
    Choose(page, "status", "1");
    log.OnSelectChange(nullptr, &page);  // no element: nothing happens
    PageElement status(page, -1, "status", false);
    log.OnSelectChange(&status, &page);
    // This looks at the last box, whatever was asked before it.
    EXPECT_EQ(asked.back(), "Error While Save. Please try again.");
    EXPECT_EQ(page.GetSelectValue("status"), "0");
    EXPECT_FALSE(log.ShowsSavedDay());
    EXPECT_EQ(db.Count("select count(*) from DailyUpperBodyDB"), 0);
}

// A plan (category 0) of day 1; the two placeholders take the note and then the user's id.
constexpr const char* kSavedPlanOfDay1 =
    "INSERT INTO DailyUpperBodyDB (day, date, starttime, endtime, category, note, HandheldUID, RecordAttr, UserID) "
    "VALUES (1, '2026-03-02', '07:00:00', '07:30:00', 0, ?, 0, 78, ?)";

// With the saved row already gone the log asks nothing and reports no error. It makes the template
// row for the same day, category and user, and the page drops the old note.
TEST_F(DayLogPage, RevertingADayWhoseRowIsGoneMakesItATemplate) {
    DbSession db;
    db.Execute(kSavedPlanOfDay1, {std::string("saved"), std::int64_t{1}});
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    CurrentUserID = 1;
    log.OnPageLoad(&page, &page);
    ASSERT_TRUE(log.ShowsSavedDay());
    // A synchronisation removed the row: there is nothing left to remove.
    db.Execute("Delete from DailyUpperBodyDB");
    Choose(page, "status", "0");
    PageElement status(page, -1, "status", false);
    log.OnSelectChange(&status, &page);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(page.GetSelectValue("status"), "0");
    EXPECT_FALSE(log.ShowsSavedDay());
    EXPECT_EQ(page.Find("note")->value, "");
    EXPECT_EQ(db.Count("select count(*) from tmpUpperBodyDB where day = 1 and category = 0 and UserID = 1"), 1);
    EXPECT_EQ(db.Count("select count(*) from DailyUpperBodyDB"), 0);
}

// Both users have a saved plan of day 1. When user 4 disappears the log falls back to user 1,
// whose row fits the day on the page, so the pending text could easily end up there. The edits
// must be given up instead.
TEST_F(DayLogPage, EditsOfAUserRemovedByASynchronisationAreNeverWrittenToAnother) {
    DbSession db;
    ASSERT_TRUE(db.Execute("INSERT INTO UserDB VALUES (4, 'Four', '', 0, 78)"));
    db.Execute(kSavedPlanOfDay1, {std::string("first user"), std::int64_t{1}});
    db.Execute(kSavedPlanOfDay1, {std::string("user four"), std::int64_t{4}});
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    CurrentUserID = 4;
    log.OnPageLoad(&page, &page);
    ASSERT_EQ(log.User(), 4);
    ASSERT_TRUE(log.ShowsSavedDay());
    page.Find("note")->value = "typed for four";
    // Marks the typed note as unsaved, so that leaving the page would normally have something to
    // save.
    page.Find("save_move")->value = "1";
    ASSERT_TRUE(db.Execute("Delete from UserDB where ID = 4"));
    log.OnBackupModeChanged(nullptr, &page);
    EXPECT_EQ(log.User(), 1);
    EXPECT_EQ(CurrentUserID, 1);
    // Leaving the page for the start page asks nothing and writes nothing,
    // whatever answer would be given.
    answers = {platform::IDYES, platform::IDYES};
    // With two Yes answers waiting, a question asked here would go on to a save and show up in the
    // notes read below.
    log.OnBeforeUnload(nullptr, &page, 0);
    EXPECT_TRUE(asked.empty());
    std::vector<std::string> notes;
    // Sorted by user, so the untouched note of user 1 comes first. The plan of user 4 remains
    // although the user is gone.
    for (const Record& row : db.Query("select note from DailyUpperBodyDB order by UserID")) notes.push_back(row.Text("note"));
    EXPECT_EQ(notes, (std::vector<std::string>{"first user", "user four"}));
}

TEST_F(DayLogPage, AFullDiskRefusesOneSaveAndTheNextGoesThroughOnceSpaceIsBack) {
    DbSession db;
    db.Execute(kSavedPlanOfDay1, {std::string(""), std::int64_t{1}});
    ASSERT_TRUE(db.Execute("VACUUM"));  // no free page left inside the file
    CDailyUpperBodyDB log;
    FakePage page;
    AddWeightLogElements(page);
    CurrentUserID = 1;
    log.OnPageLoad(&page, &page);
    ASSERT_TRUE(log.ShowsSavedDay());
    // The database may not grow on the log's connection, as on a full disk.
    const auto pages = log.Session().Count("PRAGMA page_count");
    ASSERT_TRUE(pages);
    // The limit holds for the log's connection alone; the other session goes on reading the same
    // file.
    ASSERT_TRUE(log.Execute("PRAGMA max_page_count = " + std::to_string(*pages)));
    const std::string note(4000, 'n');
    page.Find("note")->value = note;
    page.Find("save_move")->value = "1";
    log.OnSave(nullptr, &page);
    EXPECT_EQ(asked, std::vector<std::string>{"Error While Save. Please try again."});
    // The flag and the text survive the refusal, which lets the later save work without loading or
    // typing again.
    EXPECT_EQ(page.Find("save_move")->value, "1");
    EXPECT_EQ(page.Find("note")->value, note);
    EXPECT_EQ(db.Count("select length(note) from DailyUpperBodyDB"), 0);
    // Space is back: the next save on the same page goes through.
    asked.clear();
    ASSERT_TRUE(log.Execute("PRAGMA max_page_count = 1073741823"));
    log.OnSave(nullptr, &page);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(page.Find("save_move")->value, "0");
    EXPECT_EQ(db.Count("select length(note) from DailyUpperBodyDB"), 4000);
}

}  // namespace
}  // namespace vexlo
