#include "Timers.h"

#include <glib.h>

#include <map>
#include <memory>
#include <utility>

#include "ProgramClock.h"

namespace vexlo::platform {

namespace {
using Key = std::pair<const void*, unsigned>;

struct Timer {
    std::chrono::milliseconds interval{};
    std::function<void()> fire;
    long long due = 0;  // program-clock milliseconds
    guint source = 0;
};

std::map<Key, std::shared_ptr<Timer>>& All() {
    static std::map<Key, std::shared_ptr<Timer>> timers;
    return timers;
}

// Timers run on the clock's instants, not on its wall time: an interval is
// real time, across a change to or from summer time too.
long long NowMs() { return ProgramClock::InstantMs(); }

void Remove(const Key& key) {
    auto& all = All();
    const auto it = all.find(key);
    if (it == all.end()) return;
    if (it->second->source) g_source_remove(it->second->source);
    all.erase(it);
}

gboolean OnRealTime(gpointer data) {
    // A frozen clock does not move with real time; Advance fires the timer then.
    if (ProgramClock::IsFrozen()) return G_SOURCE_CONTINUE;
    const auto* key = static_cast<const Key*>(data);
    const auto it = All().find(*key);
    if (it == All().end()) return G_SOURCE_REMOVE;
    const std::shared_ptr<Timer> timer = it->second;  // the handler may kill it
    timer->due = NowMs() + timer->interval.count();
    timer->fire();
    // If the handler killed or replaced this timer, its source is already destroyed and this
    // result does not revive it.
    return G_SOURCE_CONTINUE;
}
}  // namespace

void Timers::Set(const void* owner, unsigned id, std::chrono::milliseconds interval, std::function<void()> fire) {
    const Key key{owner, id};
    Remove(key);
    auto timer = std::make_shared<Timer>();
    timer->interval = interval.count() > 0 ? interval : std::chrono::milliseconds(1);
    timer->fire = std::move(fire);
    timer->due = NowMs() + timer->interval.count();
    // The source owns this copy of the key, and GLib runs the deleter when the source is
    // destroyed.
    timer->source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(timer->interval.count()), OnRealTime,
                                       new Key(key), [](gpointer k) { delete static_cast<Key*>(k); });
    All()[key] = std::move(timer);
}

void Timers::Kill(const void* owner, unsigned id) { Remove({owner, id}); }

void Timers::KillAll(const void* owner) {
    // Keys are collected first because Remove erases from the map being walked.
    std::vector<Key> keys;
    for (const auto& [key, timer] : All())
        if (key.first == owner) keys.push_back(key);
    for (const auto& key : keys) Remove(key);
}

bool Timers::IsSet(const void* owner, unsigned id) { return All().count({owner, id}) != 0; }

void Timers::Advance(std::chrono::milliseconds by) {
    const long long target = NowMs() + by.count();
    for (;;) {
        std::shared_ptr<Timer> next;
        for (const auto& [key, timer] : All())
            if (timer->due <= target && (!next || timer->due < next->due)) next = timer;
        if (!next) break;
        // A timer found late (set while an earlier handler ran) fires now,
        // never in the clock's past.
        if (next->due > NowMs()) ProgramClock::SetInstantMs(next->due);
        next->due = NowMs() + next->interval.count();
        next->fire();
    }
    // A handler may have advanced the clock further (a modal dialog that kept
    // the program running): the clock never goes back.
    if (NowMs() < target) ProgramClock::SetInstantMs(target);
}

}  // namespace vexlo::platform
