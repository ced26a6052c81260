// Times program starts from outside: from just before a program is started
// until it reports (on standard error, see src/shell/StartupTimes.h) that its
// first window is mapped and that its start page has finished loading. The
// program, a bare GTK window and a bare WebKitGTK program showing the same
// start page are started in turn, RUNS times each after one start each that
// is not counted, and each is ended once it has reported. Prints the medians
// as table rows, each beside its reference, and on standard error the
// median moment of each step of the program's start (the profile its
// "vexlo-startup-step:" lines give), to see where its start goes.
//
//   startup_probe RUNS VEXLO BARE_GTK BARE_WEBKIT
//
// The program runs on a working folder, settings and channel of its own
// under /tmp, so that it never meets a running copy.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

long long NowMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Start {
    std::optional<double> mappedMs;
    std::optional<double> shownMs;
    std::vector<std::pair<std::string, double>> stepsMs;  // in the order they came
};

// Starts `program` in a process group of its own, reads its standard error
// until it has reported what is wanted (at most 60 seconds), then ends the
// group (the web and network processes with it).
Start TimeOneStart(const std::string& program, bool wantPage) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) std::exit(1);
    const long long t0 = NowMicroseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(pipeFds[1], STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Start start;
    std::string pending;
    const long long deadline = t0 + 60'000'000;
    while ((!start.mappedMs || (wantPage && !start.shownMs)) && NowMicroseconds() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the program ended
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            char what[32] = {};
            long long at = 0;
            if (std::sscanf(line.c_str(), "vexlo-startup-step: %31s %lld", what, &at) == 2) {
                start.stepsMs.emplace_back(what, static_cast<double>(at - t0) / 1000.0);
                continue;
            }
            if (std::sscanf(line.c_str(), "vexlo-startup: %31s %lld", what, &at) != 2) continue;
            const double ms = static_cast<double>(at - t0) / 1000.0;
            if (!std::strcmp(what, "window-mapped") && !start.mappedMs) start.mappedMs = ms;
            if (!std::strcmp(what, "page-shown") && !start.shownMs) start.shownMs = ms;
        }
    }
    kill(-pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100'000);
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    if (!start.mappedMs || (wantPage && !start.shownMs))
        std::fprintf(stderr, "%s did not report its start within 60 seconds\n", program.c_str());
    return start;
}

struct Series {
    std::vector<double> mapped, shown;
    std::vector<std::pair<std::string, std::vector<double>>> steps;
    void Add(const Start& s) {
        if (s.mappedMs) mapped.push_back(*s.mappedMs);
        if (s.shownMs) shown.push_back(*s.shownMs);
        for (const auto& [name, ms] : s.stepsMs) {
            auto it = std::find_if(steps.begin(), steps.end(), [&](const auto& step) { return step.first == name; });
            if (it == steps.end()) it = steps.insert(steps.end(), {name, {}});
            it->second.push_back(ms);
        }
    }
    void PrintSteps(const char* program) const {
        if (steps.empty()) return;
        std::fprintf(stderr, "%s, median moment each step of its start ended:", program);
        for (const auto& [name, ms] : steps) std::fprintf(stderr, " %s %.0f ms,", name.c_str(), Median(ms));
        std::fprintf(stderr, " first window mapped %.0f ms, start page shown %.0f ms\n", Median(mapped), Median(shown));
    }
};

void Row(const char* what, double ours, const char* reference, double theirs) {
    std::printf("| %s | %.0f ms | %s: %.0f ms | %.2fx |\n", what, ours, reference, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s RUNS VEXLO BARE_GTK BARE_WEBKIT\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string vexlo = argv[2], bareGtk = argv[3], bareWebKit = argv[4];

    std::string pattern = "/tmp/vexlo-startup-XXXXXX";
    const fs::path root = mkdtemp(pattern.data());
    setenv("VEXLO_HOME", (root / "work").c_str(), 1);
    setenv("VEXLO_REGISTRY", (root / "registry").c_str(), 1);
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", root.c_str(), 1);
    setenv("VEXLO_TEMP_DIR", root.c_str(), 1);
    setenv("VEXLO_STARTUP_TIMES", "1", 1);

    // The first start of each prepares the working folder and fills the
    // file cache; it is not counted.
    TimeOneStart(vexlo, true);
    TimeOneStart(bareGtk, false);
    TimeOneStart(bareWebKit, true);
    Series ours, gtk, webkit;
    for (int i = 0; i < runs; ++i) {
        ours.Add(TimeOneStart(vexlo, true));
        gtk.Add(TimeOneStart(bareGtk, false));
        webkit.Add(TimeOneStart(bareWebKit, true));
    }
    fs::remove_all(root);
    ours.PrintSteps("Vexlo");
    webkit.PrintSteps("The bare WebKitGTK program");
    if (ours.shown.empty() || gtk.mapped.empty() || webkit.shown.empty()) return 1;
    Row("start to the first window mapped", Median(ours.mapped), "a bare GTK window", Median(gtk.mapped));
    Row("start to the start page shown", Median(ours.shown), "a bare WebKitGTK program showing it",
        Median(webkit.shown));
    return 0;
}
