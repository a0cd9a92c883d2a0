/*
 * Keeps a pool's queued tasks and its threads as state shared behind one mutex. WaitForDone has to
 * be entered without that mutex, while TryStartLocked and the methods that start, queue or retire
 * work rely on the caller holding it. Each worker carries its own condition and task pointer, so
 * one chosen thread can be handed work without disturbing the others.
 */
#pragma once

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_threadpool.h"
#include "corelib/thread/lyr_waitcondition.h"

#include <atomic>
#include <deque>
#include <set>
#include <utility>

namespace LYR {

class ThreadPoolThread;

class ThreadPoolPrivate : public ObjectPrivate
{
public:
    ThreadPoolPrivate();

    [[nodiscard]] int ActiveThreadCount() const;
    [[nodiscard]] bool TooManyThreadsActive() const;
    // The rest take the mutex held.
    bool TryStartLocked(BasicTask* task);
    void EnqueueTask(BasicTask* task, int priority);
    void StartThread(BasicTask* task);
    void StartQueuedTasksThatFit();
    void RegisterThreadInactive();
    // Without the mutex.
    bool WaitForDone(int milliseconds);
    void Reset();

    // Has to stay a plain mutex to work with the conditions here: WaitCondition::Wait refuses a
    // recursive one and returns false at once.
    Mutex m_mutex;
    std::set<ThreadPoolThread*> m_allThreads;
    std::deque<ThreadPoolThread*> m_waitingThreads;
    std::deque<ThreadPoolThread*> m_expiredThreads;
    // Task with its priority. One task can be queued several times.
    std::deque<std::pair<BasicTask*, int>> m_queue;
    WaitCondition m_noActiveThreads;
    bool m_exiting = false;
    // Milliseconds, so half a minute unless changed.
    int m_expiryTimeout = 30000;
    int m_maxThreadCount = 1;
    int m_reservedThreads = 0;
    int m_activeThreads = 0;
};

class ThreadPoolThread : public Thread
{
public:
    explicit ThreadPoolThread(ThreadPoolPrivate* pool);

    WaitCondition m_taskReady;
    ThreadPoolPrivate* m_pool;
    BasicTask* m_pTask = nullptr;

protected:
    void run() override;
};

namespace detail {
// For tests: also receives the warning a pool thread reports for a task that threw; null
// removes it.
using PoolWarningCapture = void (*)(const char* message);
LYR_API void lyr_SetPoolWarningCapture(PoolWarningCapture capture);
} // namespace detail

} // namespace LYR
