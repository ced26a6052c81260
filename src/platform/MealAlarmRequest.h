#pragma once
// The meal alarms follow the daily meal plan: after every write of a daily
// meal record the page calls RequestMealAlarmReschedule(), which stops the
// pending meal alarm, waits one second on the program clock and schedules the
// next alarm from today's plan. Without a running alarm scheduler (tests of a
// controller alone) the call does nothing.
#include <functional>

namespace vexlo::platform {

void RequestMealAlarmReschedule();
// The program's alarm scheduler installs itself here (empty to remove).
void SetMealAlarmRescheduler(std::function<void()> reschedule);

}  // namespace vexlo::platform
