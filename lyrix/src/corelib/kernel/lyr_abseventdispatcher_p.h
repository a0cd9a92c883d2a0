#pragma once

// The timers of an object bound to another thread, on their way to that thread's
// dispatcher. Internal to the library and its tests.

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"

#include <vector>

namespace LYR {

// Posted to the moved object; the posted-event delivery of its new thread registers the
// timers there under their ids before any handler sees it. Dropped with the object's other
// queued events when it is deleted first.
class TimerRebindEvent : public ProcessEvent
{
public:
    static constexpr int kType = 499;

    explicit TimerRebindEvent(std::vector<AbsEventDispatcher::TimerInfo> timers)
        : ProcessEvent(static_cast<EventType>(kType)), m_timers(std::move(timers))
    {
    }

    // Registers the timers with the calling thread's dispatcher for `object`; refused ones
    // leave the object's running timers.
    void Apply(Object* object) const;

    std::vector<AbsEventDispatcher::TimerInfo> m_timers;
};

} // namespace LYR
