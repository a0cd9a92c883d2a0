#pragma once

// Private part of LYR::WaitCondition. Internal to the library and its tests.

#include "corelib/thread/lyr_waitcondition.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace LYR {

// One waiting thread. The signalled flag with its condition variable stands
// in for a manual-reset event; both are guarded by the condition's lock.
struct WaitEntry {
    int m_priority = 0;
    bool m_woken = false;
    bool m_signalled = false;
    std::condition_variable m_event;
};

class WaitConditionPrivate
{
public:
    // Everything below needs m_lock held.

    // Takes an entry from the free list (or makes one) and queues it before
    // the first entry of lower priority.
    WaitEntry* Enqueue(int priority);
    // Takes the entry out of the queue, resets it and keeps it for reuse.
    void Dequeue(WaitEntry* entry);
    // Signals the first entry that is not woken yet; false when there is none.
    bool SignalFirstUnwoken();
    void SignalAll();

    std::mutex m_lock;
    std::vector<std::unique_ptr<WaitEntry>> m_queue;
    std::vector<std::unique_ptr<WaitEntry>> m_free;
    int m_handles = 0;
};

namespace detail {
// The queue rank of the calling thread: higher ranks are woken first.
int lyr_WaiterPriority();
} // namespace detail

} // namespace LYR
