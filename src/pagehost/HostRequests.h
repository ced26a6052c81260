#pragma once
// Requests a page controller makes of the program around it without knowing
// the view or the shell: opening another page, and having the meal alarms
// reschedule after the meal log wrote a day. The view and the alarms register
// what carries them out; without them a request does nothing.
#include <functional>
#include <string>

namespace vexlo {

// Opens a page of the program ("START.HTM") as a link would.
void OpenProgramPage(const std::string& name);
void SetPageOpener(std::function<void(const std::string&)> opener);

// The meal alarms as the meal log reaches them: `stopPending` stops the alarm
// timer that waits now, `scheduleNext` schedules the day's alarms again from
// the stored plans.
struct MealAlarmHooks {
    std::function<void()> stopPending;
    std::function<void()> scheduleNext;
};
void SetMealAlarmHooks(MealAlarmHooks hooks);

// After every write of a day of the meal log (and whenever the alarms are
// looked for again: an alarm shown, a new day, the clock set, the handheld
// side's data change): stops the pending meal alarm and reschedules the day's
// alarms one second later on the program clock (so a changed plan of today is
// announced at its new times). A second request within that second starts the
// second again; the alarms are scheduled once.
void RescheduleMealAlarmsAfterWrite();
// Whether a rescheduling waits for its second now.
bool MealAlarmRescheduleWaiting();

}  // namespace vexlo
