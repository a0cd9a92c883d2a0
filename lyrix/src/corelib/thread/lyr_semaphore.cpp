#include "corelib/thread/lyr_semaphore.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_semaphore_p.h"
#include "corelib/thread/lyr_waitcondition_p.h"

#include <climits>

namespace LYR {

namespace {

void lyr_CheckCount(int n, const char* place)
{
    if (n < 0)
        lyr_Assert_X("n >= 0", __FILE__, __LINE__, place, "parameter 'n' must be non-negative");
}

} // namespace

Semaphore::Semaphore(int n)
{
    lyr_CheckCount(n, "Semaphore");
    m_d = std::make_unique<SemaphorePrivate>(n);
}

Semaphore::~Semaphore() = default;

void Semaphore::acquire(int n)
{
    lyr_CheckCount(n, "Semaphore::acquire");
    SemaphorePrivate& d = *m_d;
    std::uint64_t state = d.m_state.load(std::memory_order_relaxed);
    bool counted = false;
    for (;;) {
        if (SemaphorePrivate::Count(state) >= n) {
            const std::uint64_t taken = state - std::uint64_t(n) - (counted ? SemaphorePrivate::kOneWaiter : 0);
            if (d.m_state.compare_exchange_weak(state, taken, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        // Counted in the same word as the count: a release that adds to the count after this
        // sees a waiter and wakes; one before it makes the step fail, and the count is looked at again.
        if (!counted) {
            if (!d.m_state.compare_exchange_weak(state, state + SemaphorePrivate::kOneWaiter,
                                                 std::memory_order_relaxed, std::memory_order_relaxed))
                continue;
            counted = true;
            state += SemaphorePrivate::kOneWaiter;
        }
        // Sleeps only while the count is still the one just found short; a release changes it before
        // it wakes, so its wake cannot slip in between.
        detail::lyr_FutexWait(d.CountWord(), SemaphorePrivate::Count(state), nullptr);
        state = d.m_state.load(std::memory_order_relaxed);
    }
}

void Semaphore::release(int n)
{
    lyr_CheckCount(n, "Semaphore::release");
    SemaphorePrivate& d = *m_d;
    const void* word = d.CountWord();
    std::uint64_t state = d.m_state.load(std::memory_order_relaxed);
    do {
        // Signed overflow would be undefined; refuse it with the count unchanged.
        if (n > INT_MAX - SemaphorePrivate::Count(state)) {
            lyr_Assert_X("n <= INT_MAX - available", __FILE__, __LINE__, "Semaphore::release",
                         "the count would overflow");
            return;
        }
    } while (!d.m_state.compare_exchange_weak(state, state + std::uint64_t(n), std::memory_order_release,
                                              std::memory_order_relaxed));
    // From here the semaphore may be gone (its acquirer may destroy it at once): only the word's
    // address goes to the kernel. Every blocked acquirer wakes and checks its own n again.
    if (SemaphorePrivate::Waiters(state) != 0)
        detail::lyr_FutexWake(word, INT_MAX);
}

int Semaphore::Available() const
{
    return SemaphorePrivate::Count(m_d->m_state.load(std::memory_order_acquire));
}

} // namespace LYR
