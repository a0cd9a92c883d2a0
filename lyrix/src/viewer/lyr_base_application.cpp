/*
 * Manages the life of the application object and the event traffic of its thread. Posting hands an
 * event over to the list of the receiver's thread, under that thread's posted-event mutex, and
 * wakes the thread; a later pass takes entries out one at a time and delivers them with the mutex
 * released. Sent events skip the list, and apart from timer rebinds both routes lead to
 * OnProcessNotify, which asks the filters before the receiver. MaybeQuit ends the loops through a
 * posted Quit event, which leads to OnExit. The private part must exist before the dispatcher is
 * made, and the dispatcher is deleted before the instance pointer is cleared.
 */
#include "viewer/lyr_base_application.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_abseventdispatcher_p.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_windowsguieventdispatcher.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application_p.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace LYR {

namespace {

// Set before the dispatcher is made and cleared after it is deleted. Code that has run handlers
// loads it again instead of keeping a pointer, because a handler may have destroyed the
// application.
std::atomic<BaseApplication*> g_instance{nullptr};
// Set while an application is destroyed: deliveries are swallowed then.
std::atomic<bool> g_closing{false};

// The data of the receiver's thread with its posted-event mutex held, or null when the
// receiver has no thread. Re-checked under the mutex, as the receiver may move meanwhile.
ThreadData* lyr_LockPostedEvents(Object* receiver)
{
    // On a non-null result the caller must unlock m_postEventMutex; the callers do so with a small
    // guard struct, so early returns are covered.
    ObjectPrivate& d = receiver->lyr_d();
    for (;;) {
        const int id = d.m_thread;
        Thread* thread = ThreadPrivate::threadForId(id);
        if (!thread)
            return nullptr;
        ThreadData* data = ThreadData::Get(thread);
        data->m_postEventMutex.Lock();
        // The id was read without the lock. If the receiver moved in between, this is the wrong
        // thread's mutex, so it is released and the search starts again with the new id.
        if (d.m_thread == id)
            return data;
        data->m_postEventMutex.Unlock();
    }
}

// Takes the entry's event out of the queue: the caller owns it then.
ProcessEvent* lyr_TakeEvent(PostEvent& entry)
{
    // Needs the posted-event mutex, an entry that still has its event, and a living receiver,
    // whose counter is lowered here. The entry stays in the list with a null event, so the
    // positions held by running passes remain valid; walkers must skip such entries.
    ProcessEvent* event = entry.m_event;
    entry.m_event = nullptr;
    event->SetPosted(false);
    --entry.m_receiver->lyr_d().m_postedEvents;
    return event;
}

// Queues the entry: appended unless its priority is higher than the last one's, then before
// the first entry of lower priority after the insertion offset, so that equal priorities keep
// posting order and entries posted during a pass stay behind it.
void lyr_InsertEntry(PostEventList& list, const PostEvent& entry)
{
    if (list.empty() || list.back().m_priority >= entry.m_priority ||
        list.m_insertionOffset >= static_cast<int>(list.size())) {
        list.push_back(entry);
        return;
    }
    const auto from = list.begin() + list.m_insertionOffset;
    // With offset 0 and priorities 5, 0, 0, a new 3 goes before the first 0, giving 5, 3, 0, 0. A
    // new 5 would go behind the existing 5, since the search looks for a strictly lower priority.
    const auto at = std::upper_bound(from, list.end(), entry.m_priority,
                                     [](int p, const PostEvent& e) { return p > e.m_priority; });
    list.insert(at, entry);
}

// A deferred delete waits while a loop at least as deep as the one it was posted from runs,
// so a nested loop does not delete what the frames below it still use. One recorded at 0
// (posted with no library loop running, as under the host's loop) goes with any pass.
bool lyr_DeferredDeleteMustWait(const ProcessEvent* event, const ThreadData* data)
{
    if (event->GetType() != ProcessEvent::DeferredDelete)
        return false;
    const int level = static_cast<const DeferredDeleteEvent*>(event)->GetLoopLevel();
    // Recorded as 2 from a handler at loop level 1, the event is delivered by a pass at loop level
    // 1 (1 >= 2 is false) but waits in a nested loop at level 2.
    return level != 0 && data->m_loopLevel >= level;
}

// Process-wide state of the application: names, attributes, quit lock.
std::atomic<unsigned> g_attributes{0};
std::atomic<bool> g_quitLockEnabled{true};

// Guarded by m_mutex, as the names may be read and set from several threads; reach it through
// lyr_ApplicationData and check for null.
struct ApplicationData {
    Mutex m_mutex;
    String m_name;
    String m_version;
    bool m_nameSet = false;
};

// Three states: not yet made, alive, gone (at process exit).
ApplicationData* lyr_ApplicationData()
{
    static std::atomic<bool> gone{false};
    struct Holder {
        ApplicationData m_data;
        ~Holder() { gone.store(true); }
    };
    static Holder holder;
    return gone.load() ? nullptr : &holder.m_data;
}

} // namespace

// ---------------------------------------------------------------------------------------
// BaseApplicationThread

BaseApplicationThread::BaseApplicationThread() = default;

// Empty because this object stands for the thread that creates the application, which is already
// running; BaseApplicationPrivate's constructor ties the two together.
void BaseApplicationThread::run() {}

BaseApplicationThread* BaseApplicationThread::GetInstance()
{
    // Three states: not yet made, alive, gone (at process exit).
    static std::atomic<bool> gone{false};
    struct Holder {
        std::unique_ptr<BaseApplicationThread> m_thread{new BaseApplicationThread};
        ~Holder() { gone.store(true); }
    };
    static Holder holder;
    return gone.load() ? nullptr : holder.m_thread.get();
}

// ---------------------------------------------------------------------------------------
// BaseApplicationPrivate

std::atomic<AbsEventDispatcher*> BaseApplicationPrivate::m_eventDispatcher{nullptr};

BaseApplicationPrivate::BaseApplicationPrivate()
{
    // Whichever thread constructs the application becomes the application thread: the shared
    // thread object is made its current one before its data is fetched. Clearing g_closing lets
    // deliveries through again after an earlier application was destroyed.
    Thread::initialize();
    Thread* thread = BaseApplicationThread::GetInstance();
    ThreadData::SetCurrentThreadObject(thread);
    m_threadData = ThreadData::Get(thread);
    g_closing = false;
}

BaseApplicationPrivate::~BaseApplicationPrivate()
{
    if (Thread::GetCurrentThreadObject() == BaseApplicationThread::GetInstance())
        ThreadData::SetCurrentThreadObject(nullptr);
    // Events are only collected under the mutex and are deleted after it is released, so a
    // destructor that posts or removes events does not meet a held lock.
    std::vector<ProcessEvent*> gone;
    {
        MutexLocker locker(&m_threadData->m_postEventMutex);
        PostEventList& list = m_threadData->m_postEventList;
        for (PostEvent& entry : list) {
            if (entry.m_event)
                gone.push_back(lyr_TakeEvent(entry));
        }
        list.clear();
        // The thread object outlives the application, so the pass counters and the quit flag set
        // by OnExit are reset rather than left for the next application.
        list.m_recursion = 0;
        list.m_startOffset = 0;
        list.m_insertionOffset = 0;
        m_threadData->m_quitNow = false;
    }
    for (ProcessEvent* event : gone)
        delete event;
}

void BaseApplicationPrivate::SendPostedEvents(Object* receiver, int eventType, ThreadData* data)
{
    // Both -1 and 0 mean every type; from here on only 0 has to be tested.
    if (eventType == -1)
        eventType = 0;
    if (!data)
        return;
    if (receiver && receiver->lyr_d().m_thread != data->m_id) {
        Bugcheck::debugger("BaseApplication::OnProcessSendPostedEvents: Cannot send posted events for objects in "
                           "another thread",
                           __FILE__, __LINE__);
        return;
    }

    PostEventList& list = data->m_postEventList;
    MutexLocker locker(&data->m_postEventMutex);
    ++list.m_recursion;
    // The early return below keeps this value: when the receiver has nothing queued but others do,
    // the flag stays false, so their entries are not forgotten.
    data->m_canWait = list.empty();
    if (list.empty() || (receiver && receiver->lyr_d().m_postedEvents == 0)) {
        --list.m_recursion;
        return;
    }
    // Assumes that the pass will leave nothing behind. A new post, a skipped entry or an exception
    // turns it back to false, and Cleanup then wakes the thread.
    data->m_canWait = true;

    // A full pass advances the list's own start offset; a filtered one walks a copy.
    const bool fullPass = !receiver && eventType == 0;
    int localOffset = list.m_startOffset;
    // Being a reference, the cursor of a full pass is shared with nested full passes. An inner
    // pass goes on where the outer one stood, and when it erases the front of the list and resets
    // the offset, the outer cursor follows.
    int& cursor = fullPass ? list.m_startOffset : localOffset;
    // Marks the end of this pass. With three entries queued and one more posted by a handler, the
    // size becomes 4 but the loop stops at 3, so handlers that keep posting cannot hold the pass
    // forever.
    list.m_insertionOffset = static_cast<int>(list.size());

    // Runs on every way out, an exception from a handler included, with the mutex held.
    struct Cleanup {
        ThreadData* data;
        bool fullPass;
        int uncaught = std::uncaught_exceptions();
        ~Cleanup()
        {
            PostEventList& list = data->m_postEventList;
            // Compared with the count at the start, so that a pass begun while another exception
            // is already unwinding does not take that one for its own.
            if (std::uncaught_exceptions() > uncaught)
                data->m_canWait = false;
            // Only the outermost pass wakes the thread; inner ones leave the flag for it to see.
            if (--list.m_recursion == 0 && !data->m_canWait)
                data->WakeUp();
            if (fullPass && list.m_startOffset >= 0) {
                // Drops the entries already passed, whose events were taken or moved. In the case
                // of three delivered and one new, the first three go, the insertion offset becomes
                // 3 - 3 = 0 and the new entry is first for the next pass.
                list.erase(list.begin(), list.begin() + list.m_startOffset);
                list.m_insertionOffset = std::max(0, list.m_insertionOffset - list.m_startOffset);
                list.m_startOffset = 0;
            }
        }
    } cleanup{data, fullPass};

    while (cursor < static_cast<int>(list.size()) && cursor < list.m_insertionOffset) {
        PostEvent& entry = list[static_cast<std::size_t>(cursor)];
        ++cursor;
        if (!entry.m_event)
            continue;
        if ((receiver && receiver != entry.m_receiver) ||
            (eventType != 0 && eventType != entry.m_event->GetType())) {
            // The entry remains queued for a pass that matches it, so the thread must not settle
            // down to wait.
            data->m_canWait = false;
            continue;
        }
        if (lyr_DeferredDeleteMustWait(entry.m_event, data)) {
            // A filtered pass erases nothing and can leave the entry where it is. The receiver's
            // counter is untouched in both cases, as the event remains posted.
            if (fullPass) {
                // Behind this pass, as the entries it passed are erased at its end.
                const PostEvent moved = entry;
                entry.m_event = nullptr;
                lyr_InsertEntry(list, moved);
            }
            // A pass further out wakes the thread once it ends; a nested loop left by itself
            // would spin on it.
            if (list.m_recursion > 1)
                data->m_canWait = false;
            continue;
        }
        // Copied out while the mutex is held: once it is released, a post may make the list
        // reallocate and leave the entry reference dangling.
        Object* target = entry.m_receiver;
        std::unique_ptr<ProcessEvent> event(lyr_TakeEvent(entry)); // deleted even if delivery throws
        if (target->lyr_d().m_postedEvents < 0)
            lyr_Assert("r->lyr_d().m_postedEvents >= 0", __FILE__, __LINE__);
        locker.Unlock();
        struct Relock {
            // Runs on continue and on a throwing handler too, so the mutex is held again before
            // the loop condition or Cleanup touches the list.
            MutexLocker& locker;
            ~Relock() { locker.Relock(); }
        } relock{locker};
        if (event->GetType() == TimerRebindEvent::kType) {
            // Timers that followed the object here; no handler sees this one.
            static_cast<TimerRebindEvent*>(event.get())->Apply(target);
            continue;
        }
        // Loaded for each event, as an earlier handler may have destroyed the application; without
        // one the event is dropped undelivered.
        if (BaseApplication* application = g_instance.load())
            application->OnProcessNotify(target, event.get());
    }
}

void BaseApplicationPrivate::RemovePostedTimerEvent(Object* object, int timerId)
{
    if (!object)
        return;
    ThreadData* data = lyr_LockPostedEvents(object);
    if (!data)
        return;
    ProcessEvent* gone = nullptr;
    {
        struct Unlock {
            Mutex& mutex;
            ~Unlock() { mutex.Unlock(); }
        } unlock{data->m_postEventMutex};
        for (PostEvent& entry : data->m_postEventList) {
            if (!entry.m_event || entry.m_receiver != object)
                continue;
            const int type = entry.m_event->GetType();
            if ((type == ProcessEvent::Timer || type == ProcessEvent::NullTimer) &&
                static_cast<const TimerEvent*>(entry.m_event)->GetTimerId() == timerId) {
                // One match is enough: while an application exists, CompressEvent keeps a second
                // Timer event with the same id out of the queue. The event is deleted below, after
                // the mutex is released.
                gone = lyr_TakeEvent(entry);
                break;
            }
        }
    }
    delete gone;
}

// ---------------------------------------------------------------------------------------
// BaseApplication

BaseApplication::BaseApplication() : BaseApplication(*new BaseApplicationPrivate) {}

BaseApplication::BaseApplication(BaseApplicationPrivate& d) : Object(d, nullptr)
{
    g_instance = this;
    // The application thread's dispatcher: the host's message loop pumps it from now on.
    if (!BaseApplicationPrivate::m_eventDispatcher.load()) {
        try {
            // Called on the private object, which is already complete, so the override in
            // WinApplicationPrivate is the one that runs even though the public object is still
            // under construction.
            d.CreateEventDispatcher();
        } catch (...) {
            g_instance = nullptr;
            // The destructor of a half-built object does not run, so the instance pointer has to
            // be cleared here or it would dangle.
            throw;
        }
    }
    AbsEventDispatcher* dispatcher = BaseApplicationPrivate::m_eventDispatcher.load();
    if (!dispatcher) {
        g_instance = nullptr;
        lyr_Assert("BaseApplicationPrivate::m_eventDispatcher != 0", __FILE__, __LINE__);
    }
    Thread* thread = BaseApplicationThread::GetInstance();
    if (dispatcher->GetThread() != thread)
        dispatcher->BindWithThread(thread);
    d.m_threadData->SetEventDispatcher(dispatcher);
}

void BaseApplicationPrivate::DeleteEventDispatcher()
{
    AbsEventDispatcher* dispatcher = m_eventDispatcher.load();
    if (!dispatcher)
        return;
    // Detached from the thread first, so that nothing reaches the dispatcher through the thread's
    // data while it closes down.
    if (m_threadData->m_eventDispatcher.load() == dispatcher)
        m_threadData->SetEventDispatcher(nullptr);
    // This runs during destruction, where an escaping exception would end the process; the
    // dispatcher is deleted whether or not closing down succeeded.
    try {
        dispatcher->closingDown();
    } catch (...) {
    }
    delete dispatcher;
    // CreateEventDispatcher installs a new dispatcher only over null, so without this a later
    // application would bind a deleted one. It also makes a repeated call return at once.
    m_eventDispatcher = nullptr;
}

BaseApplication::~BaseApplication()
{
    // The dispatcher closes down while the instance is still reachable. Only then does g_closing
    // make later deliveries count as handled, until the next application's private part is
    // constructed.
    lyr_d().DeleteEventDispatcher();
    g_instance = nullptr;
    g_closing = true;
    Thread::cleanup();
}

int BaseApplication::OnExec()
{
    BaseApplication* application = g_instance.load();
    if (!application)
        return -1;
    ThreadData* data = application->lyr_d().m_threadData;
    if (ThreadData::Current() != data) {
        Bugcheck::debugger("Application::Exec() failed: must be called from the main thread.", __FILE__, __LINE__);
        return -1;
    }
    // Only one outermost loop is allowed; nested loops are run through EventLoop directly. Each
    // refusal returns -1, as does a missing application.
    if (!data->m_eventLoops.empty()) {
        Bugcheck::debugger("Application::Exec() failed: the event loop is already running.", __FILE__, __LINE__);
        return -1;
    }
    int code = -1;
    {
        application->lyr_d().m_inExec = true;
        struct Leave {
            ~Leave()
            {
                // Goes through the instance pointer because a handler may have destroyed the
                // application during the loop. It is declared before the loop, so the flag drops
                // after the loop object is gone, on exceptions too.
                if (BaseApplication* still = g_instance.load())
                    still->lyr_d().m_inExec = false;
            }
        } leave;
        EventLoop loop;
        code = loop.exec();
    }
    // Deletes requested in the last round would otherwise stay queued, since no loop is left to
    // run a pass.
    if (g_instance.load())
        BaseApplicationPrivate::SendPostedEvents(nullptr, ProcessEvent::DeferredDelete, data);
    return code;
}

void BaseApplication::OnExit(int returnCode)
{
    BaseApplication* application = g_instance.load();
    if (!application)
        return;
    ThreadData* data = application->lyr_d().m_threadData;
    Thread* thread = BaseApplicationThread::GetInstance();
    if (!thread)
        return;
    MutexLocker locker(&thread->lyr_d().m_lock);
    data->m_quitNow = true;
    // Every nested loop is told to leave as well, because exec can return only after the loops
    // above it on the stack have.
    for (EventLoop* loop : data->m_eventLoops)
        loop->Exit(returnCode);
}

void BaseApplication::OnQuit()
{
    OnExit(0);
}

BaseApplicationPrivate& BaseApplication::lyr_d()
{
    return static_cast<BaseApplicationPrivate&>(Object::lyr_d());
}

const BaseApplicationPrivate& BaseApplication::lyr_d() const
{
    return static_cast<const BaseApplicationPrivate&>(Object::lyr_d());
}

BaseApplication* BaseApplication::GetInstance()
{
    return g_instance.load();
}

bool BaseApplication::OnProcessSendEvent(Object* receiver, ProcessEvent* event)
{
    BaseApplication* application = g_instance.load();
    return application ? application->OnProcessNotify(receiver, event) : false;
}

bool BaseApplication::OnProcessNotify(Object* receiver, ProcessEvent* event)
{
    // Reported as handled, so that senders do not go on with a receiver that may be going away
    // with the application.
    if (g_closing)
        return true;
    if (!receiver) {
        Bugcheck::debugger("BaseApplication::OnProcessNotify: Unexpected null receiver", __FILE__, __LINE__);
        return true;
    }
    // By position, reading the length afresh: a filter may add or remove listeners.
    const auto offer = [&](Object* watched) {
        const auto& listeners = watched->lyr_d().m_eventListeners;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            Object* listener = listeners[i];
            if (listener && listener->OnEventFilter(receiver, event))
                return true;
        }
        return false;
    };
    // The application's filters see each event first, and the first one to return true ends the
    // delivery. One that returns false must leave the receiver alive, because the receiver's own
    // filters and OnEvent still follow.
    if (offer(this))
        return true;
    // Skipped when the application is itself the receiver, as its filters have already been asked.
    if (receiver != this && offer(receiver))
        return true;
    return receiver->OnEvent(event);
}

bool BaseApplication::CompressEvent(ProcessEvent* event, Object* receiver, PostEventList* postedEvents)
{
    // The caller holds the posted-event mutex. On true the event has been deleted and must not be
    // touched; on false it still belongs to the caller. The entry already queued keeps its place
    // and priority.
    if (!event || !receiver || !postedEvents)
        lyr_Assert("event != 0 && receiver != 0 && postedEvents != 0", __FILE__, __LINE__);
    const ProcessEvent::EventType type = event->GetType();
    const auto alreadyQueued = [&](auto same) {
        return std::any_of(postedEvents->begin(), postedEvents->end(), [&](const PostEvent& entry) {
            return entry.m_receiver == receiver && entry.m_event && entry.m_event->GetType() == type && same(entry);
        });
    };
    bool duplicate = false;
    // Timer events match by id, so timers 4 and 5 of one object can both wait, but not 4 twice. An
    // event being delivered has left its entry, so a handler can post the same kind again.
    if (type == ProcessEvent::Timer) {
        const int id = static_cast<const TimerEvent*>(event)->GetTimerId();
        duplicate = alreadyQueued([&](const PostEvent& entry) {
            return static_cast<const TimerEvent*>(entry.m_event)->GetTimerId() == id;
        });
    } else if (type == ProcessEvent::DeferredDelete || type == ProcessEvent::Quit) {
        duplicate = alreadyQueued([](const PostEvent&) { return true; });
    }
    if (duplicate)
        delete event;
    return duplicate;
}

void BaseApplication::OnProcessPostEvent(Object* receiver, ProcessEvent* event, int priority)
{
    // Takes ownership in every case: the event is queued, merged away, or deleted when there is no
    // receiver or the receiver has no thread.
    if (!event)
        return;
    if (!receiver) {
        Bugcheck::debugger("BaseApplication::postEvent: Unexpected null receiver", __FILE__, __LINE__);
        delete event;
        return;
    }
    ThreadData* data = lyr_LockPostedEvents(receiver);
    if (!data) {
        delete event;
        return;
    }
    bool wake = false;
    {
        struct Unlock {
            Mutex& mutex;
            ~Unlock() { mutex.Unlock(); }
        } unlock{data->m_postEventMutex};

        ObjectPrivate& rd = receiver->lyr_d();
        PostEventList& list = data->m_postEventList;
        BaseApplication* application = g_instance.load();
        // The receiver's counter spares the walk through the list when it has nothing queued.
        if (rd.m_postedEvents > 0 && application && application->CompressEvent(event, receiver, &list))
            return;

        // Loop and scope levels describe the stack of the posting thread, so they are recorded
        // only when that is the receiver's own thread.
        if (event->GetType() == ProcessEvent::DeferredDelete && data == ThreadData::Current()) {
            // SendPostedEvents does not raise the scope level, so a handler it calls can find 0
            // inside a running loop; that counts as 1. Loop level 1 with scope 0 or 1 thus records
            // 2, while 0 with 0 records 0.
            const int scope = data->m_scopeLevel == 0 && data->m_loopLevel != 0 ? 1 : data->m_scopeLevel;
            static_cast<DeferredDeleteEvent*>(event)->SetLoopLevel(data->m_loopLevel + scope);
        }

        lyr_InsertEntry(list, PostEvent{receiver, event, priority});
        event->SetPosted(true);
        ++rd.m_postedEvents;
        data->m_canWait = false;
        wake = true;
    }
    // After the mutex is released, so that the woken thread does not block on it straight away.
    if (wake)
        data->WakeUp();
}

void BaseApplication::OnProcessSendPostedEvents(Object* receiver, int eventType)
{
    // Uses the application thread's data, so a receiver living in another thread is refused with a
    // message by the pass.
    if (BaseApplication* application = g_instance.load())
        BaseApplicationPrivate::SendPostedEvents(receiver, eventType, application->lyr_d().m_threadData);
}

void BaseApplication::OnProcessRemovePostedEvents(Object* receiver, int eventType)
{
    ThreadData* data = nullptr;
    if (receiver) {
        data = lyr_LockPostedEvents(receiver);
    } else {
        // Without a receiver, the calling thread's own queue is cleared, whichever thread that is.
        data = ThreadData::Current();
        if (data)
            data->m_postEventMutex.Lock();
    }
    if (!data)
        return;

    std::vector<ProcessEvent*> gone;
    {
        struct Unlock {
            Mutex& mutex;
            ~Unlock() { mutex.Unlock(); }
        } unlock{data->m_postEventMutex};
        if (receiver && receiver->lyr_d().m_postedEvents == 0)
            return;
        PostEventList& list = data->m_postEventList;
        // Room for all that can go at once: growing the vector on the way costs more than the walk.
        const std::size_t most =
            receiver ? static_cast<std::size_t>(receiver->lyr_d().m_postedEvents.load()) : list.size();
        gone.reserve(std::max<std::size_t>(256, most));
        // While a pass is running, its cursor and offsets count positions in this list, so entries
        // are only emptied and the pass erases them later. Otherwise the rest closes up: removing
        // A from A, B, A leaves B at 0 and a size of 1.
        const bool compact = list.m_recursion == 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            PostEvent& entry = list[i];
            if (entry.m_event && (!receiver || entry.m_receiver == receiver) &&
                (eventType == 0 || entry.m_event->GetType() == eventType)) {
                gone.push_back(lyr_TakeEvent(entry));
            } else if (compact) {
                list[kept++] = entry;
            }
        }
        if (compact) {
            list.resize(kept);
            list.m_insertionOffset = static_cast<int>(list.size());
        }
    }
    // Outside the lock: a destructor may post or remove events itself.
    for (ProcessEvent* event : gone)
        delete event;
}

AbsEventDispatcher* BaseApplicationPrivate::CreateEventDispatcher()
{
    AbsEventDispatcher* created = new WindowsGuiEventDispatcher(nullptr);
    AbsEventDispatcher* expected = nullptr;
    // If another dispatcher was installed in the meantime, the new one is discarded and the
    // installed one is returned.
    if (!m_eventDispatcher.compare_exchange_strong(expected, created))
        delete created;
    return m_eventDispatcher.load();
}

bool BaseApplicationPrivate::CanQuit()
{
    return true;
}

void BaseApplicationPrivate::MaybeQuit()
{
    BaseApplication* application = g_instance.load();
    if (!application)
        return;
    BaseApplicationPrivate& d = application->lyr_d();
    // Quits only when no quit lock is held, OnExec is running, the locks are enabled and CanQuit
    // agrees. It is posted rather than acted on at once, so entries queued earlier at the same or
    // a higher priority are delivered first; CompressEvent drops a second Quit while one waits.
    if (d.m_quitLockCount == 0 && d.m_inExec && g_quitLockEnabled.load() && d.CanQuit())
        BaseApplication::OnProcessPostEvent(application, new ProcessEvent(ProcessEvent::Quit), 0);
}

bool BaseApplication::OnEvent(ProcessEvent* event)
{
    if (event->GetType() == ProcessEvent::Quit) {
        OnExit(0);
        return true;
    }
    return Object::OnEvent(event);
}

bool BaseApplication::NotifyInternal2(Object* receiver, ProcessEvent* event)
{
    BaseApplication* application = g_instance.load();
    if (!application)
        lyr_Assert("BaseApplication::GetInstance()", __FILE__, __LINE__);
    ThreadData* data = receiver ? ThreadData::Get(receiver->GetThread()) : ThreadData::Current();
    if (!data)
        return application->OnProcessNotify(receiver, event);
    // Makes a deferred delete posted by the handler record a deeper level, so that it waits while
    // a loop nested in that handler runs.
    ++data->m_scopeLevel;
    struct Lower {
        ThreadData* data;
        // Lowers the same thread's counter that was raised, even if the handler moves or deletes
        // the receiver or throws.
        ~Lower() { --data->m_scopeLevel; }
    } lower{data};
    return application->OnProcessNotify(receiver, event);
}

String BaseApplication::GetApplName()
{
    ApplicationData* data = lyr_ApplicationData();
    if (!data)
        return String();
    MutexLocker locker(&data->m_mutex);
    // The returned copy is made before the locker is destroyed, so it cannot mix with a concurrent
    // SetAppName.
    return data->m_name;
}

void BaseApplication::SetAppName(const String& name)
{
    ApplicationData* data = lyr_ApplicationData();
    if (!data)
        return;
    MutexLocker locker(&data->m_mutex);
    data->m_nameSet = !name.IsEmpty();
    // The default name is empty.
    if (data->m_name != name)
        data->m_name = name;
}

String BaseApplication::GetApplVersion()
{
    ApplicationData* data = lyr_ApplicationData();
    if (!data)
        return String();
    MutexLocker locker(&data->m_mutex);
    return data->m_version;
}

void BaseApplication::SetApplVersion(const String& version)
{
    ApplicationData* data = lyr_ApplicationData();
    if (!data)
        return;
    MutexLocker locker(&data->m_mutex);
    if (data->m_version != version)
        data->m_version = version;
}

bool BaseApplication::IsCheckAttribute(AppAttribute attribute)
{
    const unsigned bit = 1u << (static_cast<unsigned>(attribute) % 32u);
    return (g_attributes.load() & bit) != 0;
}

void BaseApplication::SetAttribute(AppAttribute attribute, bool on)
{
    // Attribute 3 uses the mask 8. The remainder keeps the shift within the word, and values 32
    // apart share a bit. The atomic or/and keeps threads that set different attributes from losing
    // each other's change.
    const unsigned bit = 1u << (static_cast<unsigned>(attribute) % 32u);
    if (on)
        g_attributes.fetch_or(bit);
    else
        g_attributes.fetch_and(~bit);
}

bool BaseApplication::IsQuitLockEnabled()
{
    return g_quitLockEnabled.load();
}

void BaseApplication::SetQuitLockEnabled(bool enabled)
{
    g_quitLockEnabled.store(enabled);
}

LYR_OBJECT_IMPL(BaseApplication)

} // namespace LYR
