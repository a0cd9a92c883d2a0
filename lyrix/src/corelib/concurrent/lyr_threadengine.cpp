/*
 * Runs one engine object on the calling thread and on pool workers at once. RunBlocking takes a
 * barrier hold for the caller, starts workers, works itself and then waits until every hold is
 * released; pool workers enter through Run with a hold already taken for them. An exception from
 * ThreadFunction is stored and sets a flag that stops new workers, and the first one is rethrown
 * to the blocking caller. BlockSizeManager times a worker's blocks to decide when they may grow.
 */
#include "corelib/concurrent/lyr_threadengine.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_waitcondition.h"

#include <algorithm>
#include <chrono>

namespace LYR {
namespace Parallel {

namespace {

int lyr_GlobalMaxThreadCount()
{
    const ThreadPool* pool = ThreadPool::GlobalInstance();
    return pool ? pool->GetMaxThreadCount() : 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

BlockSizeManager::BlockSizeManager(int iterationCount)
    : BlockSizeManager(iterationCount, lyr_GlobalMaxThreadCount())
{
}

// With 1000 iterations and 4 threads the maximum is 1000 / 8 = 125. Fewer iterations than twice
// the threads give 0, which counts as maxed, so the block size stays 1.
BlockSizeManager::BlockSizeManager(int iterationCount, int poolMaxThreadCount, Clock clock)
    : m_clock(clock ? clock : &BlockSizeManager::SteadyMsecs),
      // A pool maximum below 1 would divide by zero.
      m_maxBlockSize(iterationCount / (2 * std::max(1, poolMaxThreadCount)))
{
}

std::int64_t BlockSizeManager::SteadyMsecs()
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::int64_t>(ns.count()) / 1000000;
}

void BlockSizeManager::TimeBeforeUser()
{
    if (BlockSizeMaxed())
        return;
    m_beforeUser = m_clock();
    // The first sample is the whole clock reading, since m_afterUser starts at 0; a median of
    // seven is not moved far by one such outlier.
    m_controlPartElapsed.AddValue(static_cast<double>(m_beforeUser - m_afterUser));
}

void BlockSizeManager::TimeAfterUser()
{
    if (BlockSizeMaxed())
        return;
    m_afterUser = m_clock();
    m_userPartElapsed.AddValue(static_cast<double>(m_afterUser - m_beforeUser));
    if (!m_controlPartElapsed.IsMedianValid())
        return;
    // The block doubles unless median work exceeds 100 times median bookkeeping: 150 ms against 1
    // ms stays, 50 against 1 doubles, and so does 0 against 0.
    if (m_userPartElapsed.GetMedian() > m_controlPartElapsed.GetMedian() * 100)
        return;
    m_blockSize = std::min(m_blockSize * 2, m_maxBlockSize);
    m_controlPartElapsed.Reset();
    m_userPartElapsed.Reset();
}

// ---------------------------------------------------------------------------------------------------------------

void ThreadEngineBarrier::Acquire()
{
    int count = m_count.load();
    for (;;) {
        const int next = count >= 0 ? count + 1 : count - 1;
        if (m_count.compare_exchange_weak(count, next))
            return;
    }
}

int ThreadEngineBarrier::Release()
{
    int count = m_count.load();
    for (;;) {
        if (count == -1) {
            if (m_count.compare_exchange_weak(count, 0)) {
                m_semaphore.release();
                return 0;
            }
        } else if (count < 0) {
            if (m_count.compare_exchange_weak(count, count + 1))
                return -(count + 1);
        } else {
            if (m_count.compare_exchange_weak(count, count - 1))
                return count - 1;
        }
    }
}

void ThreadEngineBarrier::Wait()
{
    int localCount = m_count.load();
    for (;;) {
        if (localCount == 0)
            return;
        if (!(localCount > 0))
            lyr_Assert("localCount > 0", __FILE__, __LINE__);
        // Negating announces the waiter and keeps the number of holds: 3 becomes -3, and the
        // release that takes -1 to 0 posts the semaphore.
        if (m_count.compare_exchange_weak(localCount, -localCount)) {
            m_semaphore.acquire();
            return;
        }
    }
}

bool ThreadEngineBarrier::ReleaseUnlessLast()
{
    int count = m_count.load();
    for (;;) {
        if (count == 1 || count == -1)
            return false;
        const int next = count > 0 ? count - 1 : count + 1;
        if (m_count.compare_exchange_weak(count, next))
            return true;
    }
}

// ---------------------------------------------------------------------------------------------------------------

ThreadEngineBase::ThreadEngineBase() : m_threadPool(ThreadPool::GlobalInstance())
{
    // The same object is handed to the pool once per worker and belongs to its owner, so the pool
    // must not delete it.
    SetAutoDelete(false);
}

ThreadEngineBase::~ThreadEngineBase() = default;

void ThreadEngineBase::RecordException(std::exception_ptr error)
{
    {
        std::lock_guard<std::mutex> lock(m_errorLock);
        if (!m_error)
            m_error = error;
    }
    m_failed.store(true);
}

bool ThreadEngineBase::RunThreadFunctions()
{
    try {
        while (ThreadFunction() == ThrottleThread) {
            // A throttled worker leaves while others remain; the last one calls ThreadFunction
            // again. False means the hold is already gone, and a second Release would spoil the
            // count.
            if (m_barrier.ReleaseUnlessLast())
                return false;
        }
    } catch (...) {
        RecordException(std::current_exception());
    }
    return true;
}

void ThreadEngineBase::RunBlocking()
{
    Start();
    m_barrier.Acquire();
    StartThreads();
    if (RunThreadFunctions())
        m_barrier.Release();
    m_barrier.Wait();
    // m_errorLock is not needed here: with all holds released, no worker can still record an
    // error.
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        m_failed.store(false);
        std::rethrow_exception(error);
    }
    Finish();
}

void ThreadEngineBase::StartThreads()
{
    while (ShouldStartThread() && TryStartThread()) {
    }
}

bool ThreadEngineBase::TryStartThread()
{
    if (IsCanceled() || HasFailed() || !m_threadPool)
        return false;
    // Taken before the hand-over, because the worker may run and release before TryStart returns.
    m_barrier.Acquire();
    if (!m_threadPool->TryStart(this)) {
        m_barrier.Release();
        return false;
    }
    return true;
}

void ThreadEngineBase::Run()
{
    // Read before the barrier is released: a blocking owner may destroy the engine then.
    const bool asynchronous = m_futureInterface != nullptr;
    bool holding = true;
    // A worker that starts after a cancel or failure skips the work but still releases the hold
    // taken by TryStartThread.
    if (!IsCanceled() && !HasFailed()) {
        try {
            StartThreads();
        } catch (...) {
            RecordException(std::current_exception());
        }
        holding = RunThreadFunctions();
    }
    if (holding && m_barrier.Release() == 0 && asynchronous)
        AsynchronousFinish();
}

void ThreadEngineBase::WaitForResume()
{
    QFutureInterfaceBase* future = m_futureInterface;
    if (!future || !future->IsPaused() || future->IsCanceled())
        return;
    MutexLocker locker(future->GetMutex());
    if (!future->IsPaused() || future->IsCanceled())
        return;
    ThreadPool* pool = future->GetThreadPool();
    if (!pool)
        pool = ThreadPool::GlobalInstance();
    // The sleeping worker gives up a place in the pool; both ways out of the wait take it back, so
    // the pool's count stays balanced.
    if (pool)
        pool->ReleaseThread();
    try {
        future->GetPausedWaitCondition()->Wait(future->GetMutex());
    } catch (...) {
        if (pool)
            pool->ReserveThread();
        throw;
    }
    if (pool)
        pool->ReserveThread();
}

bool ThreadEngineBase::IsCanceled() const
{
    return m_futureInterface && m_futureInterface->IsCanceled();
}

void ThreadEngineBase::SetProgressRange(int minimum, int maximum)
{
    if (m_futureInterface)
        m_futureInterface->SetProgressRange(minimum, maximum);
}

void ThreadEngineBase::SetProgressValue(int value)
{
    if (m_futureInterface)
        m_futureInterface->SetProgressValue(value);
}

bool ThreadEngineBase::ShouldStartThread()
{
    return !(m_futureInterface && m_futureInterface->IsPaused());
}

bool ThreadEngineBase::ShouldThrottleThread()
{
    return m_futureInterface && m_futureInterface->IsPaused();
}

} // namespace Parallel
} // namespace LYR
