#include "corelib/thread/lyr_thread.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_thread_p.h"

#include <map>

namespace LYR {

namespace {

std::atomic<int> g_nextThreadId{1};
std::atomic<bool> g_registryGone{false};

thread_local Thread* t_currentThread = nullptr;

// The process-wide map from thread-data id to Thread.
struct ThreadRegistry {
    ~ThreadRegistry() { g_registryGone.store(true); }

    ReadWriteLock m_lock;
    std::map<int, Thread*> m_threads;
};

// Null once the registry was destroyed at process exit.
ThreadRegistry* lyr_Registry()
{
    static ThreadRegistry registry;
    return g_registryGone.load() ? nullptr : &registry;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ThreadData

ThreadData::ThreadData() : m_id(g_nextThreadId.fetch_add(1)) {}

ThreadData::~ThreadData()
{
    for (PostEvent& entry : m_postEventList) {
        if (!entry.m_event)
            continue;
        --entry.m_receiver->lyr_d().m_postedEvents;
        entry.m_event->SetPosted(false);
        delete entry.m_event;
        entry.m_event = nullptr;
    }
}

ThreadData* ThreadData::Get(Thread* thread)
{
    if (!thread)
        lyr_Assert_X("thread != 0", __FILE__, __LINE__, "Thread", "internal error");
    return &thread->lyr_d().m_data;
}

ThreadData* ThreadData::Current()
{
    Thread* thread = t_currentThread;
    return thread ? &thread->lyr_d().m_data : nullptr;
}

void ThreadData::SetCurrentThreadObject(Thread* thread)
{
    t_currentThread = thread;
}

void ThreadData::WakeUp()
{
    // The event dispatcher that would be woken here comes with the event loops; until a
    // thread has one, its posted events wait for its next sending pass.
}

// ---------------------------------------------------------------------------------------
// ThreadPrivate and Thread

ThreadPrivate::ThreadPrivate() = default;

ThreadPrivate::~ThreadPrivate() = default;

Thread* ThreadPrivate::threadForId(int id)
{
    if (id == -1)
        return nullptr;
    ThreadRegistry* registry = lyr_Registry();
    if (!registry)
        return nullptr;
    registry->m_lock.lockForRead();
    const auto it = registry->m_threads.find(id);
    Thread* thread = it == registry->m_threads.end() ? nullptr : it->second;
    registry->m_lock.unlock();
    return thread;
}

Thread::Thread(Object* parent) : Thread(*new ThreadPrivate, parent) {}

Thread::Thread(ThreadPrivate& d, Object* parent) : Object(d, parent)
{
    if (ThreadRegistry* registry = lyr_Registry()) {
        registry->m_lock.lockForWrite();
        registry->m_threads[d.m_data.m_id] = this;
        registry->m_lock.unlock();
    }
}

Thread::~Thread()
{
    if (ThreadRegistry* registry = lyr_Registry()) {
        registry->m_lock.lockForWrite();
        registry->m_threads.erase(lyr_d().m_data.m_id);
        registry->m_lock.unlock();
    }
    if (t_currentThread == this)
        t_currentThread = nullptr;
}

Thread* Thread::GetCurrentThreadObject()
{
    return t_currentThread;
}

ThreadPrivate& Thread::lyr_d()
{
    return static_cast<ThreadPrivate&>(Object::lyr_d());
}

const ThreadPrivate& Thread::lyr_d() const
{
    return static_cast<const ThreadPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(Thread)

} // namespace LYR
