#pragma once

// Reusable worker threads: a pool starts threads on demand up to a maximum, parks idle ones
// until an expiry time and runs BasicTask objects on them, the most recently queued first.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <atomic>

namespace LYR {

class BasicTask;
class ThreadPoolPrivate;

// A task's pool bookkeeping; held inside the task, so that a task costs one allocation.
class BasicTaskPrivate
{
public:
    explicit BasicTaskPrivate(BasicTask* task) : m_pTask(task) {}

    BasicTask* m_pTask;
    // 0: the pool deletes the task after its last run; -1: never. +1 per queued or started
    // instance.
    std::atomic<int> m_ref{0};
};

// A unit of work for a ThreadPool. Auto-deleting by default: the pool deletes it after its
// last queued or started instance has run.
class LYR_API BasicTask
{
public:
    BasicTask();
    virtual ~BasicTask();
    BasicTask(const BasicTask&) = delete;
    BasicTask& operator=(const BasicTask&) = delete;

    // The work. Should not throw: a pool reports an escaping exception as a warning.
    virtual void Run() = 0;

    [[nodiscard]] bool IsAutoDelete() const;
    // Only while the task is neither queued nor running.
    void SetAutoDelete(bool autoDelete);

    BasicTaskPrivate& lyr_d() { return m_d; }
    const BasicTaskPrivate& lyr_d() const { return m_d; }

private:
    BasicTaskPrivate m_d;
};

class LYR_API ThreadPool : public Object
{
public:
    ThreadPool();
    // Waits until every queued task has run and no thread is active, then ends the threads.
    ~ThreadPool() override;

    // The process-wide pool, made on first use; null once static destruction has begun.
    [[nodiscard]] static ThreadPool* GlobalInstance();

    // Runs the task, or queues it when no thread can take it. A null task is ignored.
    void Start(BasicTask* task, int priority = 0);
    // Starts the task only when a thread can take it at once (always on a pool without
    // threads). False for a null task.
    bool TryStart(BasicTask* task);

    // A caller outside the pool that occupies a thread's share counts as active.
    void ReserveThread();
    void ReleaseThread();

    [[nodiscard]] int GetMaxThreadCount() const;
    // Below 1 counts as 1; queued tasks that now fit start.
    void SetMaxThreadCount(int maxThreadCount);
    [[nodiscard]] int GetExpiryTimeout() const;
    // Milliseconds an idle thread waits for work before it ends; -1 never, 0 at once.
    void SetExpiryTimeout(int milliseconds);
    [[nodiscard]] int GetActiveThreadCount() const;

    // -1 waits without limit. True when the queue is empty and no thread is active.
    bool WaitForDone(int milliseconds = -1);

    // Removes the first queued instance of the task; false when it is not queued.
    bool TakeTask(BasicTask* task);
    // Runs a still-queued task in the calling thread.
    void StealAndRunTask(BasicTask* task);

    ThreadPoolPrivate& lyr_d();
    const ThreadPoolPrivate& lyr_d() const;
};

} // namespace LYR
