#pragma once

// Condition variable over LYR::Mutex. Waiters are woken highest priority
// first, equal priorities in arrival order. Copies share one condition.

#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class Mutex;
class WaitConditionPrivate;

class LYR_API WaitCondition
{
public:
    // Passed as the time, waits without limit (so does any larger value).
    static constexpr unsigned long kWaitForever = 0xFFFFFFFFul;

    WaitCondition();
    WaitCondition(const WaitCondition& other);
    WaitCondition& operator=(const WaitCondition& other);
    // The last copy reports a warning when threads still wait; they keep
    // waiting on the shared state, which lives until the last one leaves.
    ~WaitCondition();

    // The caller must hold the plain mutex; it is released while waiting and
    // held again on return. True when woken within the time. A null mutex
    // returns false; a recursive one is reported and refused (false, still
    // locked). A mutex the caller does not hold throws std::system_error.
    bool Wait(Mutex* mutex, unsigned long milliseconds = kWaitForever);
    // Wakes the first waiter in queue order that is not woken yet.
    void NotifyOne();
    void NotifyAll();

    // Internal: the shared state.
    WaitConditionPrivate* lyr_d() const { return m_d.get(); }

private:
    void ReleaseHandle();

    std::shared_ptr<WaitConditionPrivate> m_d;
};

} // namespace LYR
