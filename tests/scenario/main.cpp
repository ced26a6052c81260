// vexlo-scenario: runs scenario files against the real program, each in a
// fresh process with a fresh working folder, settings file and ODBC
// configuration, on a virtual display when there is no display.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ScenarioRunner.h"

namespace {

// Runs one file in a child process; returns its result line.
std::string RunInChild(const std::string& file, int timeoutSeconds) {
    int fds[2];
    if (pipe(fds) != 0) return "FAIL " + file + ":0: cannot create a pipe";
    const pid_t pid = fork();
    if (pid < 0) return "FAIL " + file + ":0: cannot start a process";
    if (pid == 0) {
        close(fds[0]);
        const std::string line = vexlo::scenario::RunScenarioFile(file);
        [[maybe_unused]] auto written = write(fds[1], line.data(), line.size());
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = time(nullptr) + timeoutSeconds;
    for (;;) {
        const int remaining = static_cast<int>(deadline - time(nullptr));
        if (remaining <= 0 || poll(&p, 1, remaining * 1000) <= 0) {
            kill(pid, SIGKILL);
            out = "FAIL " + file + ":0: the scenario did not finish within " + std::to_string(timeoutSeconds) + " s";
            break;
        }
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out.empty()) out = "FAIL " + file + ":0: the program ended unexpectedly";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: vexlo-scenario FILE...\n";
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("VEXLO_SCENARIO_NESTED")) {
        // No display: run again inside a virtual one.
        setenv("VEXLO_SCENARIO_NESTED", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::cerr << "vexlo-scenario: there is no display and xvfb-run could not be started\n";
        return 2;
    }
    int passed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string line = RunInChild(argv[i], 300);
        std::cout << line << "\n" << std::flush;
        (line.rfind("PASS ", 0) == 0 ? passed : failed)++;
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
