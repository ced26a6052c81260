// Cursor open with an absolute fetch, identifier allocation and a free
// statement on tables holding five users' complete 84-day programme, plan
// and actual. Prints the median of each; the goal is under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/DataSource.h"
#include "data/ProgrammeCalendar.h"
#include "data/QuenbyDB.h"
#include "platform/Registry.h"

namespace {

using namespace vexlo;

// Both page callbacks have empty bodies because the benchmarks below use just the cursor and
// statement calls and hand this controller no page.
class BenchController : public CQuenbyDB {
public:
    BenchController(std::string_view table, std::string_view suffix) : CQuenbyDB(table, suffix) {}
    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
};

constexpr int kUsers = 5;

// Loads everything in one transaction, so the inserts are not committed one by one. For each user,
// category and day there is one meal row and one measurement row, plus a workout row unless the
// day is free.
void FillProgramme(DbSession& db) {
    db.InTransaction([&] {
        for (int user = 1; user <= kUsers; ++user) {
            db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, ?, '', 0, 78)",
                       {std::int64_t{user}, "User " + std::to_string(user)});
            for (int category = 0; category <= 1; ++category) {
                for (int day = 1; day <= calendar::kProgrammeDays; ++day) {
                    // The order of these values must match the column list (day, date, category,
                    // UserID). The same vector serves both the workout insert and the meal insert.
                    // Every row carries the same date, so rows differ by day, category and user.
                    const std::vector<Value> key{std::int64_t{day}, std::string("2026-01-01"),
                                                 std::int64_t{category}, std::int64_t{user}};
                    const int type = calendar::DefaultDayType(day);
                    if (type != calendar::kFreeDay)
                        db.Execute(std::string("INSERT INTO ") + calendar::TableOfDayType(type) +
                                       " (day, date, category, UserID) VALUES (?, ?, ?, ?)",
                                   key);
                    db.Execute("INSERT INTO DailyMealsDB (day, date, category, UserID) VALUES (?, ?, ?, ?)", key);
                    // The ID packs user, category and day into separate decimal places and doubles
                    // the result, so it is unique and even. User 3, category 1, day 42 gives 3142
                    // * 2 = 6284. This holds while days stay below 100.
                    db.Execute("INSERT INTO IrrMeasDB (ID, date, UserID) VALUES (?, ?, ?)",
                               {std::int64_t{(user * 1000 + category * 100 + day) * 2}, std::string("2026-01-01"),
                                std::int64_t{user}});
                }
            }
        }
        return true;
    });
}

struct Workspace {
    // The ODBC settings, registry location and current folder are switched to the temporary root
    // before the controller is built, so its data access starts out in the private copy of the
    // database.
    Workspace() {
        char pattern[] = "/tmp/vexlo-bench-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res");
        std::filesystem::copy_file(VEXLO_BENCH_DELIVERED_DB, root / "res" / kDatabaseFileName);
        setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
        platform::Registry::SetCurrentLocation(root / "registry");
        std::filesystem::current_path(root);
        controller = std::make_unique<BenchController>("DailyMealsDB", " where category = 0 and UserID = 3");
        FillProgramme(controller->Session());
    }
    ~Workspace() {
        // Members are destroyed only after this body has run, so the controller must be released
        // by hand before its folder is deleted.
        controller.reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::unique_ptr<BenchController> controller;
};

// The workspace is built on the first call and kept until the process exits. Each benchmark calls
// this before its timing loop, so copying and filling the database stay out of the figures.
Workspace& Shared() {
    static Workspace ws;
    return ws;
}

void BM_OpenAndFetchAbsolute(benchmark::State& state) {
    auto& c = *Shared().controller;
    for (auto _ : state) {
        // The filter matches one row per programme day, so position 42 lies near the middle of the
        // result. Reopening on each pass makes the open part of the measured time.
        c.Open("DailyMealsDB", " where category = 0 and UserID = 3");
        auto row = c.FetchRow(42);
        benchmark::DoNotOptimize(row);
        if (!row) state.SkipWithError("no row at position 42");
    }
}

void BM_OpenAndFetchAbsoluteWorkoutLog(benchmark::State& state) {
    auto& c = *Shared().controller;
    for (auto _ : state) {
        c.Open("DailyUpperBodyDB", " where category = 1 and UserID = 5");
        // The position asked for equals the row count, and the call to GetCount is timed along
        // with the open and the fetch.
        auto row = c.FetchRow(c.GetCount());
        benchmark::DoNotOptimize(row);
    }
}

void BM_NextId(benchmark::State& state) {
    auto& c = *Shared().controller;
    for (auto _ : state) benchmark::DoNotOptimize(c.Session().NextId("IrrMeasDB"));
}

void BM_ExecuteUpdate(benchmark::State& state) {
    auto& c = *Shared().controller;
    int water = 0;
    for (auto _ : state) {
        // The counter writes 1 to 11, then 0, then 1 again, so successive passes never store the
        // value already there. The condition selects a single row.
        const bool ok = c.Execute("update DailyMealsDB set Water = " + std::to_string(++water % 12) +
                                  " where day = 40 and category = 0 and UserID = 3");
        if (!ok) state.SkipWithError("update failed");
    }
}

void BM_ExecuteDeleteNothing(benchmark::State& state) {
    auto& c = *Shared().controller;
    // Users run from 1 to 5, so 200 matches nothing and the rows survive for further passes and
    // benchmarks.
    for (auto _ : state) benchmark::DoNotOptimize(c.Execute("Delete * from DailyMealsDB where UserID = 200"));
}

void Configure(benchmark::internal::Benchmark* b) {
    // The added "max" is the largest of the nine repetition results, each already an average over
    // many iterations, and not the slowest single call.
    b->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    })->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OpenAndFetchAbsolute)->Apply(Configure);
BENCHMARK(BM_OpenAndFetchAbsoluteWorkoutLog)->Apply(Configure);
BENCHMARK(BM_NextId)->Apply(Configure);
BENCHMARK(BM_ExecuteUpdate)->Apply(Configure);
BENCHMARK(BM_ExecuteDeleteNothing)->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
