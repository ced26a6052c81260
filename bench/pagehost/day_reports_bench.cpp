// Times what the day report controllers themselves cost, without a browser:
// a page load, a change of day and a change of user of each report on a
// page in memory, with five users' full programmes in the database (the
// queries and the writes the page would receive). Medians of many runs. The
// page switch with the browser is timed by pagehost_bench.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FiveProgrammes.h"
#include "controllers/reports/AerobicsReport.h"
#include "controllers/reports/DailyMealReport.h"
#include "controllers/reports/UBLBReport.h"
#include "data/ProcessState.h"
#include "data/QuenbyDB.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/WorkingFolder.h"
#include "support/FakePage.h"

#include "BenchWorkspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The lists the controllers read on a change.
void AddReportLists(vexlo::testing::FakePage& page) {
    // The user list gets no options here, so choosing a user in it later works only once the
    // report's page load has filled it.
    for (const char* select : {"AllUserCtrl", "day", "mealsupplement"}) page.Add(select, "select");
    page.Find("mealsupplement")->options = {{"Regular", "0"}, {"Supplement", "1"}};
    page.Find("mealsupplement")->selected = 0;
    std::vector<vexlo::OptionItem> days;
    for (int d = 1; d <= 84; ++d) days.push_back({std::to_string(d), std::to_string(d)});
    page.Find("day")->options = days;
}

// Matches on the option's value, not its text. If no option matches, the selection silently stays
// as it was; the named element itself must exist.
void Select(vexlo::testing::FakePage& page, const std::string& name, const std::string& value) {
    auto* e = page.Find(name);
    for (size_t i = 0; i < e->options.size(); ++i)
        if (e->options[i].value == value) e->selected = static_cast<int>(i);
}

struct Timing {
    double load = 0, day = 0, user = 0;
};

// Each pass plays one whole visit on a new page: load, change of day, change of user, unload. The
// same report object serves all the passes.
Timing Time(vexlo::reports::CDayReport& report, const std::string& otherDay, int runs) {
    std::vector<double> load, day, user;
    Timing t;
    for (int i = 0; i < runs; ++i) {
        // The current user is shared by the whole process and each pass ends by choosing user 4,
        // so it is set back to 3 to give every load the same start.
        vexlo::CurrentUserID = 3;
        vexlo::testing::FakePage page;
        AddReportLists(page);
        auto t0 = Clock::now();
        report.OnPageLoad(&page, &page);
        load.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // The new choice and the element passed to the handler are prepared before the clock
        // restarts, so only the report's reaction is measured.
        Select(page, "day", otherDay);
        vexlo::PageElement dayList(page, -1, "day", false);
        t0 = Clock::now();
        report.OnSelectChange(&dayList, &page);
        day.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        Select(page, "AllUserCtrl", "4");
        vexlo::PageElement userList(page, -1, "AllUserCtrl", false);
        t0 = Clock::now();
        report.OnSelectChange(&userList, &page);
        user.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // The report is told of the unload while the page still exists, since the page is
        // destroyed at the end of the pass. This step is not timed.
        report.OnBeforeUnload(nullptr, &page, 0);
    }
    // With an even number of runs, Median takes the upper of the two middle values: element 25 of
    // 50, counted from 0.
    t.load = Median(load);
    t.day = Median(day);
    t.user = Median(user);
    return t;
}

}  // namespace

int main() {
    // Comes first because it sets the environment variables, registry location and working folder
    // that the database set-up after it relies on.
    const fs::path root = PrepareBenchWorkspace("vexlo-day-reports-bench");
    // Keeps the decimal point a full stop when C functions format or read numbers.
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    {
        vexlo::DbSession db;
        // FillFiveProgrammes inserts users from 2 upwards, so user 1 has to be there before it is
        // called.
        db.Execute("INSERT INTO UserDB VALUES (1, 'User 1', '', 0, 78)");
    }
    FillFiveProgrammes();
    int messages = 0;
    // Answers each message box with OK so that an unattended run does not stop at a dialog. The
    // count is printed at the end, because a message means a report left its normal path.
    vexlo::platform::SetMessageBoxHook([&](const vexlo::platform::MessageBoxRequest&) -> std::optional<int> {
        ++messages;
        return vexlo::platform::IDOK;
    });

    vexlo::CUBLBReport upper(vexlo::CUBLBReport::Upper());
    vexlo::CUBLBReport lower(vexlo::CUBLBReport::Lower());
    vexlo::CAerobicsReport aerobics;
    vexlo::CDailyMealReport meals;
    struct Row {
        const char* name;
        vexlo::reports::CDayReport* report;
        const char* otherDay;
    } rows[] = {{"upper body", &upper, "5"}, {"lower body", &lower, "8"}, {"aerobics", &aerobics, "4"},
                {"meals", &meals, "2"}};
    const int runs = 50;
    std::printf("day report controllers on a page in memory, five users' full programmes (median of %d):\n", runs);
    std::printf("  %-12s %10s %12s %12s\n", "report", "page load", "day change", "user change");
    for (const Row& row : rows) {
        const Timing t = Time(*row.report, row.otherDay, runs);
        std::printf("  %-12s %7.2f ms %9.2f ms %9.2f ms\n", row.name, t.load, t.day, t.user);
    }
    if (messages) std::printf("unexpected messages: %d\n", messages);
    // The hook refers to the local counter, so it is removed before main returns.
    vexlo::platform::SetMessageBoxHook(nullptr);
    fs::remove_all(root);
    return 0;
}
