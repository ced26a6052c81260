// Times the page host: from a navigation to the start page until its page
// load has been handled (median of many), from starting the program to the
// start page being shown (median of several starts), and the page switch to
// each page served by a controller with five users' full programmes in the
// database, beside the floor: the same page's finished document served as a
// static page without its controller. Runs itself on a virtual display when
// there is none. The shown user's measurements carry 12-megapixel photos, as
// a phone takes them; the photo album's first visit, which decodes them, is
// printed beside its median.
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <regex>

#include "codecs.h"
#include "data/DataSource.h"
#include "data/DbSession.h"
#include "data/ProcessState.h"
#include "data/ProgrammeCalendar.h"
#include "platform/MessageBox.h"
#include "shell/PageControllers.h"
#include "data/QuenbyDB.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ExSetupView.h"
#include "platform/MainWindow.h"
#include "platform/Registry.h"
#include "shell/WorkingFolder.h"
#include "support/VirtualDisplay.h"
#include "FiveProgrammes.h"

#include "BenchWorkspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double NavigationToPageLoadMs(int runs) {
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window, 1280, 900);
    vexlo::platform::SetMainWindow(window);
    auto* view = new vexlo::CExSetupView();
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(GTK_WIDGET(window));
    view->LoadFromResource("START.HTM");
    view->WaitUntilIdle(30000);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // The page is loaded when its last readiness change ("complete") has
        // been handled: the start page has two, "interactive" and "complete".
        const long before = view->ReadinessChangesHandled();
        const auto t0 = Clock::now();
        view->LoadFromResource("START.HTM");
        while (view->ReadinessChangesHandled() < before + 2) g_main_context_iteration(nullptr, TRUE);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        view->WaitUntilIdle(30000);
    }
    delete view;
    gtk_widget_destroy(GTK_WIDGET(window));
    return Median(times);
}

double StartToStartPageMs(const std::string& program, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), program.c_str(), "--screenshot", "/dev/null", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the program did not show the start page (status %d)\n", status);
            break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return Median(times);
}

// Twelve-megapixel photos for every physical measurement of one user.
void WriteFivePhotos(const fs::path& images, int photoUser) {
    vexlo::DbSession db;
    static const auto photo = imagekit::Image::create(4000, 3000, 24);
    for (const auto& row : db.Query("SELECT ID FROM MeasurementDB WHERE UserID = ?", {std::int64_t{photoUser}}))
        (void)imagekit::save_jpeg(*photo, images / (row.Text("ID") + "0.jpg"));
}

// The finished document of a page as a static page: parse-time scripts
// (whose work is in the document already) are left out and the form id is
// one no controller serves.
std::string StaticCopy(std::string html, const std::string& formId) {
    html = std::regex_replace(html, std::regex(R"(<script>[\s\S]*?</script>)"), "");
    html = std::regex_replace(html, std::regex("id=\"" + formId + "\""), "id=\"StaticCopy\"");
    html = std::regex_replace(html, std::regex("name=\"" + formId + "\""), "name=\"StaticCopy\"");
    return "<!DOCTYPE html>\n" + html;
}

struct PageSwitch {
    const char* page;
    const char* formId;
    double controllerMs = 0;
    double floorMs = 0;
    double firstMs = 0;  // the first switch of all
};

// From the start page to the page until its last readiness change has
// been handled (two: "interactive" and "complete").
double SwitchMs(vexlo::CExSetupView& view, const std::string& page, int runs, double* first = nullptr) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        view.LoadFromResource("START.HTM");
        view.WaitUntilIdle(30000);
        const long before = view.ReadinessChangesHandled();
        const auto t0 = Clock::now();
        view.LoadFromResource(page);
        while (view.ReadinessChangesHandled() < before + 2) g_main_context_iteration(nullptr, TRUE);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        view.WaitUntilIdle(30000);
    }
    if (first && !times.empty()) *first = times.front();
    return Median(times);
}

// Pages named in `only` (all when it is empty).
std::vector<PageSwitch> PageSwitches(const fs::path& folder, int runs, const std::vector<std::string>& only) {
    std::vector<PageSwitch> pages = {
        {"DAILYEXEC1.HTM", "DailyExec1Sheet"},
        {"DAILYEXEC2.HTM", "DailyExec2Sheet"},
        {"DAILYAERO.HTM", "DailyAeroSheet"},
        {"DAILYMEAL.HTM", "DailyMealSheet"},
        {"MEASUREMENTS.HTM", "MeasurementSheet"},
        {"OPTMEASUREMENTS.HTM", "IrrMeasurementSheet"},
        {"SLEEP.HTM", "SleepSheet"},
        {"ULREPORT.HTM", "UpperBodyReport"},
        {"LOREPORT.HTM", "LowerBodyReport"},
        {"AREPORT.HTM", "AerobicsReport"},
        {"MEALREPORT.HTM", "DailyMealReport"},
        {"CHART_REPORT.HTM", "ChartReport"},
        {"VITAL_CHART_REPORT.HTM", "VitalChartReport"},
        {"SLEEP_CHART_REPORT.HTM", "SleepChartReport"},
        {"MEASUREMENT_REPORT.HTM", "DailyMeasReport"},
        {"VITAL_MEASUREMENT_REPORT.HTM", "VitalMeasReport"},
        {"SLEEP_MEASUREMENT_REPORT.HTM", "SleepMeasReport"},
        {"IMAGE_REPORT.HTM", "ImageReport"},
    };
    if (!only.empty())
        std::erase_if(pages, [&](const PageSwitch& p) { return std::find(only.begin(), only.end(), p.page) == only.end(); });
    FillFiveProgrammes();
    FillFiveMeasurementHistories();
    WriteFivePhotos(vexlo::CQuenbyDB::WorkingFolder() / "images", 3);
    vexlo::platform::SetMessageBoxHook([](const vexlo::platform::MessageBoxRequest& request) -> std::optional<int> {
        std::fprintf(stderr, "unexpected message: %s\n", request.text.c_str());
        return vexlo::platform::IDNO;
    });
    vexlo::shell::PageControllers controllers;
    vexlo::CurrentUserID = 3;
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window, 1280, 900);
    vexlo::platform::SetMainWindow(window);
    auto* view = new vexlo::CExSetupView();
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(GTK_WIDGET(window));
    vexlo::CExSetupView::SetExtraPageFolder(folder);
    for (PageSwitch& p : pages) {
        p.controllerMs = SwitchMs(*view, p.page, runs, &p.firstMs);
        const auto html = view->Document().EvaluateString("document.documentElement.outerHTML");
        std::ofstream(folder / "FLOOR.HTM") << StaticCopy(html.value_or(""), p.formId);
        p.floorMs = SwitchMs(*view, "FLOOR.HTM", runs);
    }
    view->LoadFromResource("START.HTM");
    view->WaitUntilIdle(30000);
    delete view;
    gtk_widget_destroy(GTK_WIDGET(window));
    vexlo::platform::SetMessageBoxHook(nullptr);
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_BENCH_NESTED")) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_BENCH_NESTED");
        return 2;
    }
    const fs::path root = PrepareBenchWorkspace("vexlo-bench");

    gtk_init(nullptr, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    const double navigation = NavigationToPageLoadMs(50);
    const double start = StartToStartPageMs(VEXLO_PROGRAM_PATH, 7);
    std::printf("navigation to the end of the start page's load: median %.1f ms (goal < 50 ms)\n", navigation);
    std::printf("program start to the start page shown:         median %.0f ms (goal < 1500 ms)\n", start);
    fs::create_directories(root / "floor");
    std::printf("page switch from the start page, five users' full programmes (goal < 50 ms):\n");
    std::printf("  %-30s %12s %12s %7s %12s\n", "page", "controller", "floor", "ratio", "first");
    // Page names on the command line time only those pages (CHART_REPORT.HTM ...).
    const std::vector<std::string> only(argv + 1, argv + argc);
    for (const auto& p : PageSwitches(root / "floor", 30, only))
        std::printf("  %-30s %9.1f ms %9.1f ms %6.2fx %9.1f ms\n", p.page, p.controllerMs, p.floorMs,
                    p.floorMs > 0 ? p.controllerMs / p.floorMs : 0.0, p.firstMs);
    fs::remove_all(root);
    return 0;
}
