// The day reports on a page in memory: what a refused choice puts back, what
// a refresh without a plan leaves, the texts of times, names and weights,
// and that page values reach no query unchecked.
#include <gtest/gtest.h>

#include "controllers/reports/AerobicsReport.h"
#include "controllers/reports/DailyMealReport.h"
#include "controllers/reports/UBLBReport.h"
#include "data/DataSource.h"
#include "data/ProcessState.h"
#include "data/TestWorkspace.h"
#include "platform/MessageBox.h"
#include "support/FakePage.h"

namespace vexlo {
namespace {

using testing::FakePage;

// The cells of a workout report page.
void AddWorkoutReportElements(FakePage& page, const WorkoutReportFamily& family) {
    page.Add("AllUserCtrl", "select");
    page.Add("day", "select");
    page.Add("note", "textarea");
    for (const char* cell : {"date", "psttime", "pfintime", "pminutes", "asttime", "afintime", "aminutes"})
        page.Add(cell, "td");
    for (const char* prefix : family.cellPrefixes)
        for (int k = 1; k <= 6; ++k) page.Add(prefix + std::to_string(k), "td");
    // Sets are numbered on through the body parts, six to each: with four prefixes the numbers run
    // from 1 to 24, and 7 is the first set of the second part.
    const int sets = static_cast<int>(family.cellPrefixes.size()) * 6;
    for (const char* side : {"p", "a"})
        for (const char* field : {"reps", "weight", "minutes", "intensity"})
            for (int s = 1; s <= sets; ++s) page.Add(side + std::string(field) + std::to_string(s), "td");
}

// Chooses without raising an event, so the tests call the controller's handler next. A value the
// list lacks is appended first, so that the handler really receives text such as "3 or 1=1".
void Choose(FakePage& page, const std::string& name, const std::string& value) {
    FakePage::Element* select = page.Find(name);
    select->selected = -1;
    for (size_t i = 0; i < select->options.size(); ++i)
        if (select->options[i].value == value) select->selected = static_cast<int>(i);
    // A value the list does not offer (a page changed by script).
    if (select->selected < 0) {
        select->options.push_back({value, value});
        select->selected = static_cast<int>(select->options.size()) - 1;
    }
}

// For cells, whose content is text; inputs and text areas are read through value instead. The
// element must have been added before.
std::string Text(FakePage& page, const std::string& name) { return page.Find(name)->text; }

class DayReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Each box is answered with IDOK and its text kept, so an empty shown means that nothing
        // was reported.
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) -> std::optional<int> {
            shown.push_back(request.text);
            return platform::IDOK;
        });
        CQuenbyDB::PrepareProcess();
        ASSERT_TRUE(db().Execute("INSERT INTO UserDB VALUES (1, 'Anna', '', 0, 78), (2, 'Bob', '', 0, 78)"));
        CurrentUserID = 1;
    }
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }

    // Opened on first use, not as a plain member, because no session may exist before SetUp has
    // prepared the data source.
    DbSession& db() {
        if (!db_) db_ = std::make_unique<DbSession>();
        return *db_;
    }
    // A lower-body day (day 3 is the first lower-body day of the default rhythm);
    // set 1 weighs 25 lb (weight id 10), the others 0 (id 1).
    void InsertLower(int day, int category, int user, const std::string& start, const std::string& end,
                     const std::string& set1to5, const std::string& set6, const std::string& note) {
        // Values go in by column position, so their order must match the table's. The four literal
        // lists hold six items for each of four body parts, 24 in all. A failed ASSERT here leaves
        // only this helper, and the test itself goes on.
        ASSERT_TRUE(db().Execute(
            "INSERT INTO DailyLowerBodyDB VALUES (?, '2026-03-03', ?, ?, ?, ?, "
            "'12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12', "
            "'10,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1', "
            "'1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2', "
            "'5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10', ?, ?, 0, 78, ?)",
            {std::int64_t{day}, start, end, set1to5, set6, std::int64_t{category}, note, std::int64_t{user}}));
    }

    // Declared before db_ and so destroyed after it: the session closes while the workspace still
    // exists.
    testing::TestWorkspace workspace;
    std::unique_ptr<DbSession> db_;
    std::vector<std::string> shown;
};

TEST_F(DayReportPage, TimesNamesAndWeightsAsTheReportWritesThem) {
    // Set 6 of the quadriceps names an exercise the catalogue does not hold.
    InsertLower(3, 0, 1, "00:05:00", "13:00:00", "54,72,78,94", "999,72,78,94", "plan note");
    CUBLBReport report(CUBLBReport::Lower());
    FakePage page;
    AddWorkoutReportElements(page, CUBLBReport::Lower());
    report.OnPageLoad(&page, &page);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(report.DayShown(), 3);
    // Hour 0 is written as 12 AM, and a one-digit hour gets a blank in front, as in " 1:00 PM".
    EXPECT_EQ(Text(page, "psttime"), "12:05 AM");
    EXPECT_EQ(Text(page, "pfintime"), " 1:00 PM");
    // Worked out from the two times: 13:00 less 00:05 is 780 - 5 = 775 minutes.
    EXPECT_EQ(Text(page, "pminutes"), "775");
    EXPECT_EQ(Text(page, "date"), "Tuesday, March 03, 2026");
    EXPECT_EQ(Text(page, "quads1"), "Barbell Squat");
    // One stored id, 54, names sets 1 to 5; set 6 has its own list, where the same body part holds
    // 999.
    EXPECT_EQ(Text(page, "quads5"), "Barbell Squat");
    EXPECT_EQ(Text(page, "quads6"), "");  // never the sets 1-5 name
    EXPECT_EQ(Text(page, "hamstrings6"), "Good Mornings");
    EXPECT_EQ(Text(page, "preps1"), "12");
    EXPECT_EQ(Text(page, "pweight1"), "25.00");
    EXPECT_EQ(Text(page, "pweight24"), "0.00");
    // With a number the cell shows one set's value, here the sixth item of the list 1,1,1,1,0,2;
    // without one, pminutes is the length of the whole workout.
    EXPECT_EQ(Text(page, "pminutes6"), "2");
    EXPECT_EQ(Text(page, "pintensity24"), "10");
    // No actual: a single blank in every actual cell.
    for (const char* cell : {"asttime", "afintime", "aminutes", "areps1", "aweight24", "aintensity12"})
        EXPECT_EQ(Text(page, cell), " ") << cell;
    // Without an actual its heading is left out of the note as well.
    EXPECT_EQ(page.Find("note")->value, "Plan:\nplan note");
}

TEST_F(DayReportPage, ARefusedUserChangePutsBackUserDayAndCurrentUser) {
    InsertLower(3, 0, 1, "06:00:00", "06:46:00", "54,72,78,94", "54,72,78,94", "anna");
    // A second day is stored so that the day first loaded, 3, and the last accepted day, 8,
    // differ; a refused choice must go back to 8.
    InsertLower(8, 0, 1, "07:00:00", "07:46:00", "54,72,78,94", "54,72,78,94", "anna 8");
    CUBLBReport report(CUBLBReport::Lower());
    FakePage page;
    AddWorkoutReportElements(page, CUBLBReport::Lower());
    report.OnPageLoad(&page, &page);
    Choose(page, "day", "8");
    PageElement day(page, -1, "day", false);
    report.OnSelectChange(&day, &page);
    ASSERT_TRUE(shown.empty());
    EXPECT_EQ(Text(page, "psttime"), " 7:00 AM");

    // Bob has no plan on his first lower-body day.
    Choose(page, "AllUserCtrl", "2");
    PageElement user(page, -1, "AllUserCtrl", false);
    // The select already holds 2 at this point and user 2 has no rows, so the controller must
    // write 1 back itself. The day, the cells, the note and the process-wide CurrentUserID must
    // also still be those of user 1.
    report.OnSelectChange(&user, &page);
    ASSERT_EQ(shown, std::vector<std::string>{"Not Yet Performed"});
    EXPECT_EQ(report.UserShown(), 1);
    EXPECT_EQ(report.DayShown(), 8);
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(page.GetSelectValue("AllUserCtrl"), "1");
    EXPECT_EQ(page.GetSelectValue("day"), "8");
    EXPECT_EQ(Text(page, "psttime"), " 7:00 AM");
    EXPECT_EQ(page.Find("note")->value, "Plan:\nanna 8");

    // A refused day change: the day goes back as well.
    Choose(page, "day", "12");
    report.OnSelectChange(&day, &page);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(report.DayShown(), 8);
    EXPECT_EQ(page.GetSelectValue("day"), "8");
}

TEST_F(DayReportPage, ARefreshWithoutAPlanLeavesNothingOfTheDayShownBefore) {
    InsertLower(3, 0, 1, "06:00:00", "06:46:00", "54,72,78,94", "54,72,78,94", "plan");
    // Category 0 is the plan and 1 the actual of the same day; with both filled in, leftovers of
    // either would show.
    InsertLower(3, 1, 1, "06:10:00", "06:50:00", "54,72,78,94", "54,72,78,94", "actual");
    CUBLBReport report(CUBLBReport::Lower());
    FakePage page;
    AddWorkoutReportElements(page, CUBLBReport::Lower());
    report.OnPageLoad(&page, &page);
    ASSERT_EQ(Text(page, "aweight1"), "25.00");
    ASSERT_EQ(page.Find("note")->value, "Plan:\nplan\nActual:\nactual");
    ASSERT_TRUE(db().Execute("DELETE FROM DailyLowerBodyDB"));
    // Unlike a refused choice, a refresh does not keep the old day: it clears the cells and the
    // note without a message. Cleared cells are empty, while a missing actual beside a plan gives
    // a single blank.
    report.OnBackupModeChanged(nullptr, &page);
    EXPECT_TRUE(shown.empty());  // quiet
    for (const char* cell : {"date", "psttime", "asttime", "aminutes", "quads1", "abs6", "preps1", "aweight1",
                             "pintensity24", "aminutes24"})
        EXPECT_EQ(Text(page, cell), "") << cell;
    EXPECT_EQ(page.Find("note")->value, "");
}

TEST_F(DayReportPage, PageValuesThatAreNotDaysOrUsersChangeNothing) {
    InsertLower(3, 0, 1, "06:00:00", "06:46:00", "54,72,78,94", "54,72,78,94", "plan");
    CUBLBReport report(CUBLBReport::Lower());
    FakePage page;
    AddWorkoutReportElements(page, CUBLBReport::Lower());
    report.OnPageLoad(&page, &page);
    PageElement day(page, -1, "day", false);
    PageElement user(page, -1, "AllUserCtrl", false);
    const struct {
        PageElement* element;
        const char* list;
        const char* value;
    } cases[] = {
        {&day, "day", "3 or 1=1"}, {&day, "day", "0"}, {&day, "day", "85"}, {&day, "day", ""},
        {&user, "AllUserCtrl", "1; delete from UserDB"}, {&user, "AllUserCtrl", "256"}, {&user, "AllUserCtrl", "-1"},
    };
    // These values give no message, unlike a valid day without a plan; the select goes back to 3
    // or 1, so each case starts from the same state.
    for (const auto& c : cases) {
        Choose(page, c.list, c.value);
        report.OnSelectChange(c.element, &page);
        // c.list is a char pointer; the std::string on the right makes this a comparison of text
        // instead of addresses.
        EXPECT_EQ(page.GetSelectValue(c.list), c.list == std::string("day") ? "3" : "1") << c.value;
        EXPECT_EQ(report.DayShown(), 3);
        EXPECT_EQ(report.UserShown(), 1);
    }
    EXPECT_TRUE(shown.empty());
    // Still two users: the text with the delete in it was not run.
    EXPECT_EQ(db().Count("select count(*) from UserDB"), 2);
}

TEST_F(DayReportPage, AerobicsActualShorterThanThePlan) {
    ASSERT_TRUE(db().Execute(
        "INSERT INTO DailyAerobicsDB VALUES ('2026-03-02', 2, '06:00:00', '06:25:00', 25, 96, "
        "'5,5,6,7,8,9,6,7,8,9,6,7,8,9,6,7,8,9,10,5,5,5,5,5,5,', 'plan', 0, 0, 78, 1), "
        "('2026-03-04', 2, '18:30:00', '18:45:00', 15, 4242, '7,7,7,', 'actual', 1, 0, 78, 1)"));
    CAerobicsReport report;
    FakePage page;
    for (const char* select : {"AllUserCtrl", "day"}) page.Add(select, "select");
    // Both buttons start at 20, which is neither 25 nor 15, so the checks below prove that the
    // report wrote them.
    for (const char* button : {"toBuildButton", "toABuildButton"}) page.Add(button, "button", "20");
    page.Add("note", "textarea");
    for (const char* cell : {"date", "psttime", "pfintime", "pminutes", "asttime", "afintime", "aminutes",
                             "pexercise", "aexercise", "pi1", "pi25", "ai1", "ai3", "ai4", "ai15"})
        page.Add(cell, "td");
    report.OnPageLoad(&page, &page);
    EXPECT_TRUE(shown.empty());
    // The page's tables are built for 25 and 15 minutes.
    EXPECT_EQ(page.Find("toBuildButton")->value, "25");
    EXPECT_EQ(page.Find("toABuildButton")->value, "15");
    // Counts the logged presses of one button, so that a table built twice is noticed as well as
    // one not built.
    const auto fired = [&](const std::string& button) {
        return std::count(page.writes.begin(), page.writes.end(), "fire " + button);
    };
    EXPECT_EQ(fired("toBuildButton"), 1);
    EXPECT_EQ(fired("toABuildButton"), 1);
    EXPECT_EQ(Text(page, "date"), "Wednesday, March 04, 2026");  // the actual's
    EXPECT_EQ(Text(page, "pminutes"), "25");
    EXPECT_EQ(Text(page, "aminutes"), "15");
    EXPECT_EQ(Text(page, "asttime"), " 6:30 PM");
    EXPECT_EQ(Text(page, "pexercise"), "Brisk Walking");
    EXPECT_EQ(Text(page, "aexercise"), "");  // not in the catalogue
    EXPECT_EQ(Text(page, "pi25"), "5");
    // The actual stores three intensities for its 15 minutes, and the report fills in none for the
    // others.
    EXPECT_EQ(Text(page, "ai3"), "7");
    EXPECT_EQ(Text(page, "ai4"), "");  // past the stored list
    EXPECT_EQ(page.Find("note")->value, "Plan:\nplan\nActual:\nactual");
}

TEST_F(DayReportPage, MealKindChangeOnADayThatLostItsPlanKeepsWhatIsShown) {
    // The word category has two meanings here: in MealsSetupDB 0 is a meal and 1 a supplement,
    // while in DailyMealsDB 0 is the plan.
    ASSERT_TRUE(db().Execute("insert into MealsSetupDB (ID, meal, category) values (2, 'Oatmeal', 0), (14, 'Fish Oil', 1)"));
    // One row holds both kinds, so switching to supplements shows SuppRef1 and SuppTime1 of the
    // same day instead of MealRef1 and MealTime1.
    ASSERT_TRUE(db().Execute("insert into DailyMealsDB (day, date, Water, MealRef1, MealTime1, SuppRef1, SuppTime1, "
                             "category, Note, UserID) values (1, '2026-03-02', 8, 2, '13:30:00', 14, '07:00:00', 0, "
                             "'plan', 1)"));
    CDailyMealReport report;
    FakePage page;
    for (const char* select : {"AllUserCtrl", "day", "mealsupplement"}) page.Add(select, "select");
    page.Find("mealsupplement")->options = {{"Regular", "0"}, {"Supplement", "1"}};
    page.Add("note", "textarea");
    for (const char side : {'p', 'a'})
        for (int n = 1; n <= 6; ++n) {
            page.Add(std::string(1, side) + "t" + std::to_string(n), "td");
            page.Add(std::string(1, side) + "time" + std::to_string(n), "td");
            page.Add(std::string(1, side) + "meal" + std::to_string(n), "textarea");
        }
    page.Add("date", "td");
    report.OnPageLoad(&page, &page);
    ASSERT_TRUE(shown.empty());
    EXPECT_EQ(Text(page, "ptime1"), " 1:30 PM");
    EXPECT_EQ(page.Find("pmeal1")->value, "Oatmeal");
    EXPECT_EQ(page.Find("ameal1")->value, " ");

    // Supplements of the same day.
    PageElement kind(page, -1, "mealsupplement", false);
    Choose(page, "mealsupplement", "1");
    report.OnSelectChange(&kind, &page);
    EXPECT_EQ(report.KindShown(), 1);
    EXPECT_EQ(page.Find("pmeal1")->value, "Fish Oil");
    EXPECT_EQ(Text(page, "ptime1"), " 7:00 AM");

    // The plan is gone: back to the supplements shown, with their titles.
    ASSERT_TRUE(db().Execute("DELETE FROM DailyMealsDB"));
    Choose(page, "mealsupplement", "0");
    page.Find("pt1")->text = "Meal 1";  // the page's script renamed the titles
    // By now the select says 0 and the first title says Meal 1, though the report still shows
    // supplements. The refusal has to put back the select and the titles together, or a meal title
    // would stand over a supplement's name.
    report.OnSelectChange(&kind, &page);
    EXPECT_EQ(shown, std::vector<std::string>{"Not Yet Performed"});
    EXPECT_EQ(report.KindShown(), 1);
    EXPECT_EQ(page.GetSelectValue("mealsupplement"), "1");
    EXPECT_EQ(Text(page, "pt1"), "Supplement 1");
    EXPECT_EQ(Text(page, "at6"), "Supplement 6");
    EXPECT_EQ(page.Find("pmeal1")->value, "Fish Oil");

    // A refresh finds no plan: nothing of the day remains.
    report.OnBackupModeChanged(nullptr, &page);
    // Still one message, the one from the refused choice; the refresh adds none.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(page.Find("pmeal1")->value, "");
    EXPECT_EQ(Text(page, "ptime1"), "");
    EXPECT_EQ(Text(page, "date"), "");
    EXPECT_EQ(page.Find("note")->value, "");
}

TEST_F(DayReportPage, AfterTheDatabaseIsSwappedTheLookUpsReadTheNewOne) {
    const std::string plan =
        "INSERT INTO DailyAerobicsDB VALUES ('2026-03-03', 2, '06:00:00', '06:20:00', 20, 96, '5,', 'plan', 0, 0, 78, 1)";
    ASSERT_TRUE(db().Execute(plan));
    CAerobicsReport report;
    FakePage page;
    for (const char* select : {"AllUserCtrl", "day"}) page.Add(select, "select");
    for (const char* cell : {"pexercise", "date"}) page.Add(cell, "td");
    page.Add("note", "textarea");
    report.OnPageLoad(&page, &page);
    ASSERT_EQ(Text(page, "pexercise"), "Brisk Walking");

    // An archive where the exercise has another name (backup mode).
    const auto archive = workspace.Root() / "archive.mdb";
    // The copy holds the same plan, so the exercise name changed below is all that tells the two
    // databases apart.
    ASSERT_TRUE(db().Execute("VACUUM INTO '" + archive.string() + "'"));
    ASSERT_TRUE(RegisterDataSource(kBackupDataSource, archive));
    {
        // The block ends this session before the report turns to the archive.
        DbSession other(kBackupDataSource);
        ASSERT_TRUE(other.Execute("UPDATE ExSetupDB SET ExName = 'Walking in the archive' WHERE ID = 96"));
    }
    // The order matters: the name is set first, then the report reconnects, then it refreshes.
    // Names remembered from the main database would still show Brisk Walking.
    DataSourceName = kBackupDataSource;
    report.Reconnect();
    report.OnBackupModeChanged(nullptr, &page);
    EXPECT_EQ(Text(page, "pexercise"), "Walking in the archive");
    DataSourceName = kMainDataSource;
    report.Reconnect();
    // The way back is checked too, as names remembered from the archive would be just as wrong.
    report.OnBackupModeChanged(nullptr, &page);
    EXPECT_EQ(Text(page, "pexercise"), "Brisk Walking");
    EXPECT_TRUE(shown.empty());
    // The archive's entry goes only after the report is back on the main source.
    RemoveDataSource(kBackupDataSource);
}

TEST(MealReportNames, ListsInOrderAsOftenAsListed) {
    const std::map<int, std::string> names = {{2, "Oatmeal"}, {4, "Eggs"}};
    const struct {
        std::vector<int> ids;
        const char* text;
    } cases[] = {
        {{2, 4, 2}, "Oatmeal\nEggs\nOatmeal"},
        {{2, 2}, "Oatmeal\nOatmeal"},
        {{0, 7, 4}, "Eggs"},  // 0 and ids without a catalogue row are skipped
        {{7}, "Not Selected"},
        {{}, "Not Selected"},
    };
    // Names follow the order of the ids, not that of the map, with a line break between them and
    // none at the end. If every id is skipped, the text is the same as for an empty list.
    for (const auto& c : cases) EXPECT_EQ(CDailyMealReport::ItemNames(c.ids, names), c.text);
}

}  // namespace
}  // namespace vexlo
