#pragma once

// A blocking map-reduce over a random-access range: blocks are mapped on the pool with the
// calling thread taking part; the reduce function runs on one thread at a time. Results that
// arrive while another thread reduces wait, keyed by their block's first index, and are
// reduced by the thread that holds the reducer. Many waiting results hold threads back.

#include "corelib/concurrent/lyr_iteratekernel.h"
#include "corelib/thread/lyr_threadpool.h"

#include <atomic>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace LYR {
namespace Parallel {

enum ReduceOption { UnorderedReduce = 0x1, OrderedReduce = 0x2, SequentialReduce = 0x4 };

template <typename ReducedResult, typename Iterator, typename MapFunctor, typename ReduceFunctor>
class MappedReducedKernel : public IterateKernel<Iterator, ReducedResult>
{
    using Base = IterateKernel<Iterator, ReducedResult>;
    using MapResult = std::decay_t<std::invoke_result_t<MapFunctor&, decltype(*std::declval<Iterator>())>>;

public:
    // More threads start while at most this many results per pool thread wait.
    static constexpr int kStartThreshold = 20;
    // Above this many waiting results per pool thread, threads pause.
    static constexpr int kThrottleThreshold = 30;

    MappedReducedKernel(Iterator begin, Iterator end, MapFunctor map, ReduceFunctor reduce,
                        int options = UnorderedReduce | SequentialReduce)
        : Base(begin, end), m_map(std::move(map)), m_reduce(std::move(reduce)), m_options(options)
    {
    }

    bool RunIterations(Iterator sequenceBegin, int beginIndex, int endIndex, ReducedResult*) override
    {
        std::vector<MapResult> block;
        block.reserve(static_cast<std::size_t>(endIndex - beginIndex));
        Iterator it = sequenceBegin;
        std::advance(it, beginIndex);
        for (int i = beginIndex; i < endIndex; ++i, ++it)
            block.push_back(m_map(*it));
        Reduce(beginIndex, std::move(block));
        return false;
    }

    ReducedResult* GetResult() override { return &m_reduced; }
    [[nodiscard]] int GetReduceOptions() const { return m_options; }

protected:
    bool ShouldStartThread() override
    {
        return Base::ShouldStartThread() &&
               m_waiting.load(std::memory_order_relaxed) <= kStartThreshold * Threads();
    }
    bool ShouldThrottleThread() override
    {
        return Base::ShouldThrottleThread() ||
               m_waiting.load(std::memory_order_relaxed) > kThrottleThreshold * Threads();
    }

private:
    int Threads() const
    {
        const ThreadPool* pool = this->GetThreadPool();
        return pool && pool->GetMaxThreadCount() > 0 ? pool->GetMaxThreadCount() : 1;
    }

    void Reduce(int key, std::vector<MapResult>&& block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_reducing) {
                m_waiting.fetch_add(static_cast<int>(block.size()), std::memory_order_relaxed);
                m_pending.emplace(key, std::move(block));
                return;
            }
            m_reducing = true;
        }
        try {
            for (;;) {
                for (const MapResult& result : block)
                    m_reduce(m_reduced, result);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.empty()) {
                    m_reducing = false;
                    return;
                }
                auto first = m_pending.begin();
                block = std::move(first->second);
                m_pending.erase(first);
                m_waiting.fetch_sub(static_cast<int>(block.size()), std::memory_order_relaxed);
            }
        } catch (...) {
            // The engine fails and rethrows; the reducer must not stay taken meanwhile.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reducing = false;
            throw;
        }
    }

    MapFunctor m_map;
    ReduceFunctor m_reduce;
    int m_options;
    ReducedResult m_reduced{};
    std::mutex m_mutex;
    bool m_reducing = false;
    std::map<int, std::vector<MapResult>> m_pending;
    std::atomic<int> m_waiting{0};
};

// Maps every element of [begin, end) and reduces the results into one value, which it
// returns once every element is done. An exception from either function stops further work
// and is rethrown once every worker has ended.
template <typename ReducedResult, typename Iterator, typename MapFunctor, typename ReduceFunctor>
ReducedResult BlockingMappedReduced(Iterator begin, Iterator end, MapFunctor map, ReduceFunctor reduce,
                                    int options = UnorderedReduce | SequentialReduce, ThreadPool* pool = nullptr)
{
    MappedReducedKernel<ReducedResult, Iterator, MapFunctor, ReduceFunctor> kernel(begin, end, std::move(map),
                                                                                   std::move(reduce), options);
    if (pool)
        kernel.SetThreadPool(pool);
    return std::move(*kernel.StartBlocking());
}

template <typename ReducedResult, typename Sequence, typename MapFunctor, typename ReduceFunctor>
ReducedResult BlockingMappedReduced(Sequence& sequence, MapFunctor map, ReduceFunctor reduce,
                                    int options = UnorderedReduce | SequentialReduce, ThreadPool* pool = nullptr)
{
    return BlockingMappedReduced<ReducedResult>(std::begin(sequence), std::end(sequence), std::move(map),
                                                std::move(reduce), options, pool);
}

} // namespace Parallel
} // namespace LYR
