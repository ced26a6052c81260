/*
 * Checks how the next alarm is found and timed, from parsing stored times to the wording and sound
 * of the alarm, and at the end how tips are numbered. The timer tests set ProgramClock to a fixed
 * local time and compare delays or move time on with Timers::Advance, so nothing waits for real
 * time. The clock, the timers and the TZ variable belong to the whole process, so a test that
 * changes them has to put them back. The search tests need none of this, as they pass the time of
 * day to FindNextAlarm themselves.
 */
#include "shell/AlarmSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramClock.h"
#include "platform/Timers.h"

namespace vexlo::shell {
namespace {

// Builds a slot for meals and supplements alike. The time goes through ParseSlotTime, so a bad
// text such as "24:10:00" leaves the slot without a time instead of failing here.
PlanSlot Meal(int ref, const char* time, std::vector<int> items = {}) {
    PlanSlot slot;
    slot.ref = ref;
    slot.time = ParseSlotTime(time);
    slot.items = std::move(items);
    return slot;
}

// Runs with the local time zone set to one with summer time, and puts the
// zone and the clock back afterwards.
class InZone {
public:
    explicit InZone(const char* zone) {
        // Copied into a string, since the setenv below may invalidate the pointer getenv returned.
        // If TZ was not set, old_ stays empty and the destructor removes the variable again.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~InZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        // Done here so that tests using InZone may set the clock without releasing it, even when
        // an ASSERT leaves them early.
        ProgramClock::Release();
    }

private:
    std::optional<std::string> old_;
};

// The day change is due at the next midnight and the rollover at the next full minute. At 12:30:15
// there are 11:29:45 left, which is 41,385 s, and 45 s to 12:31. Exactly on a boundary the delay
// is a whole day or minute, not 0. UTC keeps each of these days at 24 hours.
TEST(AlarmTimers, DayChangeAndRolloverDelays) {
    InZone zone("UTC");
    struct Case {
        LocalDateTime now;
        long long dayChange, rollover;
    };
    const std::vector<Case> cases = {
        {{{2026, 3, 2}, {0, 0, 0}}, 86'400'000, 60'000},
        {{{2026, 3, 2}, {23, 59, 59}}, 1'000, 1'000},
        {{{2026, 3, 2}, {12, 30, 15}}, 41'385'000, 45'000},
        {{{2026, 3, 2}, {0, 0, 1}}, 86'399'000, 59'000},
    };
    for (const auto& c : cases) {
        ProgramClock::Set(c.now);
        EXPECT_EQ(DayChangeDelayMs(), c.dayChange) << c.now.time.hour << ":" << c.now.time.minute;
        EXPECT_EQ(RolloverDelayMs(c.now.time), c.rollover);
    }
}

TEST(AlarmTimers, TheDayChangeComesAtLocalMidnightOnTheDaysTheClocksChange) {
    InZone zone("Europe/Berlin");
    // 29 March 2026 has 23 hours there, 25 October 2026 has 25.
    const struct {
        LocalDateTime now;
        long long dayChange;
    } cases[] = {
        {{{2026, 3, 29}, {0, 0, 0}}, 23 * 3'600'000LL},
        {{{2026, 3, 29}, {1, 30, 0}}, (21 * 60 + 30) * 60'000LL},
        {{{2026, 10, 25}, {0, 0, 0}}, 25 * 3'600'000LL},
        {{{2026, 10, 25}, {12, 0, 0}}, 12 * 3'600'000LL},
    };
    for (const auto& c : cases) {
        ProgramClock::Set(c.now);
        EXPECT_EQ(DayChangeDelayMs(), c.dayChange) << c.now.date.ToIso() << " " << c.now.time.hour;
    }
    // The clock itself crosses the change: an hour after 01:30 reads 03:30.
    ProgramClock::Set({{2026, 3, 29}, {1, 30, 0}});
    platform::Timers::Advance(std::chrono::hours(1));
    EXPECT_EQ(ProgramClock::Now().time, (TimeOfDay{3, 30, 0}));
    EXPECT_EQ(ProgramClock::MillisecondsUntil({{2026, 3, 29}, {3, 45, 0}}), 15 * 60'000LL);
}

// The search counts a slot at the current second as still ahead, so scheduling again at once would
// repeat the alarm. From 07:30:01 the next one is 10:00, 2:29:59 away. The integer division means
// a wait below 1000 ms would add 0 seconds and find 07:30 again.
TEST(AlarmTimers, TheOneSecondWaitKeepsAnAlarmThatJustFiredFromBeingFoundAgain) {
    std::vector<PlanRow> rows(1);
    rows[0].userId = 1;
    rows[0].meals[0] = Meal(4, "07:30:00");
    rows[0].meals[1] = Meal(6, "10:00:00");
    bool midnight = false;
    // Right at the alarm it would be found again ...
    auto at = FindNextAlarm(rows, {7, 30, 0}, midnight);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->seconds, 0);
    // ... one second later the next one is.
    at = FindNextAlarm(rows, {7, 30, kScheduleWaitMs / 1000}, midnight);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->at, (SlotTime{10, 0}));
    EXPECT_EQ(at->seconds, 2 * 3600 + 29 * 60 + 59);
}

TEST(AlarmTimers, AdvancingTheProgramClockFiresTimersSetFromAHandlerWithoutGoingBack) {
    // A handler that opens a modal dialog keeps the program running: the
    // clock may move on inside it, and the outer advance never turns it back.
    ProgramClock::Set({{2026, 3, 2}, {7, 29, 0}});
    // Only the address of this variable is used, as the key under which the timers are set and
    // killed.
    const int owner = 0;
    std::vector<std::string> fired;
    const auto clock = [] {
        const auto t = ProgramClock::Now().time;
        return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
    };
    platform::Timers::Set(&owner, kAlarmTimer, std::chrono::seconds(60), [&] {
        // Killed before the same owner and id are set again below; in the other order the kill
        // would hit the new timer.
        platform::Timers::Kill(&owner, kAlarmTimer);
        fired.push_back("alarm@" + clock());
        platform::Timers::Set(&owner, kAlarmTimer, std::chrono::milliseconds(kScheduleWaitMs),
                              [&] {
                                  platform::Timers::Kill(&owner, kAlarmTimer);
                                  fired.push_back("schedule@" + clock());
                              });
        platform::Timers::Advance(std::chrono::minutes(10));  // inside the dialog
    });
    // The outer advance aims at 7:31:00. The alarm fires at 7:30:00, and its inner advance runs on
    // to 7:40:00, firing the second timer at 7:30:01 on the way. Back outside, 7:31:00 has passed
    // already, so the clock must stay at 7:40:00.
    platform::Timers::Advance(std::chrono::minutes(2));
    EXPECT_EQ(fired, (std::vector<std::string>{"alarm@7:30:0", "schedule@7:30:1"}));
    EXPECT_EQ(clock(), "7:40:0");
    // The handlers refer to this test's local variables, so no timer may outlive it.
    platform::Timers::KillAll(&owner);
    ProgramClock::Release();
}

// Both rows have a meal at 07:30, and the one met later, slot 2 of the second row, is reported.
// From 06:00:01 that is 90 minutes less one second.
TEST(NextAlarm, EarliestAheadWinsLaterSlotOrRowOnTiesAndSupplementsAreNeverSkipped) {
    std::vector<PlanRow> rows(2);
    rows[0].userId = 1;
    rows[1].userId = 2;
    rows[0].meals[0] = Meal(4, "07:30:00");
    rows[1].meals[2] = Meal(6, "07:30:00");
    bool midnight = false;
    auto next = FindNextAlarm(rows, {6, 0, 1}, midnight);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->userId, 2);
    EXPECT_EQ(next->slot, 2);
    EXPECT_EQ(next->kind, SlotKind::Meal);
    EXPECT_EQ(next->seconds, 90 * 60 - 1);
    // An earlier supplement of another row is found, whatever the meals' times.
    rows[0].supplements[5] = Meal(8, "07:00:00");
    rows[1].supplements[0] = Meal(8, "07:30");
    next = FindNextAlarm(rows, {6, 0, 1}, midnight);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, SlotKind::Supplement);
    EXPECT_EQ(next->at, (SlotTime{7, 0}));
    // Past slots, nothing planned, an empty item list or a bad time: nothing.
    std::vector<PlanRow> other(1);
    // Each slot fails for one reason: its time is past, its ref is 0, its list begins with 0, its
    // hour is 24, or its minute is 75.
    other[0].meals[0] = Meal(4, "05:00:00");
    other[0].meals[1] = Meal(0, "09:00:00");
    other[0].meals[2] = Meal(-1, "09:00:00", {0, 4});
    other[0].meals[3] = Meal(4, "24:10:00");
    other[0].meals[4] = Meal(4, "09:75:00");
    EXPECT_FALSE(FindNextAlarm(other, {6, 0, 1}, midnight));
    // The same ids as in slot 2, but with the 4 first, now count as planned.
    other[0].meals[5] = Meal(-1, "09:00:00", {4, 0});
    EXPECT_TRUE(FindNextAlarm(other, {6, 0, 1}, midnight));
}

// The search starts at 00:00:01, when a slot at 00:00:00 has just gone by; it is still reported,
// one second ahead, and the flag is set. The caller keeps that flag between searches: the call at
// 00:00:03 gets it back as true and finds nothing.
TEST(NextAlarm, AMealOrSupplementAtMidnightIsFoundOnceADay) {
    for (const SlotKind kind : {SlotKind::Meal, SlotKind::Supplement}) {
        SCOPED_TRACE(kind == SlotKind::Meal ? "meal" : "supplement");
        std::vector<PlanRow> rows(1);
        (kind == SlotKind::Meal ? rows[0].meals : rows[0].supplements)[0] = Meal(4, "00:00:00");
        bool midnight = false;
        auto next = FindNextAlarm(rows, {0, 0, 1}, midnight);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->seconds, 1);
        EXPECT_EQ(next->kind, kind);
        EXPECT_TRUE(midnight);
        EXPECT_FALSE(FindNextAlarm(rows, {0, 0, 3}, midnight));
    }
}

// Seconds may be missing and are dropped from the result, yet they are checked: 23:59:59 gives
// 23:59, while 7:30:99 is refused. A date in front is ignored.
TEST(SlotTimes, StoredTimesAreCheckedBeforeUse) {
    struct Case {
        const char* text;
        std::optional<SlotTime> want;
    };
    const std::vector<Case> cases = {
        {"07:30:00", SlotTime{7, 30}}, {"13:05", SlotTime{13, 5}},    {"1899-12-30 00:00:00", SlotTime{0, 0}},
        {"23:59:59", SlotTime{23, 59}}, {"24:00:00", std::nullopt},   {"12:60:00", std::nullopt},
        {"-1:30:00", std::nullopt},    {"", std::nullopt},            {"noon", std::nullopt},
        {"7:30:99", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSlotTime(c.text), c.want) << c.text;
    // The comma at the end adds no further id, and a 0 is kept as an id.
    EXPECT_EQ(ParseIdList("12,14,"), (std::vector<int>{12, 14}));
    EXPECT_EQ(ParseIdList("0,"), (std::vector<int>{0}));
    EXPECT_TRUE(ParseIdList("").empty());
}

TEST(AlarmText, EachEntryCarriesItsOwnUserAndTheTimeReadsOnATwelveHourClock) {
    EXPECT_EQ(TwelveHourTime({13, 5}), "1:05 PM");
    EXPECT_EQ(TwelveHourTime({0, 0}), "12:00 AM");
    EXPECT_EQ(TwelveHourTime({12, 0}), "12:00 PM");
    EXPECT_EQ(TwelveHourTime({11, 59}), "11:59 AM");
    const std::string text =
        AlarmText({{"Anna", "Oats"}, {"Bob", ItemListText({"Eggs", "Toast"}, 3)}}, SlotTime{7, 30});
    EXPECT_EQ(text, "Anna : \nOats\n\nBob : \n   Eggs\n   Toast\n\nTime: 7:30 AM");
    // The split is at the last blank line, which ends up in neither part; the one between Anna and
    // Bob stays as an empty line.
    const auto [lines, rest] = SplitAlarmText(text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Anna : ", "Oats", "", "Bob : ", "   Eggs", "   Toast"}));
    EXPECT_EQ(rest, "Time: 7:30 AM");
}

// The first argument mutes everything; the list holds true for each user who is not muted. One
// such user is enough for a sound, and an empty list is silent.
TEST(AlarmSound, SilentWithMuteAllOrWhenEveryUserConcernedIsMuted) {
    EXPECT_TRUE(AlarmSounds(false, {true}));
    EXPECT_TRUE(AlarmSounds(false, {false, true}));
    EXPECT_FALSE(AlarmSounds(false, {false, false}));
    EXPECT_FALSE(AlarmSounds(true, {true, true}));
    EXPECT_FALSE(AlarmSounds(false, {}));
}

}  // namespace
}  // namespace vexlo::shell

#include "shell/TipDialog.h"

namespace vexlo::shell {
namespace {

TEST(TipNumbers, TheFirstTipIsNeverZeroAndNextTipCyclesBackToOne) {
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        const int first = FirstTipNumber(3, seed);
        EXPECT_GE(first, 1);
        EXPECT_LE(first, 2);  // a choice of 0 becomes 1, so the last tip is never first
    }
    // With a single tip the only choice is 0, which becomes 1.
    EXPECT_EQ(FirstTipNumber(1, 7), 1);
    std::vector<int> seen;
    // Each result is fed back in as the current tip, starting from 2, so the wrap from 3 to 1 is
    // passed once.
    for (int n = 2, i = 0; i < 4; ++i) seen.push_back(n = NextTipNumber(n, 3));
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2, 3}));
    // No tips: nothing to choose, no division.
    EXPECT_EQ(FirstTipNumber(0, 42), 0);
    EXPECT_EQ(NextTipNumber(0, 0), 0);
}

}  // namespace
}  // namespace vexlo::shell
