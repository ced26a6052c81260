/*
 * Holds one replaceable callback and runs it at each reschedule request, or does nothing while
 * none is installed.
 */
#include "MealAlarmRequest.h"

namespace vexlo::platform {

namespace {
std::function<void()>& Rescheduler() {
    static std::function<void()> reschedule;
    return reschedule;
}
}  // namespace

void RequestMealAlarmReschedule() {
    if (Rescheduler()) Rescheduler()();
}

void SetMealAlarmRescheduler(std::function<void()> reschedule) { Rescheduler() = std::move(reschedule); }

}  // namespace vexlo::platform
