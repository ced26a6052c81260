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
#include "support/VirtualDisplay.h"

namespace {

// Runs one file in this program started afresh: a child that went on from
// fork() would inherit the state of threads it does not have (the web
// engine's allocator starts one when its library is loaded, and a lock it
// held at the fork stays held in the child for ever).
int RunOneFile(const std::string& file, int fd) {
    const auto send = [&](const std::string& line) {
        [[maybe_unused]] auto written = write(fd, line.data(), line.size());
    };
    const std::string result =
        vexlo::scenario::RunScenarioFile(file, [&](int line) { send("@" + std::to_string(line) + "\n"); });
    send("=" + result + "\n");
    close(fd);
    _exit(0);
}

constexpr const char* kChildOption = "--run-one";
constexpr int kChildFd = 3;

// Runs one file in a child process; returns its result line. The child
// reports each step's line before running it ("@N") and ends with its result
// ("=PASS ..." or "=FAIL ..."); the result ends the wait even when programs
// the scenario started still hold the pipe.
std::string RunInChild(const std::string& self, const std::string& file, int timeoutSeconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "FAIL " + file + ":0: cannot create a pipe";
    // Everything the child needs is made before the fork: it only moves the
    // pipe to its place and starts this program again.
    std::string selfArg = self, option = kChildOption, fileArg = file;
    char* const childArgv[] = {selfArg.data(), option.data(), fileArg.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0) return "FAIL " + file + ":0: cannot start a process";
    if (pid == 0) {
        // The copy dup2 makes stays open across exec; the pipe's own end may
        // already be that descriptor, whose close-on-exec is cleared instead.
        if (fds[1] == kChildFd ? fcntl(kChildFd, F_SETFD, 0) < 0 : dup2(fds[1], kChildFd) < 0) _exit(127);
        execv("/proc/self/exe", childArgv);
        _exit(127);
    }
    close(fds[1]);
    std::string pending, result;
    int lastLine = 0;
    char buf[4096];
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = time(nullptr) + timeoutSeconds;
    while (result.empty()) {
        const int remaining = static_cast<int>(deadline - time(nullptr));
        if (remaining <= 0 || poll(&p, 1, remaining * 1000) <= 0) {
            result = "FAIL " + file + ":" + std::to_string(lastLine) + ": the step did not finish within " +
                     std::to_string(timeoutSeconds) + " s";
            break;
        }
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            result = "FAIL " + file + ":" + std::to_string(lastLine) + ": the program ended unexpectedly";
            break;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; result.empty() && (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind('@', 0) == 0) lastLine = std::atoi(line.c_str() + 1);
            else if (line.rfind('=', 0) == 0) result = line.substr(1);
        }
    }
    close(fds[0]);
    kill(pid, SIGKILL);  // harmless when it has ended
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: vexlo-scenario FILE...\n";
        return 2;
    }
    if (argc == 3 && std::strcmp(argv[1], kChildOption) == 0) return RunOneFile(argv[2], kChildFd);
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_SCENARIO_NESTED")) {
        // No display: run again inside a virtual one.
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_SCENARIO_NESTED");
        std::cerr << "vexlo-scenario: there is no display and none could be started\n";
        return 2;
    }
    int passed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string line = RunInChild(argv[0], argv[i], 150);
        std::cout << line << "\n" << std::flush;
        (line.rfind("PASS ", 0) == 0 ? passed : failed)++;
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
