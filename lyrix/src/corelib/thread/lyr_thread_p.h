#pragma once

// Runtime data of a thread: its id, its posted events and the loops and dispatcher that
// deliver them. Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace LYR {

class AbsEventDispatcher;
class MutexPool;
class EventLoop;
class ProcessEvent;

// One queued event; the event is owned, and null once delivered, removed or moved.
struct PostEvent {
    Object* m_receiver;
    ProcessEvent* m_event;
    int m_priority;
};

// The posted events of one thread, in delivery order, with the counters of the sending
// passes (see BaseApplicationPrivate::SendPostedEvents).
class PostEventList : public std::vector<PostEvent>
{
public:
    int m_recursion = 0;       // sending passes running
    int m_startOffset = 0;     // first entry a full pass has not handled yet
    int m_insertionOffset = 0; // entries from here on were posted during the current pass
};

class LYR_API ThreadData
{
public:
    // Takes the next id of the process-wide counter (from 1).
    ThreadData();
    // Deletes the events still queued.
    ~ThreadData();
    ThreadData(const ThreadData&) = delete;
    ThreadData& operator=(const ThreadData&) = delete;

    // The data of `thread`; a null thread fails lyr_Assert_X ("thread != 0").
    [[nodiscard]] static ThreadData* Get(Thread* thread);
    // The data of the calling thread's Thread object, or null when it has none.
    [[nodiscard]] static ThreadData* Current();
    // Makes `thread` the calling thread's Thread object (adopting a thread that runs
    // already, such as the application's); null unbinds it.
    static void SetCurrentThreadObject(Thread* thread);

    // Makes the thread's dispatcher deliver the posted events. Any thread.
    void WakeUp();
    // Records the thread's dispatcher (null clears it); WakeUp never reaches a dispatcher
    // after it was cleared here.
    void SetEventDispatcher(AbsEventDispatcher* dispatcher);

    int m_loopLevel = 0;
    int m_scopeLevel = 0;
    const int m_id;
    std::atomic<bool> m_quitNow{false};
    std::atomic<AbsEventDispatcher*> m_eventDispatcher{nullptr}; // not owned
    std::vector<EventLoop*> m_eventLoops;                        // innermost last
    PostEventList m_postEventList;                               // under m_postEventMutex
    Mutex m_postEventMutex;
    bool m_canWait = true;       // under m_postEventMutex
    void** m_storage = nullptr;  // the thread-storage table, made on the first Set
    std::mutex m_dispatcherLock; // orders WakeUp against SetEventDispatcher
};

namespace detail {
// Unwinds a thread whose termination is carried out; caught by the thread entry only.
struct ThreadTermination {};
} // namespace detail

class LYR_API ThreadPrivate : public ObjectPrivate
{
public:
    ThreadPrivate();
    ~ThreadPrivate() override;

    // The Thread registered under `id`; null for an unknown id and after the registry is
    // gone at process exit.
    [[nodiscard]] static Thread* threadForId(int id);
    // Ends the calling thread (throws detail::ThreadTermination) when its Thread has a
    // termination pending and enabled; the sleeps and the event loops call it.
    static void CheckTermination();
    // The logical priority of the calling thread: its Thread's, Normal for any other.
    [[nodiscard]] static int CurrentPriority();
    // The process-wide mutex pool, or null outside initialize..cleanup; `use` runs with the
    // pool kept alive.
    static void WithMutexPool(void (*use)(MutexPool* pool, void* context), void* context);

    // The end of the thread, on the thread itself: signals, dispatcher, storage.
    void Finish();

    mutable Mutex m_lock; // guards the fields below
    bool m_running = false;
    bool m_finished = false;
    bool m_terminated = false;
    unsigned int m_stackSize = 0;
    unsigned long m_threadId = 0;
    int m_waiters = 0;
    bool m_terminationEnabled = true;
    bool m_terminationPending = false;
    std::atomic<int> m_priority{Thread::NormalPriority};

    // The system thread's end, for wait: set last thing by the thread.
    std::mutex m_endLock;
    std::condition_variable m_endSignal;
    bool m_ended = true;

    ThreadData m_data;
};

} // namespace LYR
