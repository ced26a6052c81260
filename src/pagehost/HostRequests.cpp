/*
 * Keeps the registered page opener and alarm hooks in function-local statics, built on first use,
 * and forwards requests to them. An unregistered hook is skipped, while the reschedule wait still
 * runs its second.
 */
#include "HostRequests.h"

#include <chrono>

#include "platform/Timers.h"

namespace vexlo {

namespace {
std::function<void(const std::string&)>& Opener() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

MealAlarmHooks& AlarmHooks() {
    static MealAlarmHooks hooks;
    return hooks;
}

// Owner and id of the one-second wait before the alarms are scheduled again.
const int kRescheduleOwner = 0;
constexpr unsigned kRescheduleTimer = 1;
constexpr std::chrono::milliseconds kRescheduleWait{1000};
}  // namespace

void OpenProgramPage(const std::string& name) {
    if (Opener()) Opener()(name);
}

void SetPageOpener(std::function<void(const std::string&)> opener) { Opener() = std::move(opener); }

void SetMealAlarmHooks(MealAlarmHooks hooks) { AlarmHooks() = std::move(hooks); }

void RescheduleMealAlarmsAfterWrite() {
    if (AlarmHooks().stopPending) AlarmHooks().stopPending();
    platform::Timers::Set(&kRescheduleOwner, kRescheduleTimer, kRescheduleWait, [] {
        // The timer is removed before the hook runs, so MealAlarmRescheduleWaiting is already
        // false during scheduleNext, and a request made from inside the hook starts a new wait
        // that nothing here cancels.
        platform::Timers::Kill(&kRescheduleOwner, kRescheduleTimer);
        if (AlarmHooks().scheduleNext) AlarmHooks().scheduleNext();
    });
}

bool MealAlarmRescheduleWaiting() { return platform::Timers::IsSet(&kRescheduleOwner, kRescheduleTimer); }

}  // namespace vexlo
