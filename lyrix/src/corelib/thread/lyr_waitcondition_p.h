#pragma once

// Private part of LYR::WaitCondition. Internal to the library and its tests.

#include "corelib/thread/lyr_waitcondition.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace LYR {

// One waiting thread. m_woken is guarded by the condition's lock; m_state is
// the thread's manual-reset event, a futex word it sleeps on without the lock.
struct WaitEntry {
    enum State : int { kWaiting = 0, kSleeping = 1, kSignalled = 2 };

    int m_priority = 0;
    bool m_woken = false;
    std::atomic<int> m_state{kWaiting};
};

// Sleeping threads whose entries were signalled under the condition's lock,
// woken when this goes (declare it before the lock's guard): woken under the
// lock, they would block on it at once. An entry reused meanwhile by another
// waiter only gets a spurious wake, which it sleeps through.
class WakeList
{
public:
    WakeList() = default;
    WakeList(const WakeList&) = delete;
    WakeList& operator=(const WakeList&) = delete;
    ~WakeList();
    void Add(WaitEntry* entry);

private:
    WaitEntry* m_first[8] = {};
    int m_count = 0;
    std::vector<WaitEntry*> m_more;
};

class WaitConditionPrivate
{
public:
    // Sleeps, without the lock, until the entry is signalled or the absolute
    // CLOCK_MONOTONIC deadline (null: none) passes; true when signalled. The
    // entry must be queued.
    static bool Sleep(WaitEntry* entry, const timespec* deadline);

    // Everything below needs m_lock held.

    // Takes an entry from the free list (or makes one) and queues it before
    // the first entry of lower priority.
    WaitEntry* Enqueue(int priority);
    // Takes the entry out of the queue, resets it and keeps it for reuse.
    void Dequeue(WaitEntry* entry);
    // Signals the first entry that is not woken yet; false when there is none.
    bool SignalFirstUnwoken(WakeList* wake);
    void SignalAll(WakeList* wake);

    std::mutex m_lock;
    std::vector<std::unique_ptr<WaitEntry>> m_queue;
    std::vector<std::unique_ptr<WaitEntry>> m_free;
    int m_handles = 0;
};

namespace detail {
// The queue rank of the calling thread: higher ranks are woken first.
int lyr_WaiterPriority();

// Sleeps while the 32-bit word at `word` holds `expected`, until woken or the absolute
// CLOCK_MONOTONIC deadline (null: none) passes; false only when the deadline passed. It may also
// return for no reason, so callers check their state again.
bool lyr_FutexWait(const void* word, int expected, const timespec* deadline);
// Wakes up to `count` threads sleeping on `word`. The kernel takes the address as a key and never
// reads the memory, so it may be called after the word's owner is gone.
void lyr_FutexWake(const void* word, int count);
} // namespace detail

} // namespace LYR
