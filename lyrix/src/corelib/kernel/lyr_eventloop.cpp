/*
 * Drives a thread's dispatcher from exec until Exit ends the loop. exec puts the loop on its
 * thread's loop stack and repeats passes that may block, while Exit stores the return code, raises
 * the shared m_exit flag and interrupts the dispatcher so that a waiting pass comes back. The two
 * ProcessEvents overloads run passes directly, without touching the stack or the flag.
 */
#include "corelib/kernel/lyr_eventloop.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_eventloop_p.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"
#include "corelib/tools/lyr_elapsedtimer.h"
#include "viewer/lyr_base_application.h"

#include <algorithm>

namespace LYR {

EventLoop::EventLoop(Object* parent) : Object(*new EventLoopPrivate, parent)
{
    if (!BaseApplication::GetInstance())
        Bugcheck::debugger("EventLoop cannot be used without BaseApplication", __FILE__, __LINE__);
    else if (!GetThread())
        Bugcheck::debugger("EventLoop can only be used with threads started with Thread", __FILE__, __LINE__);
}

EventLoop::~EventLoop() = default;

int EventLoop::exec(int flags)
{
    EventLoopPrivate& d = lyr_d();
    Thread* thread = GetThread();
    if (!thread)
        return -1;
    ThreadPrivate& td = thread->lyr_d();
    ThreadData* data = &td.m_data;
    // Refused before m_exit is cleared, so IsRunning does not report a loop that did not start.
    if (data->m_quitNow)
        return -1;

    d.m_exit = false;
    {
        MutexLocker locker(&td.m_lock);
        data->m_eventLoops.push_back(this);
        ++data->m_loopLevel;
    }
    // Popped on every way out, a throwing handler or a termination included.
    struct Pop {
        EventLoop* loop;
        ThreadPrivate& td;
        ~Pop() noexcept(false)
        {
            ThreadData& data = td.m_data;
            EventLoop* popped = nullptr;
            {
                MutexLocker locker(&td.m_lock);
                if (!data.m_eventLoops.empty()) {
                    popped = data.m_eventLoops.back();
                    data.m_eventLoops.pop_back();
                }
                --data.m_loopLevel;
            }
            // Skipped while an exception unwinds: the assertion may throw, and a second exception
            // leaving this destructor would end the program.
            if (popped != loop && std::uncaught_exceptions() == 0)
                lyr_Assert_X("eventLoop == this", __FILE__, __LINE__, "EventLoop::exec()", "internal error");
        }
    } pop{this, td};

    // Pairs with the release store in Exit: once the flag is seen, the return code stored before
    // it is visible too.
    while (!d.m_exit.load(std::memory_order_acquire)) {
        ThreadPrivate::CheckTermination();
        Thread* current = GetThread();
        AbsEventDispatcher* dispatcher = current ? AbsEventDispatcher::instance(current) : nullptr;
        // Caller flags of 1 become 1 | 4 | 0x10 = 0x15, so the pass may block. Without a
        // dispatcher the loop yields and looks again.
        if (dispatcher)
            dispatcher->processEvents(flags | WaitForMoreEvents | EventLoopExec);
        else
            Thread::yieldCurrentThread();
    }
    ThreadPrivate::CheckTermination();
    return d.m_returnCode.load(std::memory_order_acquire);
}

void EventLoop::Exit(int returnCode)
{
    EventLoopPrivate& d = lyr_d();
    Thread* thread = GetThread();
    if (!thread)
        return;
    d.m_returnCode.store(returnCode, std::memory_order_release);
    d.m_exit.store(true, std::memory_order_release);
    ThreadData* data = ThreadData::Get(thread);
    // Held across both the load and the interrupt call. Without the interrupt, an exec blocked in
    // a pass would see m_exit only after that pass ended.
    std::lock_guard<std::mutex> guard(data->m_dispatcherLock);
    if (AbsEventDispatcher* dispatcher = data->m_eventDispatcher.load())
        dispatcher->interrupt();
}

bool EventLoop::IsRunning() const
{
    return !lyr_d().m_exit.load(std::memory_order_acquire);
}

bool EventLoop::ProcessEvents(int flags)
{
    Thread* thread = GetThread();
    AbsEventDispatcher* dispatcher = thread ? AbsEventDispatcher::instance(thread) : nullptr;
    if (!dispatcher)
        return false;
    ThreadPrivate::CheckTermination();
    return dispatcher->processEvents(flags);
}

void EventLoop::ProcessEvents(int flags, int maxTime)
{
    if (!GetThread())
        return;
    ElapsedTimer timer;
    timer.Start();
    for (;;) {
        Thread* thread = GetThread();
        AbsEventDispatcher* dispatcher = thread ? AbsEventDispatcher::instance(thread) : nullptr;
        if (!dispatcher)
            return;
        ThreadPrivate::CheckTermination();
        // A waiting pass could outlast maxTime, so that bit is cleared: flags 5 become 1.
        if (!dispatcher->processEvents(flags & ~WaitForMoreEvents))
            return;
        // Tested between passes, so no pass is cut short: with maxTime 10 and passes of 6 ms, 6
        // goes on and 12 returns.
        if (timer.Elapsed() > static_cast<std::int64_t>(maxTime))
            return;
    }
}

EventLoopPrivate& EventLoop::lyr_d()
{
    return static_cast<EventLoopPrivate&>(Object::lyr_d());
}

const EventLoopPrivate& EventLoop::lyr_d() const
{
    return static_cast<const EventLoopPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(EventLoop)

} // namespace LYR
