/*
 * Runs threads as detached pthreads and keeps a process-wide table from id to Thread. start
 * creates the pthread and holds it at a gate until its ids and nice value are dealt with; the new
 * thread then runs ThreadPrivate::Finish, which covers everything from started() through run() to
 * the clean-up. Termination is cooperative: terminate leaves a mark, and the thread itself throws
 * at a later check. m_lock guards the run state and m_dispatcherLock the dispatcher pointer, while
 * m_ended under m_endLock says when the thread has let go of its Thread.
 */
#include "corelib/thread/lyr_thread.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventdispatcher_win.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutexpool.h"
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_thread_p.h"
#include "corelib/thread/lyr_threadstorage.h"

#include <w32/thread.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace LYR {

namespace {

std::atomic<int> g_nextThreadId{1};
std::atomic<bool> g_registryGone{false};

thread_local Thread* t_currentThread = nullptr;

// The process-wide map from thread-data id to Thread.
struct ThreadRegistry {
    // Threads destroyed later in process exit then skip the table instead of locking a dead one.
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

// The mutex pool of initialize/cleanup, behind a guard so that a user never sees it go.
std::mutex g_poolGuard;
// Null before initialize and after cleanup, so a callback of WithMutexPool must expect null.
MutexPool* g_pool = nullptr;

// Lowest and Low run niced; nothing is ever raised above the starting thread.
int lyr_NiceIncrement(int priority)
{
    switch (priority) {
    case Thread::IdlePriority:
    case Thread::LowestPriority:
        return 2;
    case Thread::LowPriority:
        return 1;
    default:
        return 0;
    }
}

// On Linux nice values belong to single threads, so setpriority needs this kernel id, not a
// pthread_t.
long lyr_SystemThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// Handed from start to the new thread.
struct StartGate {
    explicit StartGate(Thread* thread) : m_thread(thread) {}

    Thread* m_thread;
    std::mutex m_lock;
    std::condition_variable m_signal;
    long m_tid = 0;         // set by the new thread
    unsigned long m_id = 0; // set by the new thread
    bool m_open = false;    // set by start
};

void* lyr_ThreadEntry(void* argument)
{
    auto* gate = static_cast<StartGate*>(argument);
    Thread* thread = gate->m_thread;
    {
        std::unique_lock<std::mutex> lock(gate->m_lock);
        gate->m_tid = lyr_SystemThreadId();
        gate->m_id = GetCurrentThreadId();
        gate->m_signal.notify_all();
        gate->m_signal.wait(lock, [gate] { return gate->m_open; });
    }
    // start does not touch the gate after releasing its lock, so it belongs to this thread now.
    delete gate;
    thread->lyr_d().Finish();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ThreadData

ThreadData::ThreadData() : m_id(g_nextThreadId.fetch_add(1)) {}

ThreadData::~ThreadData()
{
    // Events still undelivered are deleted here, and each receiver's count goes down with them, so
    // the receivers must still exist.
    for (PostEvent& entry : m_postEventList) {
        if (!entry.m_event)
            continue;
        --entry.m_receiver->lyr_d().m_postedEvents;
        entry.m_event->SetPosted(false);
        delete entry.m_event;
        entry.m_event = nullptr;
    }
    // Values left by an adopted thread that never finished: the table only.
    delete[] m_storage;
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
    // Finish clears the pointer under this lock before it deletes the dispatcher, so it cannot
    // vanish during the call.
    std::lock_guard<std::mutex> guard(m_dispatcherLock);
    if (AbsEventDispatcher* dispatcher = m_eventDispatcher.load())
        dispatcher->wakeUp();
}

void ThreadData::SetEventDispatcher(AbsEventDispatcher* dispatcher)
{
    std::lock_guard<std::mutex> guard(m_dispatcherLock);
    m_eventDispatcher.store(dispatcher);
}

// ---------------------------------------------------------------------------------------
// ThreadPrivate

ThreadPrivate::ThreadPrivate() = default;

ThreadPrivate::~ThreadPrivate() = default;

Thread* ThreadPrivate::threadForId(int id)
{
    if (id == -1)
        return nullptr;
    ThreadRegistry* registry = lyr_Registry();
    if (!registry)
        return nullptr;
    // Objects of the calling thread ask most often (every timer start and kill): no lock for them.
    if (t_currentThread && t_currentThread->lyr_d().m_data.m_id == id)
        return t_currentThread;
    // The lock covers the lookup alone; the caller must see to it that the Thread outlives the use
    // of the pointer.
    registry->m_lock.lockForRead();
    const auto it = registry->m_threads.find(id);
    Thread* thread = it == registry->m_threads.end() ? nullptr : it->second;
    registry->m_lock.unlock();
    return thread;
}

// The exception unwinds run() up to Finish. Swapping the pending mark for m_terminated in one hold
// of m_lock makes a request throw once and lets Finish tell it from a normal end.
void ThreadPrivate::CheckTermination()
{
    Thread* thread = t_currentThread;
    if (!thread)
        return;
    ThreadPrivate& d = thread->lyr_d();
    MutexLocker locker(&d.m_lock);
    if (d.m_terminationPending && d.m_terminationEnabled) {
        d.m_terminationPending = false;
        d.m_terminated = true;
        throw detail::ThreadTermination{};
    }
}

int ThreadPrivate::CurrentPriority()
{
    Thread* thread = t_currentThread;
    return thread ? thread->lyr_d().m_priority.load(std::memory_order_relaxed) : Thread::NormalPriority;
}

// The callback runs with g_poolGuard held: calling initialize, cleanup or this function from it
// would deadlock.
void ThreadPrivate::WithMutexPool(void (*use)(MutexPool* pool, void* context), void* context)
{
    std::lock_guard<std::mutex> guard(g_poolGuard);
    use(g_pool, context);
}

// Despite its name, this is the whole life of the started thread, called by lyr_ThreadEntry once
// the gate opens. Its first lock of m_lock waits until start is done, as start holds that lock to
// its end.
void ThreadPrivate::Finish()
{
    Thread* thread = static_cast<Thread*>(m_pObject);
    // Set first: setTerminationEnabled and CheckTermination find the Thread through it.
    t_currentThread = thread;
    {
        MutexLocker locker(&m_lock);
        // A terminate during the set-up stays pending; setTerminationEnabled(true) below then
        // throws it, before run() starts.
        m_terminationEnabled = false;
    }
    try {
        m_data.m_quitNow = false;
        auto* dispatcher = new EventDispatcherWin32(nullptr);
        m_data.SetEventDispatcher(dispatcher);
        dispatcher->startingUp();
        thread->started();
        Thread::setTerminationEnabled(true);
        thread->run();
    } catch (const detail::ThreadTermination&) {
        // The termination was recorded by the one who threw.
    } catch (const std::exception& error) {
        Bugcheck::debugger(error.what(), __FILE__, __LINE__);
    } catch (...) {
        Bugcheck::debugger("Thread: run() ended with an unknown exception", __FILE__, __LINE__);
    }

    // The end, with the lock released around every call out.
    bool wasTerminated = false;
    {
        MutexLocker locker(&m_lock);
        // Read into a local and reset here, so that slots of terminated() and finished() run
        // without m_lock and can call isRunning and the like. With termination off, an msleep in
        // such a slot does not throw.
        wasTerminated = m_terminated;
        m_terminated = false;
        m_terminationPending = false;
        m_terminationEnabled = false;
    }
    try {
        if (wasTerminated)
            thread->terminated();
        thread->finished();
    } catch (...) {
        Bugcheck::debugger("Thread: a slot of finished() threw", __FILE__, __LINE__);
    }
    if (AbsEventDispatcher* dispatcher = m_data.m_eventDispatcher.load()) {
        // Taken out first, so WakeUp and terminate on other threads cannot reach a dispatcher that
        // is closing.
        m_data.SetEventDispatcher(nullptr);
        try {
            dispatcher->closingDown();
        } catch (...) {
        }
        delete dispatcher;
    }
    ThreadStorageData::Finish(m_data.m_storage);
    // ThreadData's destructor deletes whatever table is still set.
    m_data.m_storage = nullptr;
    {
        MutexLocker locker(&m_lock);
        m_running = false;
        m_finished = true;
        m_threadId = 0;
    }
    t_currentThread = nullptr;
    // Last touch of the Thread: a waiter may delete it as soon as it sees m_ended.
    std::lock_guard<std::mutex> guard(m_endLock);
    m_ended = true;
    // Signalled with the lock held: a waiter cannot return and delete the Thread until the guard
    // lets go, when the signal is done with.
    m_endSignal.notify_all();
}

// ---------------------------------------------------------------------------------------
// Thread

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
    ThreadPrivate& d = lyr_d();
    bool running = false;
    {
        MutexLocker locker(&d.m_lock);
        running = d.m_running && !d.m_finished;
        if (running)
            Bugcheck::debugger("Thread object destroyed while thread is still running.", __FILE__, __LINE__);
    }
    if (!running) {
        // The last steps of a finished thread's entry still touch this object.
        std::unique_lock<std::mutex> end(d.m_endLock);
        d.m_endSignal.wait(end, [&d] { return d.m_ended; });
    }
    if (ThreadRegistry* registry = lyr_Registry()) {
        registry->m_lock.lockForWrite();
        registry->m_threads.erase(d.m_data.m_id);
        registry->m_lock.unlock();
    }
    if (t_currentThread == this)
        t_currentThread = nullptr;
}

// Starting a running thread does nothing; a finished one can be started again.
void Thread::start(Priority priority)
{
    ThreadPrivate& d = lyr_d();
    MutexLocker locker(&d.m_lock);
    if (d.m_running)
        return;
    {
        // A thread that finished may still be leaving its entry; let it go first.
        std::unique_lock<std::mutex> end(d.m_endLock);
        // Waiting with m_lock held cannot deadlock: m_running is false, so the previous run is
        // past its last use of m_lock.
        d.m_endSignal.wait(end, [&d] { return d.m_ended; });
        // Cleared before the thread exists, so a wait() from now on blocks until this run ends.
        d.m_ended = false;
    }
    d.m_running = true;
    d.m_finished = false;
    d.m_terminated = false;
    d.m_terminationPending = false;
    // InheritPriority and values outside the range take the starter's priority; a starter without
    // a Thread counts as NormalPriority.
    const int logical = priority == InheritPriority || priority < IdlePriority || priority > InheritPriority
                            ? ThreadPrivate::CurrentPriority()
                            : priority;
    d.m_priority = logical;

    auto* gate = new StartGate(this);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // 0 keeps the platform's default stack. A size pthread refuses, such as one below its minimum,
    // fails the start like a failed create.
    bool ok = d.m_stackSize == 0 || pthread_attr_setstacksize(&attributes, d.m_stackSize) == 0;
    pthread_t handle{};
    ok = ok && pthread_create(&handle, &attributes, &lyr_ThreadEntry, gate) == 0;
    pthread_attr_destroy(&attributes);
    // No thread took the gate, so it is freed here. m_ended must be set again, or wait() and the
    // destructor would block for good; isFinished gives true though run() was not entered.
    if (!ok) {
        delete gate;
        Bugcheck::debugger("Thread::start: Failed to create thread", __FILE__, __LINE__);
        d.m_running = false;
        d.m_finished = true;
        std::lock_guard<std::mutex> end(d.m_endLock);
        d.m_ended = true;
        d.m_endSignal.notify_all();
        return;
    }

    // Suspended until here: the new thread waits at its gate.
    std::unique_lock<std::mutex> lock(gate->m_lock);
    // The id test also covers a new thread that signalled before this wait began.
    gate->m_signal.wait(lock, [gate] { return gate->m_tid != 0; });
    d.m_threadId = gate->m_id;
    if (const int increment = lyr_NiceIncrement(logical)) {
        errno = 0;
        // -1 is also a valid nice value, so only errno tells an error. The step is relative: a
        // starter at nice 3 gives a LowPriority thread 4 and a LowestPriority thread 5. A failure
        // is reported and the thread still runs.
        const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(lyr_SystemThreadId()));
        if ((current == -1 && errno != 0) ||
            setpriority(PRIO_PROCESS, static_cast<id_t>(gate->m_tid), current + increment) != 0)
            Bugcheck::debugger("Thread::start: Failed to set thread priority", __FILE__, __LINE__);
    }
    gate->m_open = true;
    gate->m_signal.notify_all();
}

// Only asks: the thread ends at its next CheckTermination with termination enabled, such as in
// msleep. Code that makes no check runs on.
void Thread::terminate()
{
    ThreadPrivate& d = lyr_d();
    {
        MutexLocker locker(&d.m_lock);
        if (!d.m_running || d.m_finished)
            return;
        d.m_terminationPending = true;
    }
    // A thread waiting in its loop ends its pass and ends there.
    std::lock_guard<std::mutex> guard(d.m_data.m_dispatcherLock);
    if (AbsEventDispatcher* dispatcher = d.m_data.m_eventDispatcher.load())
        dispatcher->interrupt();
}

void Thread::quit()
{
    exit(0);
}

void Thread::exit(int code)
{
    ThreadPrivate& d = lyr_d();
    MutexLocker locker(&d.m_lock);
    d.m_data.m_quitNow = true;
    for (EventLoop* loop : d.m_data.m_eventLoops)
        loop->Exit(code);
}

int Thread::exec()
{
    EventLoop loop;
    return loop.exec();
}

// True once the thread has ended, false on timeout or when a running thread waits for itself.
bool Thread::wait(unsigned long milliseconds)
{
    ThreadPrivate& d = lyr_d();
    {
        MutexLocker locker(&d.m_lock);
        if (t_currentThread == this && d.m_running) {
            Bugcheck::debugger("Thread tried to wait on itself", __FILE__, __LINE__);
            return false;
        }
        // A finished thread may still be leaving its entry: its end signal says when it
        // no longer touches this object, so even then the wait goes through it.
        ++d.m_waiters;
    }
    bool ended = false;
    {
        // m_lock is free by now: Finish needs it on the way to m_ended.
        std::unique_lock<std::mutex> end(d.m_endLock);
        const auto isEnded = [&d] { return d.m_ended; };
        if (milliseconds >= kWaitForever) {
            d.m_endSignal.wait(end, isEnded);
            ended = true;
        } else {
            ended = d.m_endSignal.wait_for(end, std::chrono::milliseconds(milliseconds), isEnded);
        }
    }
    MutexLocker locker(&d.m_lock);
    --d.m_waiters;
    return ended;
}

bool Thread::isRunning() const
{
    MutexLocker locker(&lyr_d().m_lock);
    return lyr_d().m_running;
}

bool Thread::isFinished() const
{
    MutexLocker locker(&lyr_d().m_lock);
    return lyr_d().m_finished;
}

void Thread::setStackSize(unsigned int size)
{
    ThreadPrivate& d = lyr_d();
    MutexLocker locker(&d.m_lock);
    if (d.m_running)
        lyr_Assert_X("!d.running", __FILE__, __LINE__, "Thread::setStackSize",
                     "не может изменить размер стека, пока поток запущен");
    d.m_stackSize = size;
}

unsigned int Thread::stackSize() const
{
    MutexLocker locker(&lyr_d().m_lock);
    return lyr_d().m_stackSize;
}

Thread::Priority Thread::GetPriority() const
{
    return static_cast<Priority>(lyr_d().m_priority.load());
}

void Thread::started()
{
    lyr_Emit(&Thread::started);
}

void Thread::finished()
{
    lyr_Emit(&Thread::finished);
}

void Thread::terminated()
{
    lyr_Emit(&Thread::terminated);
}

Thread* Thread::GetCurrentThreadObject()
{
    return t_currentThread;
}

unsigned long Thread::GetCurrentHandleThread()
{
    return GetCurrentThreadId();
}

int Thread::idealThreadCount()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

void Thread::sleep(unsigned long seconds)
{
    msleep(seconds * 1000);
}

// The sleep itself is not cut short: a terminate during a 5000 ms sleep is thrown after the full
// time, by the second check.
void Thread::msleep(unsigned long milliseconds)
{
    ThreadPrivate::CheckTermination();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    ThreadPrivate::CheckTermination();
}

void Thread::usleep(unsigned long microseconds)
{
    // Rounded up, so the sleep is not shorter than asked: 1500 gives 2 ms, and 1000 also gives 2.
    msleep(microseconds / 1000 + 1);
}

void Thread::yieldCurrentThread()
{
    std::this_thread::yield();
}

void Thread::setTerminationEnabled(bool enabled)
{
    Thread* thread = t_currentThread;
    if (!thread)
        lyr_Assert_X("thr != 0", __FILE__, __LINE__, "Thread::setTerminationEnabled()",
                     "Current thread was not started with Thread.");
    {
        ThreadPrivate& d = thread->lyr_d();
        MutexLocker locker(&d.m_lock);
        d.m_terminationEnabled = enabled;
    }
    // CheckTermination locks m_lock itself, so the scope above must have ended; a pending request
    // is thrown out of this call.
    if (enabled)
        ThreadPrivate::CheckTermination();
}

void Thread::initialize()
{
    std::lock_guard<std::mutex> guard(g_poolGuard);
    if (!g_pool)
        g_pool = new MutexPool(true, 128);
}

void Thread::cleanup()
{
    std::lock_guard<std::mutex> guard(g_poolGuard);
    // The pool's mutexes die with it, so none may be kept from WithMutexPool. The guard makes this
    // wait for a running callback.
    delete g_pool;
    g_pool = nullptr;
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
