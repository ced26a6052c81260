// Times the page host: from a navigation to the start page until its page
// load has been handled (median of many), from starting the program to the
// start page being shown (median of several starts), and the page switch to
// every page served by a controller with five users' full programmes in the
// database, beside the floor: the same page's finished document served as a
// static page without its controller. Runs itself on a virtual display when
// there is none. The shown user's measurements carry 12-megapixel photos, as
// a phone takes them.
//
// A page switch runs from the navigation until the page's last readiness
// change has been handled and the filled page has been laid out and painted
// with its pictures (a layout query answered after every write the
// controller queued, then the next painted frame). Each page's
// first visit in the process is printed beside the median of its later
// visits; the floor is the median of the static copy's visits.
//
//   pagehost_bench [--rows] [--rounds K] [--runs N] [PAGE...]
//     --rows       only the page switches, as table rows
//     --rounds K   the page switches in K fresh processes, one after the
//                  other; the first visit is the median of their first visits
//     --runs N     repeat visits of each page and of its static copy (30)
//     PAGE...      only these pages (CHART_REPORT.HTM ...)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ControllerPages.h"
#include "FiveProgrammes.h"
#include "data/DataSource.h"
#include "data/DbSession.h"
#include "data/PhotoFiles.h"
#include "data/ProcessState.h"
#include "data/QuenbyDB.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/PageHelpers.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/PageControllers.h"
#include "shell/WorkingFolder.h"
#include "support/VirtualDisplay.h"

#include "BenchWorkspace.h"
#include "ServerDatabase.h"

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
    std::string page;
    double firstMs = 0;   // the first visit of the page in the process
    double repeatMs = 0;  // the median of the later visits
    double floorMs = 0;   // the median of the static copy's visits
};

struct PaintedAnswer {
    bool done = false;
    bool abandoned = false;  // no longer waited for: the callback cleans up
};

void PaintedAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error))
        g_object_unref(value);
    if (error) g_error_free(error);
    auto* answer = static_cast<PaintedAnswer*>(data);
    if (answer->abandoned) delete answer;
    else answer->done = true;
}

// Waits until the filled page is shown: its pictures loaded, its layout
// done (asked for, so forced when it is not) and painted. The page answers
// after its next rendering update has been painted. A page the web process
// is painting when the question arrives answers after that paint; one it
// has not painted yet would answer before it, so without the paint the
// figure would depend on which came first (the static copy, ready sooner,
// mostly answered before its paint, a page with a controller after it).
void WaitUntilLaidOutAndPainted(vexlo::CExSetupView& view) {
    static const char kBody[] =
        "await Promise.all(Array.from(document.images, (img) => img.complete ? null :\n"
        "  new Promise((loaded) => { img.addEventListener('load', loaded); img.addEventListener('error', loaded); })));\n"
        "const height = document.documentElement.getBoundingClientRect().height;\n"
        "return await new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(height), 0)));";
    view.Document().Flush();  // every write the controller queued goes first
    auto* answer = new PaintedAnswer;
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view.Widget()), kBody, -1, nullptr, nullptr,
                                                   nullptr, nullptr, PaintedAnswered, answer);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!answer->done && Clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
    if (!answer->done) {
        std::fprintf(stderr, "the page did not answer whether it is painted\n");
        answer->abandoned = true;
        return;
    }
    delete answer;
}

// From the start page to the page until its last readiness change has been
// handled (two: "interactive" and "complete") and the filled page is laid
// out and painted; `runs` visits after the first.
std::vector<double> SwitchMs(vexlo::CExSetupView& view, const std::string& page, int runs) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        view.LoadFromResource("START.HTM");
        view.WaitUntilIdle(30000);
        const long before = view.ReadinessChangesHandled();
        const auto t0 = Clock::now();
        view.LoadFromResource(page);
        while (view.ReadinessChangesHandled() < before + 2) g_main_context_iteration(nullptr, TRUE);
        WaitUntilLaidOutAndPainted(view);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        view.WaitUntilIdle(30000);
    }
    return times;
}

// Pages named in `only` (all when it is empty).
std::vector<PageSwitch> PageSwitches(const fs::path& folder, int runs, const std::vector<std::string>& only) {
    FillFiveProgrammes();
    FillFiveMeasurementHistories();
    const fs::path images = vexlo::CQuenbyDB::WorkingFolder() / "images";
    WriteMeasurementPhotos(images, 3);
    // On a server the pages read the photos from its photo table.
    if (vexlo::IsServerMode()) {
        vexlo::DbSession session;
        std::string error;
        if (!session.InTransaction([&] { return vexlo::ImportPhotosFrom(session, images, error); }))
            std::fprintf(stderr, "the photos could not be put on the server: %s\n", error.c_str());
    }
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
    std::vector<PageSwitch> pages;
    for (const ControllerPage& p : kControllerPages) {
        if (!only.empty() && std::find(only.begin(), only.end(), p.page) == only.end()) continue;
        PageSwitch s{p.page};
        std::vector<double> visits = SwitchMs(*view, p.page, runs);
        s.firstMs = visits.front();
        s.repeatMs = Median({visits.begin() + 1, visits.end()});
        const auto html = view->Document().EvaluateString("document.documentElement.outerHTML");
        std::ofstream(folder / "FLOOR.HTM") << StaticCopy(html.value_or(""), p.formId);
        visits = SwitchMs(*view, "FLOOR.HTM", runs);
        s.floorMs = Median({visits.begin() + 1, visits.end()});
        pages.push_back(s);
    }
    view->LoadFromResource("START.HTM");
    view->WaitUntilIdle(30000);
    delete view;
    gtk_widget_destroy(GTK_WIDGET(window));
    vexlo::platform::SetMessageBoxHook(nullptr);
    return pages;
}

std::vector<PageSwitch> RunHere(int runs, const std::vector<std::string>& only) {
    const fs::path root = PrepareBenchWorkspace("vexlo-bench");
    // Under scripts/with-postgres.sh with VEXLO_TEST_ON_SERVER=1 the same
    // pages run on a fresh database of the test server.
    std::unique_ptr<vexlo::testing::ServerDatabase> server;
    if (vexlo::testing::OnServer()) {
        server = std::make_unique<vexlo::testing::ServerDatabase>();
        vexlo::SetServerForThisRun(server->ConnectionString());
    }
    gtk_init(nullptr, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    fs::create_directories(root / "floor");
    auto pages = PageSwitches(root / "floor", runs, only);
    vexlo::SetServerForThisRun({});
    server.reset();
    fs::current_path("/");
    fs::remove_all(root);
    return pages;
}

// Runs this program `rounds` times with --raw and takes the medians of
// what the runs printed.
std::vector<PageSwitch> RunInRounds(const char* self, int rounds, int runs, const std::vector<std::string>& only) {
    std::map<std::string, std::vector<double>> first, repeat, floor;
    std::vector<std::string> order;
    for (int r = 0; r < rounds; ++r) {
        std::string command = std::string("'") + self + "' --raw --runs " + std::to_string(runs);
        for (const auto& page : only) command += " '" + page + "'";
        FILE* out = popen(command.c_str(), "r");
        if (!out) break;
        char page[128];
        double f = 0, rep = 0, fl = 0;
        char line[512];
        while (std::fgets(line, sizeof line, out))
            if (std::sscanf(line, "switch %127s %lf %lf %lf", page, &f, &rep, &fl) == 4) {
                if (!first.count(page)) order.push_back(page);
                first[page].push_back(f);
                repeat[page].push_back(rep);
                floor[page].push_back(fl);
            }
        if (pclose(out) != 0) std::fprintf(stderr, "round %d of the page switches failed\n", r + 1);
    }
    std::vector<PageSwitch> pages;
    for (const auto& page : order) pages.push_back({page, Median(first[page]), Median(repeat[page]), Median(floor[page])});
    return pages;
}

void PrintRows(const std::vector<PageSwitch>& pages) {
    for (const auto& p : pages) {
        const std::string name = p.page.substr(0, p.page.find('.'));
        std::printf("| %s page switch, first / repeat visit | %.0f / %.0f ms | the same page static: %.0f ms | "
                    "%.1fx / %.2fx |\n",
                    name.c_str(), p.firstMs, p.repeatMs, p.floorMs, p.floorMs > 0 ? p.firstMs / p.floorMs : 0.0,
                    p.floorMs > 0 ? p.repeatMs / p.floorMs : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_BENCH_NESTED")) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_BENCH_NESTED");
        return 2;
    }
    bool rowsOnly = false, raw = false;
    int rounds = 1, runs = 30;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows")) rowsOnly = true;
        else if (!std::strcmp(argv[i], "--raw")) raw = true;
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--rows] [--rounds K] [--runs N] [PAGE...]\n", argv[0]);
            return 2;
        } else only.emplace_back(argv[i]);
    }
    if (raw) {
        for (const auto& p : RunHere(runs, only))
            std::printf("switch %s %.2f %.2f %.2f\n", p.page.c_str(), p.firstMs, p.repeatMs, p.floorMs);
        return 0;
    }
    if (!rowsOnly) {
        const fs::path root = PrepareBenchWorkspace("vexlo-bench-start");
        gtk_init(nullptr, nullptr);
        std::setlocale(LC_NUMERIC, "C");
        vexlo::CQuenbyDB::PrepareProcess();
        const double navigation = NavigationToPageLoadMs(50);
        const double start = StartToStartPageMs(VEXLO_PROGRAM_PATH, 7);
        fs::current_path("/");
        fs::remove_all(root);
        std::printf("navigation to the end of the start page's load: median %.1f ms\n", navigation);
        std::printf("program start to the start page shown:         median %.0f ms\n", start);
        std::printf("page switch from the start page to the filled page laid out, five users' full programmes:\n");
        std::printf("| What | Vexlo | Reference | Ratio |\n|---|---|---|---|\n");
    }
    // In fresh processes, so that every first visit is one.
    PrintRows(RunInRounds(fs::read_symlink("/proc/self/exe").c_str(), rounds, runs, only));
    return 0;
}
