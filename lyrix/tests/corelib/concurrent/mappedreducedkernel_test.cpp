// The blocking map-reduce: the same sum as a serial loop whatever the pool, one reducer at a
// time, from a pool worker with no other thread free, and a throwing reduce rethrown.

#include "corelib/concurrent/lyr_mappedreducedkernel.h"

#include "../thread/thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace LYR;
using namespace LYR::Parallel;

// The count goes with the total so that a skipped element and a repeated one cannot cancel out
// unnoticed.
struct Sum {
    std::int64_t m_total = 0;
    int m_count = 0;
};

TEST(MappedReducedKernelTest, ReducesEveryElementOnceOneReducerAtATime)
{
    std::vector<int> data(200000);
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The values run through 0 to 999 two hundred times. One run sums to 499500, so the
        // doubled total is 2 * 200 * 499500 = 199800000, which needs no more than the 64-bit type
        // gives.
        data[i] = static_cast<int>(i % 1000);
        expected += 2 * data[i];
    }
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        ThreadPool pool;
        pool.SetMaxThreadCount(threads);
        // Counts the reducers that are inside the reduce function at this moment.
        std::atomic<int> inReduce{0};
        std::atomic<bool> overlapped{false};
        const Sum sum = BlockingMappedReduced<Sum>(
            data, [](int x) { return std::int64_t{2} * x; },
            [&](Sum& s, std::int64_t v) {
                // fetch_add returns the value before the addition, so anything but 0 means another
                // reducer is already inside. The flag is only ever set, so a single overlap during
                // the run is enough to fail the check.
                if (inReduce.fetch_add(1) != 0)
                    overlapped = true;
                // These are plain additions to a shared Sum. They rely on SequentialReduce letting
                // one reducer in at a time.
                s.m_total += v;
                ++s.m_count;
                inReduce.fetch_sub(1);
            },
            UnorderedReduce | SequentialReduce, &pool);
        EXPECT_EQ(sum.m_total, expected);
        EXPECT_EQ(sum.m_count, static_cast<int>(data.size()));
        EXPECT_FALSE(overlapped.load());
        EXPECT_TRUE(pool.WaitForDone(10000));
    }
    // With no elements the reducer never runs and the result is a default Sum, whose count is 0.
    // This call also leaves out the options and the pool.
    std::vector<int> none;
    EXPECT_EQ(BlockingMappedReduced<Sum>(
                  none, [](int x) { return x; }, [](Sum& s, int) { ++s.m_count; })
                  .m_count,
              0);
}

// Started from the pool's only worker: the caller maps and reduces everything itself.
TEST(MappedReducedKernelTest, FinishesFromAPoolWorkerWithNoOtherThreadFree)
{
    // The task started below takes up the single worker and then asks the same pool for help. A
    // kernel that waited for a helper to start would never finish.
    ThreadPool pool;
    pool.SetMaxThreadCount(1);
    std::vector<int> entities(64);
    for (std::size_t i = 0; i < entities.size(); ++i)
        entities[i] = static_cast<int>(i);
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    std::vector<int> reduced;
    pool.Start(new FnTask([&] {
        std::vector<int> all = BlockingMappedReduced<std::vector<int>>(
            entities,
            [](int e) {
                return std::vector<int>{e, e};
            },
            [](std::vector<int>& to, const std::vector<int>& hits) {
                // The map gives two hits per entity, so 64 entities must end as 128 entries.
                to.insert(to.end(), hits.begin(), hits.end());
            },
            UnorderedReduce | SequentialReduce, &pool);
        // The lock is taken only after the map-reduce is done. It covers the result and the flag
        // together, so the waiter never sees finished without the data.
        std::lock_guard<std::mutex> guard(lock);
        reduced = std::move(all);
        finished = true;
        changed.notify_all();
    }));
    std::unique_lock<std::mutex> guard(lock);
    // The time limit turns a deadlock into a failed assertion after 30 seconds. The predicate also
    // covers a task that finishes before the wait begins.
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return finished; }));
    // Only the size is compared, since UnorderedReduce promises no order.
    EXPECT_EQ(reduced.size(), 2 * entities.size());
    guard.unlock();
    EXPECT_TRUE(pool.WaitForDone(10000));
}

TEST(MappedReducedKernelTest, ThrowingReduceIsRethrownToTheCaller)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(4);
    std::vector<int> data(10000, 1);
    EXPECT_THROW((void)BlockingMappedReduced<int>(
                     data, [](int x) { return x; },
                     [](int& total, int v) {
                         // The total goes up by one for each reduced element, so the 5001st call
                         // throws. With 10000 elements that point is reached while work is still
                         // left.
                         if (++total > 5000)
                             throw std::runtime_error("full");
                         (void)v;
                     },
                     UnorderedReduce | SequentialReduce, &pool),
                 std::runtime_error);
    // The pool must still become idle after the exception has reached the caller.
    EXPECT_TRUE(pool.WaitForDone(10000));
}

} // namespace
