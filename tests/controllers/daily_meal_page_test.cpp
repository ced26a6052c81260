// The meal log's controller on the real page host (virtual display), for what
// the scenario verbs cannot reach: the option attributes of the meal list,
// interval numbers the page should never send, the percentage totals, and the
// meal alarms asked to reschedule after a write.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <memory>

#include "controllers/logs/DailyMealsDB.h"
#include "data/TestWorkspace.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/HostRequests.h"
#include "pagehost/PageForms.h"
#include "platform/MainWindow.h"
#include "platform/ProgramClock.h"
#include "platform/Timers.h"
#include "support/PageDriver.h"

namespace vexlo {
namespace {

using testing::TestWorkspace;

// The window and the page view are made once and shared by the tests of the suite, while
// workspace, controller, message recorder and counters are new for each test. A test therefore
// starts with a fresh controller and a page opened anew in the shared view.
class DailyMealPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        // gtk_init takes the locale from the environment, so this has to come after it. With a
        // decimal comma left in force, numbers such as 36.50 could be read or written differently.
        std::setlocale(LC_NUMERIC, "C");
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(window_, 1280, 900);
        platform::SetMainWindow(window_);
        view_ = new CExSetupView();
        gtk_container_add(GTK_CONTAINER(window_), view_->Widget());
        gtk_widget_show_all(GTK_WIDGET(window_));
    }
    static void TearDownTestSuite() {
        // The view goes first, while the window that holds its widget still exists.
        delete view_;
        gtk_widget_destroy(GTK_WIDGET(window_));
    }

    // The order matters: the clock is fixed and the rows are stored before the controller exists,
    // and the controller is registered before the page opens. The alarm hooks also come before
    // Open, because opening already writes day 1 and that write is counted.
    void SetUp() override {
        ProgramClock::Set({{2024, 3, 10}, {9, 0, 0}});
        Seed();
        controller = std::make_unique<CDailyMealsDB>();
        RegisterPageController("DailyMealSheet", controller.get());
        SetMealAlarmHooks({[this] { ++alarmStops; }, [this] { ++alarmSchedules; }});
        ASSERT_EQ(driver.Open("dailymeal.htm"), "");
    }
    // The page is left while its controller is still alive and registered. Registration and hooks
    // are then withdrawn before the members go, since the hooks hold this fixture's address.
    void TearDown() override {
        ASSERT_EQ(driver.Open("start.htm"), "");
        RegisterPageController("DailyMealSheet", nullptr);
        SetMealAlarmHooks({});
        ProgramClock::Release();
    }
    // The two meals are chosen for their sums: protein 5.5 + 31 = 36.5, carbohydrate 27 + 0 = 27,
    // fat 3 + 3.5 = 6.5 and calories 150 + 165 = 315. Changing a value here changes the totals
    // expected below.
    void Seed() {
        testing::TestController db("UserDB", " ");
        ASSERT_TRUE(db.Execute("INSERT INTO UserDB (ID, UserName, HandheldUID, Attribute) VALUES (1, 'Default User', 0, 78)"));
        ASSERT_TRUE(db.Execute(
            "insert into MealsSetupDB (ID, meal, calories, total_fat, total_carbs, protein, category, HandheldUID, "
            "Attribute, DesktopFlag) values (2, 'Oatmeal', 150, 3, 27, 5.5, 0, 0, 78, 1), (12, 'Chicken', 165, 3.5, 0, "
            "31, 0, 0, 78, 1)"));
    }
    // A script that gives no result reads as "?", which differs from every value expected here, so
    // the comparison fails instead of throwing.
    std::string OptionAttribute(int index, const char* name) {
        return driver
            .Evaluate("__vx.find('meallist').options[" + std::to_string(index) + "].getAttribute('" + name + "')")
            .value_or("?");
    }

    static inline GtkWindow* window_ = nullptr;
    static inline CExSetupView* view_ = nullptr;

    // Declared first, so it is destroyed last: the controller below closes its work while the
    // workspace still stands.
    TestWorkspace ws;
    std::unique_ptr<CDailyMealsDB> controller;
    vexlo::testing::MessageBoxRecorder boxes;
    vexlo::testing::PageDriver driver{*view_};
    int alarmStops = 0;
    int alarmSchedules = 0;
};

// Three options for two meals: the first is an entry of its own with zero nutrients. Oatmeal comes
// last although its id 2 is below Chicken's 12, so a position in the list says nothing about the
// id.
TEST_F(DailyMealPageTest, MealListCarriesTheNutrientsOfEachItem) {
    const auto options = driver.Options("meallist");
    ASSERT_TRUE(options);
    ASSERT_EQ(options->size(), 3u);
    EXPECT_EQ(OptionAttribute(0, "proteins"), "0");
    EXPECT_EQ(OptionAttribute(0, "fats"), "0");
    EXPECT_EQ((*options)[2], (std::pair<std::string, std::string>{"Oatmeal", "2"}));
    EXPECT_EQ(OptionAttribute(2, "proteins"), "5.5");
    EXPECT_EQ(OptionAttribute(2, "calories"), "150");
    EXPECT_EQ(OptionAttribute(2, "carbs"), "27");
    EXPECT_EQ(OptionAttribute(2, "fats"), "3");
}

// Intervals count from 0, so 6 is the first number past the end. While the page sends it, neither
// the second meal nor the new hour may land anywhere: interval 0 keeps meal 2 and 08:00.
TEST_F(DailyMealPageTest, IntervalNumbersOutsideTheSixAreIgnored) {
    ASSERT_EQ(driver.Choose("meallist", "2"), "");
    ASSERT_EQ(driver.Click("AddToInterval"), "");
    ASSERT_TRUE(driver.Evaluate("__vx.find('radioSim').value = '6'; 'ok'"));
    ASSERT_EQ(driver.Click("radioSim"), "");
    ASSERT_EQ(driver.Choose("meallist", "12"), "");
    ASSERT_EQ(driver.Click("AddToInterval"), "");
    ASSERT_EQ(driver.Choose("hours", "3"), "");
    const auto& sets = controller->IntervalEditor().sets;
    EXPECT_EQ(sets[0].lists[0], (std::vector<int>{2}));
    // The other intervals must hold no list at all, which is not the same as an empty one.
    for (int i = 1; i < meallog::kIntervals; ++i) EXPECT_FALSE(sets[0].lists[i]) << i;
    EXPECT_EQ(sets[0].times[0], (TimeOfDay{8, 0, 0}));
    EXPECT_EQ(driver.Options("selectedfood")->size(), 1u);
}

// With unit 1 each total is the nutrient's part of the summed grams, in percent: 36.5 / 70 gives
// 52.14, 27 / 70 gives 38.57 and 6.5 / 70 gives 9.29.
TEST_F(DailyMealPageTest, UnitOneShowsTheGramsAsShares) {
    ASSERT_EQ(driver.Choose("meallist", "2"), "");
    ASSERT_EQ(driver.Click("AddToInterval"), "");
    ASSERT_EQ(driver.Choose("meallist", "12"), "");
    ASSERT_EQ(driver.Click("AddToInterval"), "");
    EXPECT_EQ(driver.Text("total_protein"), "36.50");
    // The test adds the option itself, so it does not depend on the page offering this unit.
    ASSERT_TRUE(driver.Evaluate("__vx.find('unit').add(new Option('Percent', '1')); 'ok'"));
    ASSERT_EQ(driver.Choose("unit", "1"), "");
    // 36.5 g protein, 27 g carbohydrate, 6.5 g fat: 70 g in all.
    EXPECT_EQ(driver.Text("total_protein"), "52.14");
    EXPECT_EQ(driver.Text("total_carbs"), "38.57");
    EXPECT_EQ(driver.Text("total_fats"), "9.29");
    // Calories are no part of the 70 g and stay a plain sum.
    EXPECT_EQ(driver.Text("total_calories"), "315.00");
    EXPECT_EQ(driver.Value("save_move"), "1");
}

TEST_F(DailyMealPageTest, EveryWriteAsksTheAlarmsToRescheduleOneSecondLater) {
    // Opening made day 1: one write.
    EXPECT_EQ(alarmStops, 1);
    ASSERT_EQ(driver.Type("portion_of_water", "7"), "");
    ASSERT_EQ(driver.Click("Save"), "");
    EXPECT_EQ(alarmStops, 2);
    // A write stops the alarms at once, but scheduling them again waits for the timer.
    EXPECT_EQ(alarmSchedules, 0);
    EXPECT_TRUE(MealAlarmRescheduleWaiting());
    platform::Timers::Advance(std::chrono::milliseconds(1000));
    // Two writes, the one on opening and the save, lead to a single schedule.
    EXPECT_EQ(alarmSchedules, 1);
    // A refused save writes nothing and asks nothing of the alarms.
    ASSERT_TRUE(controller->Execute(
        "CREATE TRIGGER no_days BEFORE UPDATE ON DailyMealsDB BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // Day 1 already has its row, so this save is an update and runs into the trigger.
    ASSERT_EQ(driver.Type("portion_of_water", "8"), "");
    ASSERT_EQ(driver.Click("Save"), "");
    const auto box = boxes.Next();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Error While Save. Please try again.");
    EXPECT_EQ(alarmStops, 2);
    EXPECT_FALSE(MealAlarmRescheduleWaiting());
}

// The page limit belongs to a connection, not to the file, so it must be set and lifted on the
// controller's own session. The note of 4000 characters stays below the length limit, which leaves
// the missing space as the reason for the refusal.
TEST_F(DailyMealPageTest, AFullDiskRefusesOneSaveAndTheNextGoesThroughOnceSpaceIsBack) {
    // The database may not grow on the controller's connection, as on a full
    // disk (no free page left inside the file either).
    ASSERT_TRUE(controller->Execute("VACUUM"));
    const auto pages = controller->Session().Count("PRAGMA page_count");
    ASSERT_TRUE(pages);
    ASSERT_TRUE(controller->Execute("PRAGMA max_page_count = " + std::to_string(*pages)));
    ASSERT_TRUE(driver.Evaluate("__vx.find('note').value = 'n'.repeat(4000); 'ok'"));
    ASSERT_EQ(driver.Type("portion_of_water", "5"), "");
    ASSERT_EQ(driver.Click("Save"), "");
    const auto refused = boxes.Next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Error While Save. Please try again.");
    // A refused save keeps the page marked as changed and its text in place, so the user can
    // simply save again.
    EXPECT_EQ(driver.Value("save_move"), "1");
    EXPECT_EQ(driver.Evaluate("String(__vx.find('note').value.length)"), "4000");
    const auto note = [&] { return controller->Session().Count("select length(Note) from DailyMealsDB where day = 1"); };
    EXPECT_EQ(note(), 0);
    // Space is back: the same page saves on the same connection.
    ASSERT_TRUE(controller->Execute("PRAGMA max_page_count = 1073741823"));
    ASSERT_EQ(driver.Click("Save"), "");
    EXPECT_FALSE(boxes.Next());
    EXPECT_EQ(driver.Value("save_move"), "0");
    EXPECT_EQ(note(), 4000);
    // The 5 was typed before the refused save and not again, so the second save took it from the
    // page as it stood.
    EXPECT_EQ(controller->Session().Count("select Water from DailyMealsDB where day = 1"), 5);
}

// The field's maxLength restrains typing but not a value set by script, so the controller has to
// check the length itself. It counts characters: the é takes two bytes in UTF-8, so 4095 of them
// are 8190 bytes and still fit, while 4096 are refused.
TEST_F(DailyMealPageTest, TheNoteIsLimitedWhereItIsTypedAndALongerOneIsRefused) {
    EXPECT_EQ(driver.Evaluate("String(__vx.find('note').maxLength)"), "4095");
    const auto note = [&] { return controller->Session().Count("select length(Note) from DailyMealsDB where day = 1"); };
    // A longer note (put there past the field's limit) is refused, not cut.
    ASSERT_TRUE(driver.Evaluate("__vx.find('note').value = '\u00e9'.repeat(4096); 'ok'"));
    ASSERT_EQ(driver.Type("portion_of_water", "5"), "");
    ASSERT_EQ(driver.Click("Save"), "");
    const auto refused = boxes.Next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Note too large. [Max 4095 chars.]");
    EXPECT_EQ(note(), 0);
    EXPECT_EQ(driver.Value("save_move"), "1");
    EXPECT_EQ(driver.Evaluate("String(__vx.find('note').value.length)"), "4096");
    // 4,095 characters, whatever their size in bytes, are stored whole.
    ASSERT_TRUE(driver.Evaluate("__vx.find('note').value = '\u00e9'.repeat(4095); 'ok'"));
    ASSERT_EQ(driver.Click("Save"), "");
    EXPECT_FALSE(boxes.Next());
    EXPECT_EQ(note(), 4095);
}

TEST_F(DailyMealPageTest, StartPageAndMenuBarLinksReachThePage) {
    for (const char* from : {"start.htm", "meal_setup.htm"}) {
        ASSERT_EQ(driver.Open(from), "");
        // SetUp has already opened the meal page once. Resetting the title makes sure that the one
        // read below comes from this click.
        platform::SetMainWindowTitle(" Vexlo");
        // The start page's link, or the menu bar's "Daily Work" entry.
        ASSERT_TRUE(driver.Evaluate("(document.querySelector('#daily_options a[href$=\"dailymeal.htm\"]') || "
                                    "document.querySelector('a[href$=\"dailymeal.htm\"]')).click(); 'ok'"));
        // The click merely starts the navigation; title and selected day can be read once the page
        // has settled.
        ASSERT_TRUE(driver.WaitIdle());
        EXPECT_EQ(platform::MainWindowTitle(), " Daily Meal - Vexlo") << from;
        EXPECT_EQ(driver.Selected("day"), "1") << from;
    }
}

}  // namespace
}  // namespace vexlo
