/*
 * Runs BasicTask objects on a set of reusable ThreadPoolThread objects, in a process-wide pool or
 * in separate ones. ThreadPool::Start puts a task either straight into a thread's m_pTask or into
 * m_queue, from whose front the threads take further work. Starters and ThreadPoolThread::run
 * share the queue, the thread lists and the counters under the pool's m_mutex, which run releases
 * around the task itself. An idle thread parks in m_waitingThreads, then expires and may be
 * started again later. A task's m_ref counts its instances and decides who deletes it.
 */
#include "corelib/thread/lyr_threadpool.h"
#include "corelib/thread/lyr_threadpool_p.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_thread_p.h"
#include "corelib/tools/lyr_elapsedtimer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace LYR {

namespace {

constexpr const char* kTaskExceptionWarning =
    "Lyrix Concurrent has caught an exception thrown from a worker thread.\n"
    "This is not supported, exceptions thrown in worker threads must be\n"
    "caught before control returns to Lyrix Concurrent.";

std::atomic<detail::PoolWarningCapture> g_warningCapture{nullptr};

void lyr_ReportTaskException()
{
    Bugcheck::Warning(kTaskExceptionWarning, __FILE__, __LINE__);
    if (const detail::PoolWarningCapture capture = g_warningCapture.load())
        capture(kTaskExceptionWarning);
}

// An m_ref of -1 marks a task without auto-delete; incrementing it would give 0 and turn
// auto-delete on, so it is left alone.
void lyr_AddRef(BasicTask* task)
{
    std::atomic<int>& ref = task->lyr_d().m_ref;
    if (ref.load() != -1)
        ++ref;
}

} // namespace

void detail::lyr_SetPoolWarningCapture(PoolWarningCapture capture)
{
    g_warningCapture.store(capture);
}

// ---------------------------------------------------------------------------------------------------------------

BasicTask::BasicTask() : m_d(this) {}

BasicTask::~BasicTask() = default;

bool BasicTask::IsAutoDelete() const
{
    return m_d.m_ref.load() != -1;
}

// Overwrites the whole count, so it has to come before the task is started or queued; a reference
// already counted would be lost.
void BasicTask::SetAutoDelete(bool autoDelete)
{
    m_d.m_ref.store(autoDelete ? 0 : -1);
}

// ---------------------------------------------------------------------------------------------------------------

ThreadPoolPrivate::ThreadPoolPrivate() : m_maxThreadCount(std::max(1, std::abs(Thread::idealThreadCount()))) {}

// Reserved slots count as active though no pool thread stands behind them: 4 threads, 1 reserved,
// 2 waiting and 1 expired give 4 + 1 - 2 - 1 = 2. WaitForDone uses m_activeThreads instead, which
// leaves reservations out.
int ThreadPoolPrivate::ActiveThreadCount() const
{
    return static_cast<int>(m_allThreads.size()) + m_reservedThreads - static_cast<int>(m_waitingThreads.size()) -
           static_cast<int>(m_expiredThreads.size());
}

bool ThreadPoolPrivate::TooManyThreadsActive() const
{
    const int active = ActiveThreadCount();
    // The second test lets one pool thread work even when reservations fill the limit: with a
    // limit of 2, 3 reserved and 1 busy thread, active is 4, but 4 - 3 = 1, so the thread stays.
    return active > m_maxThreadCount && active - m_reservedThreads > 1;
}

void ThreadPoolPrivate::EnqueueTask(BasicTask* task, int priority)
{
    lyr_AddRef(task);
    m_queue.emplace_front(task, priority);
}

bool ThreadPoolPrivate::TryStartLocked(BasicTask* task)
{
    if (m_allThreads.empty()) {
        StartThread(task);
        return true;
    }
    if (ActiveThreadCount() >= m_maxThreadCount)
        return false;
    if (!m_waitingThreads.empty()) {
        // The woken thread takes it from the queue front.
        EnqueueTask(task, 0);
        ThreadPoolThread* thread = m_waitingThreads.front();
        // Leaving the list tells the woken thread that it was given work rather than timed out,
        // and raises ActiveThreadCount at once, before that thread runs.
        m_waitingThreads.pop_front();
        thread->m_taskReady.NotifyOne();
        return true;
    }
    if (!m_expiredThreads.empty()) {
        ThreadPoolThread* thread = m_expiredThreads.front();
        m_expiredThreads.pop_front();
        if (thread->m_pTask != nullptr)
            lyr_Assert("thread->m_pTask == 0", __FILE__, __LINE__);
        // Counted here and not in run, so that WaitForDone cannot see zero between this start and
        // the thread's first step.
        ++m_activeThreads;
        lyr_AddRef(task);
        thread->m_pTask = task;
        // Its run has returned; the system thread may still be on its way out.
        thread->wait();
        thread->start(Thread::InheritPriority);
        return true;
    }
    StartThread(task);
    return true;
}

// Callers hold m_mutex, so the new thread's run blocks at its first lock until they let go. The
// pool owns the thread; Reset deletes it.
void ThreadPoolPrivate::StartThread(BasicTask* task)
{
    auto* thread = new ThreadPoolThread(this);
    thread->SetObjectName(String("Thread (pooled)"));
    m_allThreads.insert(thread);
    ++m_activeThreads;
    lyr_AddRef(task);
    thread->m_pTask = task;
    thread->start(Thread::InheritPriority);
}

void ThreadPoolPrivate::StartQueuedTasksThatFit()
{
    // A woken waiting thread takes its task from the queue front once it runs, so the tasks
    // handed over stay queued: each waiting thread is woken for a task of its own (the next
    // one after those already handed over), never several for the same one.
    std::size_t handedOver = 0;
    // With 3 queued tasks, one parked thread as the only thread and a limit of 4, that thread is
    // woken for the first task, the other two get threads of their own and are erased, and the
    // loop ends with handedOver and the queue size both 1.
    while (handedOver < m_queue.size()) {
        if (!m_allThreads.empty() && ActiveThreadCount() >= m_maxThreadCount)
            break;
        if (!m_waitingThreads.empty()) {
            ThreadPoolThread* thread = m_waitingThreads.front();
            m_waitingThreads.pop_front();
            thread->m_taskReady.NotifyOne();
            ++handedOver;
            continue;
        }
        // Without a waiting thread the task gets a thread of its own and leaves the queue.
        const auto it = m_queue.begin() + static_cast<std::ptrdiff_t>(handedOver);
        BasicTask* task = it->first;
        // Starting adds the started instance's reference before the queued one's goes, so the
        // count never passes 0 on the way.
        if (!TryStartLocked(task))
            break;
        m_queue.erase(it);
        std::atomic<int>& ref = task->lyr_d().m_ref;
        if (ref.load() != -1)
            --ref;
    }
}

void ThreadPoolPrivate::RegisterThreadInactive()
{
    if (--m_activeThreads == 0)
        m_noActiveThreads.NotifyAll();
}

// Queued tasks count as unfinished, which covers a woken thread that has not yet raised
// m_activeThreads. A pool thread calling this from a task with a negative time would wait for
// itself, since it is counted as active.
bool ThreadPoolPrivate::WaitForDone(int milliseconds)
{
    MutexLocker locker(&m_mutex);
    if (milliseconds < 0) {
        while (!m_queue.empty() || m_activeThreads != 0)
            m_noActiveThreads.Wait(&m_mutex);
    } else {
        ElapsedTimer timer;
        timer.Start();
        std::int64_t left = milliseconds;
        while ((!m_queue.empty() || m_activeThreads != 0) && left >= 1) {
            m_noActiveThreads.Wait(&m_mutex, static_cast<unsigned long>(left));
            // Only the time left is waited for again: of 100 ms, a wake-up after 30 leaves 70.
            // With 0 the loop is skipped and just the present state is returned.
            left = milliseconds - timer.Elapsed();
        }
    }
    return m_queue.empty() && m_activeThreads == 0;
}

void ThreadPoolPrivate::Reset()
{
    MutexLocker locker(&m_mutex);
    // Set under the mutex before the notifications: a thread not yet parked sees the flag in run,
    // and one already parked is woken by NotifyAll.
    m_exiting = true;
    while (!m_allThreads.empty()) {
        std::set<ThreadPoolThread*> threads;
        threads.swap(m_allThreads);
        // run needs the mutex to finish, so waiting for the threads with it held would deadlock.
        // The outer loop picks up threads added meanwhile.
        locker.Unlock();
        for (ThreadPoolThread* thread : threads) {
            thread->m_taskReady.NotifyAll();
            thread->wait();
            delete thread;
        }
        locker.Relock();
    }
    m_waitingThreads.clear();
    m_expiredThreads.clear();
    m_exiting = false;
}

// ---------------------------------------------------------------------------------------------------------------

ThreadPoolThread::ThreadPoolThread(ThreadPoolPrivate* pool) : m_pool(pool) {}

void ThreadPoolThread::run()
{
    ThreadPoolPrivate& pool = *m_pool;
    MutexLocker locker(&pool.m_mutex);
    for (;;) {
        BasicTask* task = m_pTask;
        m_pTask = nullptr;
        // A thread woken for a hand-over finds its task at the queue front.
        if (!task && !pool.m_queue.empty() && !pool.TooManyThreadsActive()) {
            task = pool.m_queue.front().first;
            pool.m_queue.pop_front();
        }
        while (task) {
            // Read before Run, because the owner of a task without auto-delete may destroy it once
            // it has run; with counted false the task is not touched again.
            const bool counted = task->lyr_d().m_ref != -1;
            locker.Unlock();
            try {
                task->Run();
            } catch (const detail::ThreadTermination&) {
                // Ending this thread on request: the instance still counts as run.
                if (counted && --task->lyr_d().m_ref == 0)
                    delete task;
                locker.Relock();
                pool.RegisterThreadInactive();
                throw;
            } catch (...) {
                // Escaping the thread would end the process; the thread goes on serving.
                lyr_ReportTaskException();
            }
            // Outside the pool's mutex: a task's destructor may take its time.
            if (counted && --task->lyr_d().m_ref == 0)
                delete task;
            locker.Relock();
            if (pool.TooManyThreadsActive())
                break;
            task = nullptr;
            if (!pool.m_queue.empty()) {
                task = pool.m_queue.front().first;
                pool.m_queue.pop_front();
            }
        }

        if (pool.m_exiting) {
            pool.RegisterThreadInactive();
            break;
        }
        if (pool.TooManyThreadsActive()) {
            pool.m_expiredThreads.push_back(this);
            pool.RegisterThreadInactive();
            break;
        }
        pool.m_waitingThreads.push_back(this);
        pool.RegisterThreadInactive();
        m_taskReady.Wait(&pool.m_mutex, pool.m_expiryTimeout < 0
                                            ? WaitCondition::kWaitForever
                                            : static_cast<unsigned long>(pool.m_expiryTimeout));
        // Undoes the RegisterThreadInactive before the wait. If the thread is still listed as
        // waiting, it got no work, as on a timeout or when Reset wakes it; otherwise the loop goes
        // round to the queue front.
        ++pool.m_activeThreads;
        const auto it = std::find(pool.m_waitingThreads.begin(), pool.m_waitingThreads.end(), this);
        if (it != pool.m_waitingThreads.end()) {
            // Nobody handed it work within the expiry time.
            pool.m_waitingThreads.erase(it);
            pool.m_expiredThreads.push_back(this);
            pool.RegisterThreadInactive();
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

std::mutex g_globalMutex;
std::atomic<ThreadPool*> g_globalPool{nullptr};
std::atomic<bool> g_globalGone{false};

// Made on the first use of the global pool, so it is destroyed before what that use needed.
struct GlobalPoolGuard {
    ~GlobalPoolGuard()
    {
        // Set first, so that GlobalInstance returns null from here on, while the remaining tasks
        // are waited for.
        g_globalGone.store(true);
        // The threads are left parked: the thread registry they need may already be gone.
        if (ThreadPool* pool = g_globalPool.load())
            pool->WaitForDone();
    }
};

} // namespace

ThreadPool::ThreadPool() : Object(*new ThreadPoolPrivate, nullptr) {}

ThreadPool::~ThreadPool()
{
    ThreadPoolPrivate& d = lyr_d();
    if (d.WaitForDone(-1))
        d.Reset();
}

ThreadPool* ThreadPool::GlobalInstance()
{
    if (g_globalGone.load())
        return nullptr;
    if (ThreadPool* pool = g_globalPool.load(std::memory_order_acquire))
        return pool;
    std::lock_guard<std::mutex> lock(g_globalMutex);
    ThreadPool* pool = g_globalPool.load();
    if (!pool && !g_globalGone.load()) {
        static GlobalPoolGuard guard;
        pool = new ThreadPool;
        g_globalPool.store(pool, std::memory_order_release);
    }
    return pool;
}

void ThreadPool::Start(BasicTask* task, int priority)
{
    if (!task)
        return;
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    if (!d.TryStartLocked(task)) {
        d.EnqueueTask(task, priority);
        // A thread can be parked although the limit refused the task. With a limit of 1, 1
        // reserved and the only thread parked, active is 1 + 1 - 1 = 1; woken, it makes 2, but 2 -
        // 1 is not above 1, so it takes the task.
        if (!d.m_waitingThreads.empty()) {
            ThreadPoolThread* thread = d.m_waitingThreads.front();
            d.m_waitingThreads.pop_front();
            thread->m_taskReady.NotifyOne();
        }
    }
}

bool ThreadPool::TryStart(BasicTask* task)
{
    if (!task)
        return false;
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    if (!d.m_allThreads.empty() && d.ActiveThreadCount() >= d.m_maxThreadCount)
        return false;
    return d.TryStartLocked(task);
}

void ThreadPool::ReserveThread()
{
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    ++d.m_reservedThreads;
}

void ThreadPool::ReleaseThread()
{
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    --d.m_reservedThreads;
    d.StartQueuedTasksThatFit();
}

int ThreadPool::GetMaxThreadCount() const
{
    const ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(const_cast<Mutex*>(&d.m_mutex));
    return d.m_maxThreadCount;
}

// Values below 1 become 1. A higher limit starts queued tasks at once; under a lower one busy
// threads finish their current task first.
void ThreadPool::SetMaxThreadCount(int maxThreadCount)
{
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    d.m_maxThreadCount = std::max(1, maxThreadCount);
    d.StartQueuedTasksThatFit();
}

int ThreadPool::GetExpiryTimeout() const
{
    const ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(const_cast<Mutex*>(&d.m_mutex));
    return d.m_expiryTimeout;
}

// A thread already parked keeps the time it began waiting with; the new one holds from its next
// wait.
void ThreadPool::SetExpiryTimeout(int milliseconds)
{
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    if (d.m_expiryTimeout != milliseconds)
        d.m_expiryTimeout = milliseconds;
}

int ThreadPool::GetActiveThreadCount() const
{
    const ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(const_cast<Mutex*>(&d.m_mutex));
    return d.ActiveThreadCount();
}

bool ThreadPool::WaitForDone(int milliseconds)
{
    return lyr_d().WaitForDone(milliseconds);
}

// Removes the first matching entry only, so a task queued twice stays queued once. The entry's
// reference is not dropped here; it passes to the caller.
bool ThreadPool::TakeTask(BasicTask* task)
{
    if (!task)
        return false;
    ThreadPoolPrivate& d = lyr_d();
    MutexLocker locker(&d.m_mutex);
    const auto it = std::find_if(d.m_queue.begin(), d.m_queue.end(),
                                 [task](const std::pair<BasicTask*, int>& entry) { return entry.first == task; });
    if (it == d.m_queue.end())
        return false;
    d.m_queue.erase(it);
    return true;
}

void ThreadPool::StealAndRunTask(BasicTask* task)
{
    if (!TakeTask(task))
        return;
    bool deleteAfter = false;
    // Gives up the queue's reference: a task queued once goes from 1 to 0 and is deleted after
    // Run, whether that returns or throws.
    if (task->lyr_d().m_ref.load() != -1)
        deleteAfter = --task->lyr_d().m_ref == 0;
    try {
        task->Run();
    } catch (...) {
        if (deleteAfter)
            delete task;
        throw;
    }
    if (deleteAfter)
        delete task;
}

ThreadPoolPrivate& ThreadPool::lyr_d()
{
    return static_cast<ThreadPoolPrivate&>(Object::lyr_d());
}

const ThreadPoolPrivate& ThreadPool::lyr_d() const
{
    return static_cast<const ThreadPoolPrivate&>(Object::lyr_d());
}

} // namespace LYR
