#pragma once

// The event dispatcher of a thread: it owns the thread's timers, delivers what other threads
// post to it and waits when there is nothing to do. One per thread; the application thread's
// is also the application dispatcher.

#include "corelib/kernel/lyr_namespace.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <vector>

namespace LYR {

class Thread;

class LYR_API AbsEventDispatcher : public Object
{
    LYR_OBJECT(AbsEventDispatcher, Object)

public:
    struct TimerInfo {
        int m_timerId;
        int m_interval; // as the dispatcher stores it (rounded)
        TimerType m_timerType;
    };

    ~AbsEventDispatcher() override;

    // The dispatcher of `thread`, of the calling thread for null; null when there is none.
    [[nodiscard]] static AbsEventDispatcher* instance(Thread* thread = nullptr);

    // Allocates a timer id (unique in the process, from 1, never reused) and registers the
    // timer. Returns the id, or 0 when the dispatcher refused the timer (the id is used up).
    int registerTimer(int interval, TimerType type, Object* object);

    // One processing pass; true when something was processed.
    virtual bool processEvents(int flags) = 0;
    virtual bool hasPendingEvents() = 0;
    // Starts a timer under a given id; false when refused (bad arguments, wrong thread,
    // closing down), in which case nothing is registered.
    virtual bool registerTimer(int timerId, int interval, TimerType type, Object* object) = 0;
    virtual bool unregisterTimer(int timerId) = 0;
    virtual bool unregisterTimers(Object* object) = 0;
    [[nodiscard]] virtual std::vector<TimerInfo> registeredTimers(Object* object) const = 0;
    // Any thread.
    virtual void wakeUp() = 0;
    // Ends the current pass. Any thread.
    virtual void interrupt() = 0;
    virtual void flush();
    virtual void startingUp();
    // Called by the owner before it deletes the dispatcher.
    virtual void closingDown() = 0;
    virtual bool registerEventNotifier(Object* notifier) = 0;
    virtual void unregisterEventNotifier(Object* notifier) = 0;

protected:
    // Applies the one-dispatcher rule: a second dispatcher for a thread, or a second
    // application dispatcher, fails lyr_Assert_X (the first stays).
    AbsEventDispatcher(ObjectPrivate& d, Object* parent);
};

} // namespace LYR
