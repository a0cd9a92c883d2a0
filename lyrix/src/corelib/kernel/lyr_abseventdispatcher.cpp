/*
 * Hands out timer ids from one process-wide counter, guards the rule of one dispatcher per thread,
 * and leaves the timer work to the derived class. A new timer gets its id here, then goes to the
 * virtual registerTimer. Timers of a moved object reach that same call through
 * TimerRebindEvent::Apply and keep their ids.
 */
#include "corelib/kernel/lyr_abseventdispatcher.h"

#include "corelib/kernel/lyr_abseventdispatcher_p.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application_p.h"

#include <algorithm>
#include <atomic>

namespace LYR {

namespace {

std::atomic<int> g_nextTimerId{1};

} // namespace

AbsEventDispatcher::AbsEventDispatcher(ObjectPrivate& d, Object* parent) : Object(d, parent)
{
    Thread* thread = GetThread();
    if (!thread) {
        AbsEventDispatcher* expected = nullptr;
        // The exchange succeeds only on a null slot, so of two dispatchers built at once just one
        // claims it.
        if (!BaseApplicationPrivate::m_eventDispatcher.compare_exchange_strong(expected, this))
            lyr_Assert_X("false", __FILE__, __LINE__, "AbsEventDispatcher",
                         "An event dispatcher has already been created for the application");
        return;
    }
    ThreadData* data = ThreadData::Get(thread);
    // Only a check: this constructor does not store the dispatcher in the thread's data, which
    // instance() reads.
    if (data->m_eventDispatcher.load())
        lyr_Assert_X("!data->eventDispatcher", __FILE__, __LINE__, "AbsEventDispatcher",
                     "An event dispatcher has already been created for this thread");
}

AbsEventDispatcher::~AbsEventDispatcher()
{
    AbsEventDispatcher* self = this;
    // Clears the slot only if it holds this object, so deleting another thread's dispatcher leaves
    // it alone.
    BaseApplicationPrivate::m_eventDispatcher.compare_exchange_strong(self, nullptr);
}

AbsEventDispatcher* AbsEventDispatcher::instance(Thread* thread)
{
    if (!thread)
        thread = Thread::GetCurrentThreadObject();
    if (!thread)
        return nullptr;
    return ThreadData::Get(thread)->m_eventDispatcher.load();
}

int AbsEventDispatcher::registerTimer(int interval, TimerType type, Object* object)
{
    const int id = g_nextTimerId.fetch_add(1);
    // Atomic addition wraps: after 2147483647 comes -2147483648, which fails this test.
    if (id < 1)
        lyr_Assert_X("id >= 1", __FILE__, __LINE__, "Timer", "timer id overflow");
    return registerTimer(id, interval, type, object) ? id : 0;
}

void TimerRebindEvent::Apply(Object* object) const
{
    AbsEventDispatcher* dispatcher = AbsEventDispatcher::instance();
    TimerIdList& running = object->lyr_d().m_runningTimers;
    for (const AbsEventDispatcher::TimerInfo& info : m_timers) {
        // With no dispatcher, each timer falls through to the removal below.
        if (dispatcher && dispatcher->registerTimer(info.m_timerId, info.m_interval, info.m_timerType, object))
            continue;
        running.Remove(info.m_timerId);
    }
}

void AbsEventDispatcher::flush() {}

void AbsEventDispatcher::startingUp() {}

LYR_OBJECT_IMPL(AbsEventDispatcher)

} // namespace LYR
