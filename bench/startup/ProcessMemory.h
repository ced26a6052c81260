#pragma once
// The peak resident memory (VmHWM) of a process and of every process it
// started, read from /proc: for a WebKitGTK program, the program itself, its
// web process and its network process.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct TreeMemory {
    long totalKiB = 0;    // the sum of the peaks of all processes
    long programKiB = 0;  // the root process alone
    int processes = 0;
    std::string names;  // the processes' names, in the order they were read
};

inline long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

inline pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

inline TreeMemory PeakMemoryOfTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        children.emplace(ParentOf(pid), pid);
    }
    TreeMemory memory;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        const long peak = PeakKiB(pid);
        memory.totalKiB += peak;
        if (pid == root) memory.programKiB = peak;
        ++memory.processes;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        memory.names += (memory.names.empty() ? "" : ",") + name;
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) pending.push_back(it->second);
    }
    return memory;
}

inline void PrintTreeMemory(const char* who) {
    const TreeMemory m = PeakMemoryOfTree(getpid());
    std::printf("memory %s %ld %ld %d %s\n", who, m.totalKiB, m.programKiB, m.processes, m.names.c_str());
    std::fflush(stdout);
}

}  // namespace
