#pragma once

// Runtime data of a thread: its id, its posted events and the loops and dispatcher that
// deliver them. Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread.h"

#include <atomic>
#include <vector>

namespace LYR {

class AbsEventDispatcher;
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

    // Makes the thread's dispatcher deliver the posted events.
    void WakeUp();

    int m_loopLevel = 0;
    int m_scopeLevel = 0;
    const int m_id;
    std::atomic<bool> m_quitNow{false};
    std::atomic<AbsEventDispatcher*> m_eventDispatcher{nullptr}; // not owned
    std::vector<EventLoop*> m_eventLoops;                        // innermost last
    PostEventList m_postEventList;                               // under m_postEventMutex
    Mutex m_postEventMutex;
    bool m_canWait = true; // under m_postEventMutex
};

class LYR_API ThreadPrivate : public ObjectPrivate
{
public:
    ThreadPrivate();
    ~ThreadPrivate() override;

    // The Thread registered under `id`; null for an unknown id and after the registry is
    // gone at process exit.
    [[nodiscard]] static Thread* threadForId(int id);

    ThreadData m_data;
};

} // namespace LYR
