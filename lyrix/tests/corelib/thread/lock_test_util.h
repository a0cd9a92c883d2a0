#pragma once

// Helpers for the lock tests: polling for a state another thread reaches,
// and a look into a wait condition's queue.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/thread/lyr_waitcondition_p.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace LYR::test {

// True once pred holds; false after the time limit (a hang becomes a failure).
inline bool Eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Queued waiters that no notify has reached yet.
inline int UnwokenWaiters(const WaitCondition& cond)
{
    WaitConditionPrivate* d = cond.lyr_d();
    std::lock_guard<std::mutex> guard(d->m_lock);
    int n = 0;
    for (const auto& e : d->m_queue)
        n += e->m_woken ? 0 : 1;
    return n;
}

inline int QueuedWaiters(const WaitCondition& cond)
{
    WaitConditionPrivate* d = cond.lyr_d();
    std::lock_guard<std::mutex> guard(d->m_lock);
    return static_cast<int>(d->m_queue.size());
}

// The message of the assertion that f throws, or "" when it throws none.
template <typename F>
std::string AssertionText(F&& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        return e.message().c_str();
    }
    return std::string();
}

} // namespace LYR::test
