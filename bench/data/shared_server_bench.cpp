// N simulated desktops saving at once on one database server: each desktop
// is a thread with its own connection that saves meal-log days the way the
// meal log does (the day read, its columns written, one commit), for a fixed
// time. Prints, for each N, the saves per second of all desktops together and
// the 95th-percentile time of one save.
//
//   shared_server_bench --server "ODBC CONNECTION STRING" [--desktops 1,2,4,8]
//                       [--seconds S]
// The server's database must hold the program's tables (vexlo
// --create-server-schema); the benchmark adds five users' meal-log days.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/DbSession.h"
#include "data/ProgrammeCalendar.h"

namespace {

using namespace vexlo;
using Clock = std::chrono::steady_clock;

constexpr int kUsers = 5;

bool FillMealDays(DbSession& db) {
    return db.InTransaction([&] {
        if (!db.Execute("Delete * from DailyMealsDB") || !db.Execute("Delete * from UserDB")) return false;
        for (int user = 1; user <= kUsers; ++user) {
            if (!db.Execute("INSERT INTO UserDB (ID, UserName, UserGoal, HandheldUID, Attribute) VALUES (?, ?, '', 0, 78)",
                            {std::int64_t{user}, "Desk user " + std::to_string(user)}))
                return false;
            for (int category = 0; category <= 1; ++category)
                for (int day = 1; day <= calendar::kProgrammeDays; ++day)
                    if (!db.Execute("INSERT INTO DailyMealsDB (day, date, category, UserID, Water) VALUES (?, ?, ?, ?, 0)",
                                    {std::int64_t{day}, std::string("2026-01-01"), std::int64_t{category},
                                     std::int64_t{user}}))
                        return false;
        }
        return true;
    });
}

// One save of a meal-log day: read the day, write its columns, commit.
bool SaveDay(DbSession& db, int user, int day, int water) {
    return db.InTransaction([&] {
        const std::vector<Value> key{std::int64_t{day}, std::int64_t{1}, std::int64_t{user}};
        if (db.Query("Select * from DailyMealsDB where day = ? and category = ? and UserID = ?", key).size() != 1)
            return false;
        std::vector<Value> params{std::int64_t{water}, std::int64_t{water * 2}, std::string("08:30:00")};
        params.insert(params.end(), key.begin(), key.end());
        return db.Execute(
            "update DailyMealsDB set Water = ?, MealRef1 = ?, MealTime1 = ? where day = ? and category = ? and "
            "UserID = ?",
            params);
    });
}

struct Figures {
    double savesPerSecond = 0;
    double p95Ms = 0;
    long failed = 0;
};

Figures RunDesktops(const std::string& server, int desktops, double seconds) {
    std::vector<std::vector<double>> times(desktops);
    std::atomic<long> failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int d = 0; d < desktops; ++d) {
        threads.emplace_back([&, d] {
            DbSession db(server);
            if (!db.IsConnected()) {
                ++failed;
                return;
            }
            // Each desktop edits its own days: desks share users, never a day.
            const int user = d % kUsers + 1;
            int day = 1 + (d / kUsers) * 7 % calendar::kProgrammeDays;
            while (!go) std::this_thread::yield();
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            for (int n = 0; Clock::now() < end; ++n) {
                const auto start = Clock::now();
                if (!SaveDay(db, user, day, n % 12)) ++failed;
                times[d].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                day = day % calendar::kProgrammeDays + 1;
            }
        });
    }
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& t : times) all.insert(all.end(), t.begin(), t.end());
    Figures f;
    f.failed = failed;
    if (all.empty()) return f;
    std::sort(all.begin(), all.end());
    f.savesPerSecond = static_cast<double>(all.size()) / elapsed;
    f.p95Ms = all[std::min(all.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(all.size())))];
    return f;
}

std::vector<int> ParseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string server;
    std::vector<int> desktops{1, 2, 4, 8};
    double seconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--server") server = argv[i + 1];
        else if (name == "--desktops") desktops = ParseList(argv[i + 1]);
        else if (name == "--seconds") seconds = std::atof(argv[i + 1]);
    }
    if (server.empty() || desktops.empty() || seconds <= 0) {
        std::fprintf(stderr, "usage: shared_server_bench --server CONNECTION [--desktops 1,2,4] [--seconds S]\n");
        return 2;
    }
    {
        DbSession db(server);
        if (!db.IsConnected() || !FillMealDays(db)) {
            std::fprintf(stderr, "cannot prepare the server's database: %s\n", db.LastError().c_str());
            return 1;
        }
    }
    for (const int n : desktops) {
        const Figures f = RunDesktops(server, n, seconds);
        if (f.failed > 0) std::fprintf(stderr, "%d desktops: %ld saves failed\n", n, f.failed);
        std::printf("desktops %d saves_per_second %.0f p95_ms %.2f failed %ld\n", n, f.savesPerSecond, f.p95Ms,
                    f.failed);
    }
    return 0;
}
