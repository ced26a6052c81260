// Times a visit of the daily meal page with five users' complete programmes
// in the database: from the navigation until the page's controller has
// finished loading it (median of many), beside the floor of the same
// finished document served as a static page without a controller. Runs
// itself on a virtual display when there is none.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/VirtualDisplay.h"
#include "data/DbSession.h"
#include "data/QuenbyDB.h"
#include "controllers/logs/DailyMealsDB.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/PageForms.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ScriptText.h"
#include "platform/MainWindow.h"
#include "platform/ProgramClock.h"
#include "platform/Registry.h"
#include "shell/PageControllers.h"
#include "shell/WorkingFolder.h"

#include "BenchWorkspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kUsers = 5;
constexpr int kRegularItems = 150;
constexpr int kSupplements = 40;
// The start date is worked out backwards from this, so that today is always this day of the
// programme.
constexpr int kTodaysDay = 41;

// Five users, each with the plan and actual of all 84 days: six meals and
// six supplements of three items each, water, portions and a note.
bool FillProgrammes() {
    vexlo::DbSession db;
    return db.InTransaction([&] {
        // Existing users are removed first so that IDs 1 to 5 are free. From here on ok carries
        // the first failure forward: later inserts are skipped and the function returns false.
        bool ok = db.Execute("Delete * from UserDB");
        for (int u = 1; u <= kUsers; ++u)
            ok = ok && db.Execute("insert into UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) values (?, ?, ?, 0, 78)",
                                  {std::int64_t{u}, "User " + std::to_string(u), std::string("Keep going")});
        // IDs are twice the item number: regular items take 2 to 300 and supplements 302 to 380.
        for (int i = 1; i <= kRegularItems + kSupplements; ++i)
            ok = ok && db.Execute(
                           "insert into MealsSetupDB (ID, meal, calories, total_fat, total_carbs, protein, category, "
                           "HandheldUID, Attribute, DesktopFlag) values (?, ?, ?, ?, ?, ?, ?, 0, 78, 1)",
                           {std::int64_t{2 * i}, "Item " + std::to_string(i), 100.0 + i, 2.5, 20.0, 10.0 + i % 7,
                            std::int64_t{i > kRegularItems ? 1 : 0}});
        // Day 1 lies 40 days before today, which puts day 41 on today and day 84 43 days ahead.
        const vexlo::Date first = vexlo::AddDays(vexlo::ProgramClock::Today(), -(kTodaysDay - 1));
        std::string columns = "day, date, Water";
        std::string markers = "?, ?, ?";
        for (const char* kind : {"Meal", "Supp"})
            for (int n = 1; n <= 6; ++n) {
                columns += std::string(", ") + kind + "Ref" + std::to_string(n) + ", " + kind + "Time" + std::to_string(n) +
                           ", " + kind + "Flag" + std::to_string(n);
                // Each slot adds three columns but only one open marker, for the time; the
                // reference and the flag are fixed in the text.
                markers += ", -1, ?, 0";
            }
        const std::string insertDay = "insert into DailyMealsDB (" + columns +
                                      ", category, Note, HandheldUID, Attribute, UserID) values (" + markers +
                                      ", ?, ?, 0, 78, ?)";
        for (int u = 1; u <= kUsers && ok; ++u)
            for (int d = 1; d <= 84 && ok; ++d)
                for (int c = 0; c <= 1 && ok; ++c) {
                    // The values must follow the markers exactly: day, date and water, then twelve
                    // times, then category, note and user, 18 in all. The times are added kind by
                    // kind and slot by slot, as the columns were. Meals fall on the hour from
                    // 07:00 to 17:00 and supplements half an hour later.
                    std::vector<vexlo::Value> params{std::int64_t{d}, vexlo::AddDays(first, d - 1).ToIso(), std::int64_t{10}};
                    for (int k = 0; k < 2; ++k)
                        for (int n = 0; n < 6; ++n) params.emplace_back(vexlo::FormatC("%02d:%02d:00", 7 + 2 * n, k * 30));
                    params.emplace_back(std::int64_t{c});
                    params.emplace_back(std::string("Day ") + std::to_string(d));
                    params.emplace_back(std::int64_t{u});
                    ok = db.Execute(insertDay, params);
                    for (int k = 0; k < 2 && ok; ++k) {
                        std::vector<vexlo::Value> lists{std::int64_t{vexlo::MealExtId(u, d, c, k)}};
                        for (int n = 0; n < 6; ++n) {
                            // Three consecutive items are taken from base, so the remainder stops
                            // three short of each group's size. Regular bases run from 1 to 147,
                            // supplement bases from 151 to 187. For day 41, n = 1, the regular
                            // base is 1 + 290 % 147 = 144, which gives the list "288,290,292,".
                            const int base = k == 0 ? 1 + (d * 7 + n * 3) % (kRegularItems - 3) : kRegularItems + 1 + (d + n) % (kSupplements - 3);
                            lists.emplace_back(std::to_string(2 * base) + "," + std::to_string(2 * (base + 1)) + "," +
                                               std::to_string(2 * (base + 2)) + ",");
                        }
                        ok = db.Execute("insert into MealExtDB values (?, ?, ?, ?, ?, ?, ?, 0, 78)", lists);
                    }
                    // Testing ok first keeps a failed list insert from being hidden by a
                    // successful portions insert.
                    ok = ok && db.Execute("insert into MealPortionsDB values (?, 3, 4, 5, 0, 0, 0, 78)",
                                          {std::int64_t{vexlo::MealPortionId(u, d, c)}});
                }
        return ok;
    });
}

// The meal page's controller, timing each of its page loads (the program's
// own work, the page reads it waits for included).
class TimedMeals : public vexlo::CDailyMealsDB {
public:
    void OnPageLoad(vexlo::PageDocument* source, vexlo::PageDocument* doc) override {
        const auto t0 = Clock::now();
        CDailyMealsDB::OnPageLoad(source, doc);
        // Pushes out the page writes still waiting, so that their cost falls inside the measured
        // time and not after it.
        if (doc) doc->Flush();
        // Adds to the total instead of replacing it, because one visit may bring more than one
        // page load. The caller sets it to zero before each visit.
        spent += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    double spent = 0;
};

// The clock runs from the request until the view reports itself idle, so the work that follows the
// navigation counts too.
double LoadMs(vexlo::CExSetupView& view, const char* page) {
    const auto t0 = Clock::now();
    view.LoadFromResource(page);
    view.WaitUntilIdle(30000);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The finished meal page as a static document: its form renamed so that no
// controller serves it, and the scripts that wrote into it taken out (what
// they wrote is in the document already).
std::string StaticCopy(const std::string& finished) {
    // The controller is registered under the form's name, so changing each occurrence of the name
    // detaches the page from it.
    std::string html = std::regex_replace(finished, std::regex("DailyMealSheet"), "MealFloorSheet");
    // Matches script elements without attributes whose text contains no "<"; any other script
    // stays in the copy.
    html = std::regex_replace(html, std::regex("<script>[^<]*</script>"), "");
    // The outer HTML of the root element does not include the doctype. Without it the browser
    // would lay the copy out in quirks mode, and the comparison would not be like with like.
    return "<!DOCTYPE html>\n" + html;
}

}  // namespace

int main(int argc, char** argv) {
    // The variable marks a nested run, so a process that has it set carries on here instead of
    // starting yet another one.
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_BENCH_NESTED")) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_BENCH_NESTED");
        return 2;
    }
    const fs::path root = PrepareBenchWorkspace("vexlo-meal-bench");
    fs::create_directories(root / "pages");
    // Lets the static copy, written into this folder later, be loaded by name like the program's
    // own pages.
    vexlo::CExSetupView::SetExtraPageFolder(root / "pages");

    gtk_init(nullptr, nullptr);
    // Must follow gtk_init, which applies the user's locale and would undo this setting. Numbers
    // then keep a full stop as decimal point.
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    if (!FillProgrammes()) {
        std::fprintf(stderr, "could not fill the programmes\n");
        return 1;
    }
    auto controllers = std::make_unique<vexlo::shell::PageControllers>();
    TimedMeals meals;
    // Registered after the program's own controllers are created, so that the timed one is the
    // last to claim this form name.
    vexlo::RegisterPageController("DailyMealSheet", &meals);

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window, 1280, 900);
    vexlo::platform::SetMainWindow(window);
    auto* view = new vexlo::CExSetupView();
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(GTK_WIDGET(window));

    // An odd number, so Median returns a true middle value, element 20 counted from 0.
    constexpr int kRuns = 41;
    // The result is dropped: the first load also pays one-off costs such as filling caches.
    LoadMs(*view, "DAILYMEAL.HTM");  // warm-up
    std::vector<double> meal, controller;
    for (int i = 0; i < kRuns; ++i) {
        meals.spent = 0;
        meal.push_back(LoadMs(*view, "DAILYMEAL.HTM"));
        controller.push_back(meals.spent);
    }
    // Taken after the last timed visit, while the view still shows the page with everything the
    // controller wrote into it.
    const auto finished = view->Document().EvaluateString("document.documentElement.outerHTML");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next one loads it.
    std::ofstream(root / "pages" / "MEALFLOOR.HTM") << StaticCopy(finished.value_or(""));
    LoadMs(*view, "MEALFLOOR.HTM");
    std::vector<double> floor;
    for (int i = 0; i < kRuns; ++i) floor.push_back(LoadMs(*view, "MEALFLOOR.HTM"));

    std::vector<double> start;
    // A further reference: the start page loaded through the same function and the same number of
    // times.
    for (int i = 0; i < kRuns; ++i) start.push_back(LoadMs(*view, "START.HTM"));
    std::printf("start page, same measure: median %.1f ms\n", Median(start));
    std::printf("daily meal page, five users' programmes: median %.1f ms per page load (goal < 50 ms)\n", Median(meal));
    std::printf("of which in the controller's page loads:        median %.1f ms\n", Median(controller));
    std::printf("the same finished page, static, no controller: median %.1f ms\n", Median(floor));
    // The teardown order matters: the view goes before the window that contains its widget.
    delete view;
    gtk_widget_destroy(GTK_WIDGET(window));
    // The registration points at a local object, so it is cleared before main returns and that
    // object is destroyed.
    vexlo::RegisterPageController("DailyMealSheet", nullptr);
    controllers.reset();
    // Steps out of the temporary folder before deleting it, so the process is not left with a
    // current folder that no longer exists.
    fs::current_path("/");
    fs::remove_all(root);
    return 0;
}
