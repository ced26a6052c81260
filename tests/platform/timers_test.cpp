/*
 * Drives timers by moving the program clock by hand, so firing times can be checked exactly
 * without waiting. Each handler records the clock as it runs, which shows that Advance stops at
 * every due time on the way.
 */
#include "platform/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ProgramClock.h"

namespace vexlo::platform {
namespace {

std::string Clock() {
    const auto now = ProgramClock::Now();
    return std::to_string(now.time.hour) + ":" + std::to_string(now.time.minute) + ":" + std::to_string(now.time.second);
}

TEST(Timers, AdvancingTheClockFiresEachTimerAtItsOwnTimeUntilKilled) {
    ProgramClock::Set({{2026, 12, 31}, {23, 58, 0}});
    // Only the address matters: it identifies whose timers these are, together with the id.
    const int owner = 0;
    std::vector<std::string> fired;
    Timers::Set(&owner, 1, std::chrono::seconds(60), [&] { fired.push_back("one@" + Clock()); });
    Timers::Set(&owner, 2, std::chrono::seconds(90), [&] {
        fired.push_back("two@" + Clock());
        Timers::Kill(&owner, 2);  // a handler may kill its own timer
    });
    // From 23:58:00, timer 1 is due after 60, 120 and 180 seconds and timer 2 after 90; the
    // remaining 20 seconds end at 0:01:20.
    Timers::Advance(std::chrono::seconds(200));
    EXPECT_EQ(fired, (std::vector<std::string>{"one@23:59:0", "two@23:59:30", "one@0:0:0", "one@0:1:0"}));
    EXPECT_EQ(ProgramClock::Today(), (Date{2027, 1, 1}));
    EXPECT_EQ(Clock(), "0:1:20");
    EXPECT_TRUE(Timers::IsSet(&owner, 1));
    EXPECT_FALSE(Timers::IsSet(&owner, 2));

    // Setting an id again restarts it from now.
    Timers::Set(&owner, 1, std::chrono::seconds(30), [&] { fired.push_back("again@" + Clock()); });
    // Restarted at 0:01:20, the timer is due at 0:01:50, so 29 seconds are one too few.
    Timers::Advance(std::chrono::seconds(29));
    EXPECT_EQ(fired.size(), 4u);
    Timers::Advance(std::chrono::seconds(1));
    EXPECT_EQ(fired.back(), "again@0:1:50");
    Timers::KillAll(&owner);
    Timers::Advance(std::chrono::hours(1));
    EXPECT_EQ(fired.size(), 5u);
    // The clock is shared by the whole process, so the test lets go of it when done.
    ProgramClock::Release();
}

}  // namespace
}  // namespace vexlo::platform
