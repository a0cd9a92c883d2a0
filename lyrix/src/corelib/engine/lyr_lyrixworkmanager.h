#pragma once

// Runs a frame's works on a pool of the engine's own, honouring the dependencies between
// them, and waits for all of them; also runs a function once on every pool thread.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_futureinterface.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_threadpool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace LYR {

class DependencyHandler;
class LyrixWork;
class ThreadPooler;

// A pool task of the scheduler. The pool deletes it after its run.
class LYR_API RunnableInterface : public BasicTask
{
public:
    ~RunnableInterface() override;
    virtual void SetDependencyHandler(DependencyHandler* handler);
    [[nodiscard]] virtual DependencyHandler* GetDependencyHandler() const;
    [[nodiscard]] virtual int GetTag() const;
    virtual void SetTag(int tag);
    virtual void SetStarted(bool started);
    [[nodiscard]] virtual bool IsStarted() const;
    virtual void SetPooler(ThreadPooler* pooler);

protected:
    DependencyHandler* m_pDependencyHandler = nullptr;
    ThreadPooler* m_pPooler = nullptr;
    bool m_started = false;
    int m_tag = 0;
};

// Runs one work. A work that throws is reported; its task still finishes.
class LYR_API AspectTaskRunnable : public RunnableInterface
{
public:
    explicit AspectTaskRunnable(std::shared_ptr<LyrixWork> work);
    void Run() override;

private:
    std::shared_ptr<LyrixWork> m_work;
};

// Calls a function, then waits until every sibling has called it: n of them occupy n
// distinct pool threads. Never takes part in dependencies.
class LYR_API SyncTaskRunnable : public RunnableInterface
{
public:
    using Function = void (*)(void*);
    SyncTaskRunnable(Function function, void* value, std::atomic<int>* countdown);
    void Run() override;
    void SetDependencyHandler(DependencyHandler* handler) override;
    [[nodiscard]] DependencyHandler* GetDependencyHandler() const override;

private:
    Function m_function;
    void* m_value;
    std::atomic<int>* m_pCountdown;
};

// (dependent, dependency) pairs kept sorted, guarded by the pooler's mutex.
class LYR_API DependencyHandler
{
public:
    using Pair = std::pair<RunnableInterface*, RunnableInterface*>;
    explicit DependencyHandler(Mutex* poolerMutex) : m_pMutex(poolerMutex) {}

    // Takes the pooler's mutex.
    void AddDependencies(std::vector<Pair> pairs);
    // Under the pooler's mutex.
    [[nodiscard]] bool HasDependencies(RunnableInterface* runnable) const;
    // Under the pooler's mutex: drops the pairs of `finished`; the dependents to try.
    [[nodiscard]] std::vector<RunnableInterface*> ReleaseDependents(RunnableInterface* finished);

private:
    std::vector<Pair> m_pairs;
    Mutex* m_pMutex;
};

class LYR_API ThreadPooler : public Object
{
    LYR_OBJECT(ThreadPooler, Object)

public:
    explicit ThreadPooler(Object* parent = nullptr);
    ~ThreadPooler() override;

    // Starts what is ready; a copy of the busy period's future.
    QFutureInterface<void> Launch(const std::vector<RunnableInterface*>& runnables);
    // The busy period's future, or a finished one when nothing is pending.
    [[nodiscard]] QFutureInterface<void> CurrentFuture();
    // Under the mutex.
    void LaunchReady(const std::vector<RunnableInterface*>& runnables);
    // From a runnable's run, once.
    void TaskFinished(RunnableInterface* runnable);
    [[nodiscard]] int GetMaxThreadCount() const;

    void SetDependencyHandler(DependencyHandler* handler) { m_pDependencyHandler = handler; }
    [[nodiscard]] Mutex* GetPoolerMutex() { return &m_mutex; }
    [[nodiscard]] ThreadPool& GetPool() { return m_pool; }

private:
    QFutureInterface<void>* m_pCurrentFuture = nullptr;
    Mutex m_mutex;
    DependencyHandler* m_pDependencyHandler = nullptr;
    std::atomic<int> m_pendingCount{0};
    ThreadPool m_pool;
};

class LYR_API AbsLyrixWorkManager : public Object
{
    LYR_OBJECT(AbsLyrixWorkManager, Object)

public:
    explicit AbsLyrixWorkManager(Object* parent = nullptr);
    ~AbsLyrixWorkManager() override;

    virtual void Initialize();
    virtual void ScheduleWorks(const std::vector<std::shared_ptr<LyrixWork>>& works) = 0;
    virtual void WaitForAll() = 0;
    // Calls `function(value)` once on every pool thread; the pool must be idle.
    virtual void RunOnAllThreads(void (*function)(void*), void* value) = 0;
};

class LYR_API LyrixWorkManager : public AbsLyrixWorkManager
{
    LYR_OBJECT(LyrixWorkManager, AbsLyrixWorkManager)

public:
    explicit LyrixWorkManager(Object* parent = nullptr);
    ~LyrixWorkManager() override;

    // Dependencies on works outside the list are ignored; edges that would close a cycle
    // are dropped with a warning, so every work runs once.
    void ScheduleWorks(const std::vector<std::shared_ptr<LyrixWork>>& works) override;
    void WaitForAll() override;
    void RunOnAllThreads(void (*function)(void*), void* value) override;

    [[nodiscard]] ThreadPooler* GetPooler() const { return m_pPooler; }

private:
    ThreadPooler* m_pPooler;
    std::shared_ptr<DependencyHandler> m_dependencyHandler;
};

} // namespace LYR
