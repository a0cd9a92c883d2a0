/*
 * Drives a parallel loop: each worker inside ThreadFunction repeatedly claims the next block of
 * indexes from one shared atomic counter, hands it to RunIterations and reports results and
 * progress. Claiming by fetch_add means no index goes to two workers. RunIterations is called on
 * the same object from several threads at once, so an override must guard any state it shares.
 */
#pragma once

// One loop over a random-access range, split into blocks that the workers claim.

#include "corelib/concurrent/lyr_threadengine.h"

#include <atomic>
#include <iterator>
#include <type_traits>
#include <vector>

namespace LYR {
namespace Parallel {

template <typename Iterator, typename T>
class IterateKernel : public ThreadEngine<T>
{
public:
    IterateKernel(Iterator begin, Iterator end)
        : m_begin(begin), m_iterationCount(static_cast<int>(std::distance(begin, end)))
    {
    }

    // Runs the indexes [beginIndex, endIndex); true when it produced results into `results`.
    virtual bool RunIterations(Iterator sequenceBegin, int beginIndex, int endIndex, T* results) = 0;

protected:
    void Start() override
    {
        m_progressReporting = this->HasFuture();
        if (m_progressReporting && m_iterationCount > 0)
            this->SetProgressRange(0, m_iterationCount);
    }

    bool ShouldStartThread() override
    {
        // Relaxed reading is enough: a stale value at worst starts a worker that finds nothing to
        // claim and ends.
        return m_currentIndex.load(std::memory_order_relaxed) < m_iterationCount && !this->ShouldThrottleThread();
    }

    ThreadFunctionResult ThreadFunction() override
    {
        ThreadPool* pool = this->GetThreadPool();
        BlockSizeManager blockSizeManager(m_iterationCount, pool ? pool->GetMaxThreadCount() : 1);
        using Slot = std::conditional_t<std::is_void<T>::value, char, T>;
        // A vector of void cannot exist, so a void kernel gets char elements and leaves the vector
        // empty.
        std::vector<Slot> results;
        for (;;) {
            if (this->IsCanceled() || this->HasFailed())
                break;
            const int blockSize = blockSizeManager.BlockSize();
            if (m_currentIndex.load(std::memory_order_relaxed) >= m_iterationCount)
                break;
            const int beginIndex = m_currentIndex.fetch_add(blockSize);
            // The last claim may reach past the end: with 100 iterations, a claim of 8 at index 96
            // is cut to [96, 100).
            const int endIndex = std::min(beginIndex + blockSize, m_iterationCount);
            if (beginIndex >= endIndex)
                break;
            this->WaitForResume();
            if (ShouldStartThread())
                this->TryStartThread();
            T* area = nullptr;
            if constexpr (!std::is_void<T>::value) {
                // Resizing keeps values from the previous block, so RunIterations must write every
                // slot before it returns true.
                results.resize(static_cast<std::size_t>(endIndex - beginIndex));
                area = results.data();
            }
            blockSizeManager.TimeBeforeUser();
            const bool produced = RunIterations(m_begin, beginIndex, endIndex, area);
            blockSizeManager.TimeAfterUser();
            if constexpr (!std::is_void<T>::value) {
                if (produced && this->HasFuture())
                    this->GetFutureInterfaceTyped()->ReportResults(results, beginIndex);
            } else {
                (void)produced;
            }
            if (m_progressReporting) {
                const int completed = m_completed.fetch_add(endIndex - beginIndex) + (endIndex - beginIndex);
                this->SetProgressValue(completed);
            }
            // Tested only after the block is done, because a claimed block is not offered to
            // another worker.
            if (this->ShouldThrottleThread())
                return ThrottleThread;
        }
        return ThreadFinished;
    }

    Iterator m_begin;
    std::atomic<int> m_currentIndex{0};
    int m_iterationCount;
    bool m_progressReporting = false;
    std::atomic<int> m_completed{0};
};

} // namespace Parallel
} // namespace LYR
