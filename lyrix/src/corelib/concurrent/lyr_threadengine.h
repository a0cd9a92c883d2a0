#pragma once

// The engine of the parallel kernels: the calling thread works on a range and workers on a
// thread pool join it while work is left. Block sizes adapt per worker so that bookkeeping
// stays small against the work.

#include "corelib/concurrent/lyr_median.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_futureinterface.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_threadpool.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace LYR {
namespace Parallel {

class LYR_API BlockSizeManager
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::int64_t (*)();

    // The maximum block is iterationCount / (2 x the global pool's maximum thread count).
    explicit BlockSizeManager(int iterationCount);
    // For a given pool maximum (below 1 counts as 1) and clock.
    BlockSizeManager(int iterationCount, int poolMaxThreadCount, Clock clock = nullptr);

    void TimeBeforeUser();
    void TimeAfterUser();
    [[nodiscard]] int BlockSize() const { return m_blockSize; }
    [[nodiscard]] int MaxBlockSize() const { return m_maxBlockSize; }

    [[nodiscard]] static std::int64_t SteadyMsecs();

private:
    [[nodiscard]] bool BlockSizeMaxed() const { return m_blockSize >= m_maxBlockSize; }

    Clock m_clock;
    int m_maxBlockSize;
    std::int64_t m_beforeUser = 0;
    std::int64_t m_afterUser = 0;
    Median m_controlPartElapsed;
    Median m_userPartElapsed;
    int m_blockSize = 1;
};

// Counts the workers that run. Negative while the one waiter waits; then its absolute value
// is the number of workers still holding it.
class LYR_API ThreadEngineBarrier
{
public:
    void Acquire();
    // The number of workers still holding the barrier.
    int Release();
    // Returns once every worker has released. Only one waiter at a time (asserts).
    void Wait();
    // False for the last worker, which must stay.
    bool ReleaseUnlessLast();
    [[nodiscard]] int GetCount() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
    Semaphore m_semaphore;
};

enum ThreadFunctionResult { ThrottleThread = 0, ThreadFinished = 1 };

class LYR_API ThreadEngineBase : public BasicTask
{
public:
    ThreadEngineBase();
    ~ThreadEngineBase() override;

    // Runs the work in the calling thread with pool workers and returns when every worker
    // has ended. The first exception a worker raised is rethrown here, once all are done.
    void RunBlocking();
    void StartThreads();
    bool TryStartThread();
    void WaitForResume();
    [[nodiscard]] bool IsCanceled() const;
    // A worker has failed: nobody claims further work.
    [[nodiscard]] bool HasFailed() const { return m_failed.load(std::memory_order_relaxed); }
    [[nodiscard]] bool HasFuture() const { return m_futureInterface != nullptr; }
    void SetProgressRange(int minimum, int maximum);
    void SetProgressValue(int value);

    // Before the engine runs.
    void SetThreadPool(ThreadPool* pool) { m_threadPool = pool; }
    [[nodiscard]] ThreadPool* GetThreadPool() const { return m_threadPool; }
    void SetFutureInterface(QFutureInterfaceBase* future) { m_futureInterface = future; }

    void Run() override;

protected:
    virtual void Start() {}
    virtual void Finish() {}
    virtual ThreadFunctionResult ThreadFunction() { return ThreadFinished; }
    virtual bool ShouldStartThread();
    virtual bool ShouldThrottleThread();
    virtual void AsynchronousFinish() {}

    QFutureInterfaceBase* m_futureInterface = nullptr;
    ThreadPool* m_threadPool;
    ThreadEngineBarrier m_barrier;

private:
    // Runs the thread functions of one worker; false when it left the barrier itself.
    bool RunThreadFunctions();
    void RecordException(std::exception_ptr error);

    std::atomic<bool> m_failed{false};
    std::mutex m_errorLock;
    std::exception_ptr m_error;
};

template <typename T>
class ThreadEngine : public ThreadEngineBase
{
public:
    using ResultType = T;

    // The result of a blocking run, when the kernel has one.
    virtual T* GetResult() { return nullptr; }

    T* StartBlocking()
    {
        RunBlocking();
        return GetResult();
    }

protected:
    QFutureInterface<T>* GetFutureInterfaceTyped() { return static_cast<QFutureInterface<T>*>(m_futureInterface); }
};

template <>
class ThreadEngine<void> : public ThreadEngineBase
{
public:
    using ResultType = void;

    void StartBlocking() { RunBlocking(); }
};

} // namespace Parallel
} // namespace LYR
