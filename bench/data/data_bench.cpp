// Cursor open with an absolute fetch, identifier allocation and a free
// statement on tables holding five users' complete 84-day programme, plan
// and actual. Prints the median of each; the goal is under 1 ms. Each has
// its floor beside it (BM_Engine_...): the same statements on the same
// database file straight through SQLite's own interface, each prepared,
// stepped and finalised as a one-off statement, without the ODBC driver.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/DataSource.h"
#include "data/ProgrammeCalendar.h"
#include "data/QuenbyDB.h"
#include "platform/Registry.h"

namespace {

using namespace vexlo;

// The empty overrides let the cursor class be instantiated without a page behind it: the
// benchmarks only use its cursor and its session.
class BenchController : public CQuenbyDB {
public:
    BenchController(std::string_view table, std::string_view suffix) : CQuenbyDB(table, suffix) {}
    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
};

// Users get the IDs 1 to 5. The benchmarks filter on users 3 and 5, so a lower count would leave
// some of them without rows, and the delete benchmark relies on this range never reaching 200.
constexpr int kUsers = 5;

// Fills one meal row and one IrrMeasDB row per user, category and day, which for 84 days is 5 x 2
// x 84 = 840 rows in each, and a workout row on every day that is not free.
void FillProgramme(DbSession& db) {
    // One transaction spans the whole fill, so the thousands of inserts share a single commit.
    db.InTransaction([&] {
        for (int user = 1; user <= kUsers; ++user) {
            db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, ?, '', 0, 78)",
                       {std::int64_t{user}, "User " + std::to_string(user)});
            for (int category = 0; category <= 1; ++category) {
                for (int day = 1; day <= calendar::kProgrammeDays; ++day) {
                    // The values follow the column order day, date, category, UserID. Both inserts
                    // that use this key name their columns in that order, so a change here has to
                    // be made in both.
                    const std::vector<Value> key{std::int64_t{day}, std::string("2026-01-01"),
                                                 std::int64_t{category}, std::int64_t{user}};
                    // The day type picks the workout table. Free days get no row, so a workout
                    // table holds fewer rows for a user and category than the programme has days.
                    const int type = calendar::DefaultDayType(day);
                    if (type != calendar::kFreeDay)
                        db.Execute(std::string("INSERT INTO ") + calendar::TableOfDayType(type) +
                                       " (day, date, category, UserID) VALUES (?, ?, ?, ?)",
                                   key);
                    db.Execute("INSERT INTO DailyMealsDB (day, date, category, UserID) VALUES (?, ?, ?, ?)", key);
                    // The ID is unique for each user, category and day because the day stays below
                    // 100 and the category adds at most 100 to it. User 3, category 1, day 40
                    // gives (3000 + 100 + 40) * 2 = 6280; the highest ID written is (5000 + 100 +
                    // 84) * 2 = 10368.
                    db.Execute("INSERT INTO IrrMeasDB (ID, date, UserID) VALUES (?, ?, ?)",
                               {std::int64_t{(user * 1000 + category * 100 + day) * 2}, std::string("2026-01-01"),
                                std::int64_t{user}});
                }
            }
        }
        return true;
    });
}

// Owns a scratch directory with its own copy of the database, and two connections to that copy.
// Building it changes the environment, the registry location and the working directory of the
// whole process, all before the controller is constructed.
struct Workspace {
    Workspace() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vexlo-bench-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res");
        // The benchmarks write to the database, so they work on a copy and leave the delivered
        // file as it is.
        std::filesystem::copy_file(VEXLO_BENCH_DELIVERED_DB, root / "res" / kDatabaseFileName);
        setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
        platform::Registry::SetCurrentLocation(root / "registry");
        std::filesystem::current_path(root);
        controller = std::make_unique<BenchController>("DailyMealsDB", " where category = 0 and UserID = 3");
        FillProgramme(controller->Session());
        // The engine's own connection to the same file, with the driver's
        // durability settings.
        if (sqlite3_open_v2((root / "res" / kDatabaseFileName).c_str(), &engine, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            std::abort();
        // Two connections share the file. If the other one holds a lock, the engine's waits up to
        // 5 seconds for it instead of failing at once.
        sqlite3_busy_timeout(engine, 5000);
        for (const char* pragma : {"synchronous", "journal_mode"})
            if (auto value = controller->Session().QueryValue(std::string("PRAGMA ") + pragma))
                sqlite3_exec(engine, (std::string("PRAGMA ") + pragma + " = " + AsText(*value)).c_str(), nullptr,
                             nullptr, nullptr);
    }
    // Both connections are closed before the directory goes. Left to member destruction, the
    // controller would outlive this body and still have the database open while its file is
    // removed.
    ~Workspace() {
        if (engine) sqlite3_close(engine);
        controller.reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::unique_ptr<BenchController> controller;
    sqlite3* engine = nullptr;
};

// Built on the first call and shared by all benchmarks, which call it before their timed loop so
// that the fill is not measured. Rows changed by one benchmark stay changed for the next.
Workspace& Shared() {
    static Workspace ws;
    return ws;
}

void BM_OpenAndFetchAbsolute(benchmark::State& state) {
    auto& c = *Shared().controller;
    for (auto _ : state) {
        // The open is inside the loop because it is part of what is timed. The filter matches one
        // row per programme day, so position 42 lies in the middle of 84.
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
        // The last row is asked for through the count, since the number of workout days depends on
        // the day types.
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
        // The remainder makes Water run 1, 2, ... 11, 0 and round again, so consecutive updates in
        // a run write different values.
        const bool ok = c.Execute("update DailyMealsDB set Water = " + std::to_string(++water % 12) +
                                  " where day = 40 and category = 0 and UserID = 3");
        if (!ok) state.SkipWithError("update failed");
    }
}

void BM_ExecuteDeleteNothing(benchmark::State& state) {
    auto& c = *Shared().controller;
    // No filled user has ID 200, so the statement can be repeated without taking rows from the
    // other benchmarks.
    for (auto _ : state) benchmark::DoNotOptimize(c.Execute("Delete * from DailyMealsDB where UserID = 200"));
}

// A page's save of the workout day it shows: the row read as shown (with its
// version), one column written back only while the row is unchanged, and the
// row read again as the next save's version. Beside it the save as it was
// before rows had versions: the row read, the column written by row
// identity, and the changed-row count asked for.
void BM_ShowAndSaveChecked(benchmark::State& state) {
    auto& c = *Shared().controller;
    // Opened once outside the loop: only the fetch and the save are timed here.
    c.Open("DailyUpperBodyDB", " where category = 1 and UserID = 5");
    Record edit = c.BlankRecord();
    int n = 0;
    for (auto _ : state) {
        if (!c.FetchRow(1)) state.SkipWithError("no row");
        edit.Set("note", std::to_string(++n));
        if (!c.UpdateRow(1, edit)) state.SkipWithError("the save was refused");
    }
}

void BM_ShowAndSaveUnversioned(benchmark::State& state) {
    auto& c = *Shared().controller;
    const auto rowid = c.Session().QueryValue("Select rowid from DailyUpperBodyDB where category = 1 and UserID = 5");
    if (!rowid) state.SkipWithError("no row");
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.Session().Query("Select * from DailyUpperBodyDB where rowid = ?", {*rowid}));
        // changes() reports on the latest write of its own connection, so it is asked on the same
        // session directly after the update. A count that cannot be read becomes 0 and is treated
        // as a failure.
        if (!c.Execute("UPDATE DailyUpperBodyDB SET \"note\" = ? WHERE rowid = ?", {std::to_string(++n), *rowid}) ||
            c.Session().Count("select changes()").value_or(0) != 1)
            state.SkipWithError("update failed");
    }
}

// One statement through SQLite's interface: prepared, bound, stepped to the
// end with every column read, and finalised. Returns the rows seen.
int EngineStatement(sqlite3* db, const std::string& sql, std::optional<std::int64_t> param = std::nullopt) {
    sqlite3_stmt* statement = nullptr;
    // -1 sets a statement that could not be prepared apart from one that returns no rows, such as
    // an update, which gives 0.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
    if (param) sqlite3_bind_int64(statement, 1, *param);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        // Reading every column as text makes SQLite decode the whole row, which stepping alone
        // would not do.
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The cursor open and fetch of the data layer: the count, the row list and
// the row at the position.
std::int64_t EngineOpenAndFetch(sqlite3* db, const std::string& table, const std::string& suffix, int position) {
    // The count is run for its cost only; its result is not used.
    EngineStatement(db, "Select count(*) from " + table + suffix);
    std::vector<std::int64_t> keys;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("Select rowid from " + table + suffix).c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    // Positions start at 1, so 42 reads keys[41]. Testing for less than 1 first keeps a negative
    // position from turning into a huge unsigned number.
    if (position < 1 || static_cast<std::size_t>(position) > keys.size()) return -1;
    return EngineStatement(db, "Select * from " + table + " where rowid = ?", keys[position - 1]);
}

void BM_Engine_OpenAndFetchAbsolute(benchmark::State& state) {
    sqlite3* db = Shared().engine;
    for (auto _ : state)
        if (EngineOpenAndFetch(db, "DailyMealsDB", " where category = 0 and UserID = 3", 42) != 1)
            state.SkipWithError("no row at position 42");
}

void BM_Engine_OpenAndFetchAbsoluteWorkoutLog(benchmark::State& state) {
    sqlite3* db = Shared().engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineOpenAndFetch(db, "DailyUpperBodyDB", " where category = 1 and UserID = 5", 1));
}

void BM_Engine_NextId(benchmark::State& state) {
    sqlite3* db = Shared().engine;
    // The floor is just the read of the highest ID.
    for (auto _ : state) benchmark::DoNotOptimize(EngineStatement(db, "Select max(ID) from IrrMeasDB"));
}

void BM_Engine_ExecuteUpdate(benchmark::State& state) {
    sqlite3* db = Shared().engine;
    int water = 0;
    for (auto _ : state)
        if (EngineStatement(db, "update DailyMealsDB set Water = " + std::to_string(++water % 12) +
                                    " where day = 40 and category = 0 and UserID = 3") < 0)
            state.SkipWithError("update failed");
}

void BM_Engine_ExecuteDeleteNothing(benchmark::State& state) {
    sqlite3* db = Shared().engine;
    // Written without the star, which SQLite's own grammar does not accept after DELETE.
    for (auto _ : state) benchmark::DoNotOptimize(EngineStatement(db, "DELETE FROM DailyMealsDB WHERE UserID = 200"));
}

void Configure(benchmark::internal::Benchmark* b) {
    // The function receives one value per repetition, so "max" is the slowest of nine averages,
    // not the slowest single iteration. In microseconds, the goal of 1 ms reads as 1000.
    b->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    })->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OpenAndFetchAbsolute)->Apply(Configure);
BENCHMARK(BM_OpenAndFetchAbsoluteWorkoutLog)->Apply(Configure);
BENCHMARK(BM_NextId)->Apply(Configure);
BENCHMARK(BM_ExecuteUpdate)->Apply(Configure);
BENCHMARK(BM_ExecuteDeleteNothing)->Apply(Configure);
BENCHMARK(BM_ShowAndSaveChecked)->Apply(Configure);
BENCHMARK(BM_ShowAndSaveUnversioned)->Apply(Configure);
BENCHMARK(BM_Engine_OpenAndFetchAbsolute)->Apply(Configure);
BENCHMARK(BM_Engine_OpenAndFetchAbsoluteWorkoutLog)->Apply(Configure);
BENCHMARK(BM_Engine_NextId)->Apply(Configure);
BENCHMARK(BM_Engine_ExecuteUpdate)->Apply(Configure);
BENCHMARK(BM_Engine_ExecuteDeleteNothing)->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
