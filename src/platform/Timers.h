#pragma once
// Timers with ids, per owner, as window timers work: each fires every interval
// until it is killed; setting an id again restarts it. They follow the program
// clock: while the clock runs they fire on the main loop, and while it is
// frozen (tests, scenarios) they fire only when the clock is advanced, in the
// order they fall due.
#include <chrono>
#include <functional>

namespace vexlo::platform {

class Timers {
public:
    static void Set(const void* owner, unsigned id, std::chrono::milliseconds interval, std::function<void()> fire);
    static void Kill(const void* owner, unsigned id);
    static void KillAll(const void* owner);
    [[nodiscard]] static bool IsSet(const void* owner, unsigned id);
    // Moves the program clock forward, firing every timer that falls due on
    // the way, each at its own time; freezes the clock if it was running.
    static void Advance(std::chrono::milliseconds by);
};

}  // namespace vexlo::platform
