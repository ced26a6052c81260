// Times the page switch of the body-tracking sheets: from a navigation to the
// physical measurement, vital measurement or sleep sheet until its controller
// has filled it (every page event handled), with the program's controllers and
// a user holding a few rows of each (a stored photo included). Medians of many
// switches; runs itself on a virtual display when there is none.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs.h"
#include "data/DbSession.h"
#include "data/QuenbyDB.h"
#include "pagehost/ExSetupView.h"
#include "platform/MainWindow.h"
#include "platform/Registry.h"
#include "shell/PageControllers.h"
#include "shell/WorkingFolder.h"

#include "support/VirtualDisplay.h"
#include "BenchWorkspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Gives user 1 twelve rows in each tracking table. The inserts without a column list depend on the
// tables' column order, so a change to that order has to be followed here.
void Seed() {
    vexlo::DbSession db;
    db.Execute("INSERT INTO UserDB VALUES (1, 'Default User', 'goal', 0, 32)");
    // Ids are even and dates run in step: i = 1 gives id 2 on 2024-03-11, i = 12 gives id 24 on
    // 2024-03-22. Adding 10 keeps the day at two digits without padding.
    for (int i = 1; i <= 12; ++i) {
        const std::string id = std::to_string(2 * i), date = "'2024-03-" + std::to_string(10 + i) + "'";
        db.Execute("INSERT INTO MeasurementDB (date, l_thigh, r_thigh, l_arms, r_arms, l_calf, r_calf, chest, waist, neck, "
                   "hips, weight, fat, note, HandheldUID, Attribute, ID, UserID) VALUES (" + date +
                   ", 22, 22, 14, 14, 15, 15, 40, 32, 15, 38, 174, 18, 'note', 0, 'N', " + id + ", 1)");
        // Shares its id with the MeasurementDB row above, which ties the two halves of one
        // measurement together.
        db.Execute("INSERT INTO MeasExtDB (MeasurementID, Height, Abdominals, Forearm, Wrist, HandheldUID, Attribute) "
                   "VALUES (" + id + ", 70, 34, 11, 7, 0, 'N')");
        db.Execute("INSERT INTO IrrMeasDB VALUES (" + id + ", 1, " + date + ", 120, 80, 62, 95, 190, 0, 0, 0, 'n', 0, 'N')");
        db.Execute("INSERT INTO SleepDB VALUES (" + id + ", 1, " + date +
                   ", '22:45:00', '06:15:00', 7.5, 1, 0, 0, 'n', 0, 'N')");
    }
}

// The first measurement gets a 12-megapixel photo.
void AddPhoto(const fs::path& work) {
    // The file name is the measurement's id followed by "0.jpg", so "20.jpg" belongs to id 2, not
    // to id 20.
    auto photo = imagekit::Image::create(4000, 3000, 24);
    (void)imagekit::save_jpeg(*photo, work / "images" / "20.jpg");
}

// Makes 31 switches and drops the first, which leaves 30 times for the median.
double SwitchMs(vexlo::CExSetupView* view, const char* page) {
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto t0 = Clock::now();
        view->LoadFromResource(page);
        view->WaitUntilIdle(30000);
        if (i > 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Going back to the start page happens after the time is taken, so it isn't counted, and
        // the next pass again begins from there.
        view->LoadFromResource("START.HTM");
        view->WaitUntilIdle(30000);
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    // The variable marks a run already started on a virtual display, so that run doesn't start
    // another.
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_BENCH_NESTED")) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_BENCH_NESTED");
        return 2;
    }
    const fs::path root = PrepareBenchWorkspace("vexlo-tracking-bench");

    gtk_init(nullptr, nullptr);
    // Has to follow gtk_init, which sets the locale from the environment and could bring back a
    // decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    Seed();
    {
        // The block ends the controllers' life after the view is deleted and before the workspace
        // is removed.
        vexlo::shell::PageControllers controllers;
        auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(window, 1280, 900);
        vexlo::platform::SetMainWindow(window);
        auto* view = new vexlo::CExSetupView();
        gtk_container_add(GTK_CONTAINER(window), view->Widget());
        gtk_widget_show_all(GTK_WIDGET(window));
        view->LoadFromResource("START.HTM");
        view->WaitUntilIdle(30000);

        const char* pages[] = {"START.HTM", "MEASUREMENTS.HTM", "OPTMEASUREMENTS.HTM", "SLEEP.HTM"};
        std::printf("page switch until the controller has filled the page (median of 30, goal < 50 ms):\n");
        for (const char* page : pages) std::printf("  %-36s %6.1f ms\n", page, SwitchMs(view, page));
        // Added after the plain pass, so MEASUREMENTS.HTM is timed without and then with the
        // photo. The dropped first switch keeps a cost paid once out of the median.
        AddPhoto(root / "work");
        std::printf("  %-36s %6.1f ms\n", "MEASUREMENTS.HTM, 12-megapixel photo", SwitchMs(view, "MEASUREMENTS.HTM"));
        delete view;
        gtk_widget_destroy(GTK_WIDGET(window));
    }
    fs::remove_all(root);
    return 0;
}
