#pragma once
// The meal alarms: while the program runs, visible or hidden, each planned
// meal and supplement of today (the plan rows of the daily meal log, all
// users) is announced at its time with the "Meal Alarm" dialog and, unless
// muted, a tone signal. Every timer runs on the program clock.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlarmSchedule.h"

namespace vexlo {
class DbSession;
}

namespace vexlo::shell {

struct AlarmUser {
    int id = 0;
    std::string name;
};

class CMealAlarms {
public:
    CMealAlarms();  // opens its own connection, arms the day change and schedules the first alarm
    ~CMealAlarms();
    CMealAlarms(const CMealAlarms&) = delete;
    CMealAlarms& operator=(const CMealAlarms&) = delete;

    // Reads the users (id order, at most five); a user not seen before sounds.
    void RefreshUserTable();
    [[nodiscard]] const std::vector<AlarmUser>& Users() const { return users_; }

    // Stops the pending alarm, waits one second on the program clock, then
    // arms the alarm timer for the next planned meal or supplement of today.
    void ScheduleNextAlarm();
    // Timer 999 for the next midnight.
    void ArmDayChangeTimer();
    // The system clock was set: the day change and the next alarm again.
    void OnSystemTimeChange();

    // The mute table, kept by user id, and mute all.
    void SetUserSound(int userId, bool on);
    [[nodiscard]] bool UserSound(int userId) const;
    void SetMuteAll(bool on) { muteAll_ = on; }
    [[nodiscard]] bool MuteAll() const { return muteAll_; }
    // During the first minute of a new day (the tray menu stays closed).
    [[nodiscard]] bool InRollover() const { return rollover_; }

    // Runs before the dialog opens (the frame brings the window forward and,
    // when it is hidden, shows a desktop notification with the text).
    void SetBeforeDialog(std::function<void(const std::string& text)> before) { beforeDialog_ = std::move(before); }

    // Today's plan rows as stored (for the schedule and the due list).
    std::vector<PlanRow> ReadTodaysPlan();

private:
    void ArmNextAlarm();
    void OnAlarm();
    void OnDayChange();
    std::string MealText(const DueEntry& entry, std::size_t nameLength);
    void ShowDialog(const std::string& text);

    std::unique_ptr<DbSession> db_;
    std::vector<AlarmUser> users_;
    std::map<int, bool> sound_;  // by user id
    bool muteAll_ = false;
    bool rollover_ = false;
    bool midnightMealDone_ = false;
    std::optional<NextAlarm> next_;
    std::function<void(const std::string&)> beforeDialog_;
};

}  // namespace vexlo::shell
