#pragma once

// A function applied to every element of a random-access range, in place.

#include "corelib/concurrent/lyr_iteratekernel.h"

#include <utility>

namespace LYR {
namespace Parallel {

template <typename Iterator, typename MapFunctor>
class MapKernel : public IterateKernel<Iterator, void>
{
public:
    MapKernel(Iterator begin, Iterator end, MapFunctor map)
        : IterateKernel<Iterator, void>(begin, end), m_map(std::move(map))
    {
    }

    bool RunIterations(Iterator sequenceBegin, int beginIndex, int endIndex, void*) override
    {
        Iterator it = sequenceBegin;
        std::advance(it, beginIndex);
        for (int i = beginIndex; i < endIndex; ++i, ++it)
            m_map(*it);
        return false;
    }

private:
    MapFunctor m_map;
};

// Applies `map` to every element of [begin, end) on the calling thread and free threads of
// `pool` (the global pool when null); returns when all are done. An exception from `map`
// stops further work and is rethrown once every worker has ended.
template <typename Iterator, typename MapFunctor>
void BlockingMap(Iterator begin, Iterator end, MapFunctor map, ThreadPool* pool = nullptr)
{
    MapKernel<Iterator, MapFunctor> kernel(begin, end, std::move(map));
    if (pool)
        kernel.SetThreadPool(pool);
    kernel.StartBlocking();
}

template <typename Sequence, typename MapFunctor>
void BlockingMap(Sequence& sequence, MapFunctor map, ThreadPool* pool = nullptr)
{
    BlockingMap(std::begin(sequence), std::end(sequence), std::move(map), pool);
}

} // namespace Parallel
} // namespace LYR
