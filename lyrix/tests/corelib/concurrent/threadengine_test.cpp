/*
 * Tests the parts of the parallel engine one by one and then whole, through BlockingMap. A
 * scripted clock makes the block size choice repeatable, and the median and the barrier are driven
 * by hand with known values. The map tests then compare parallel results with a serial loop, take
 * away the pool's free thread, throw from one element and pass an empty range. Tasks and test
 * threads meet through a mutex, a condition variable and atomics, so the outcomes do not hang on
 * timing luck.
 */
#include "corelib/concurrent/lyr_mapkernel.h"
#include "corelib/concurrent/lyr_threadengine.h"
#include "corelib/kernel/lyr_exception.h"

#include "../thread/thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace LYR;
using namespace LYR::Parallel;

using LYR::test::FnTask;

namespace {

// A clock the test moves: each read before a block adds m_control, each read after adds m_user.
struct ScriptedClock {
    static std::int64_t Now()
    {
        // Reads are numbered from 0: even ones add the control time, odd ones the user time. This
        // works only while the manager reads the clock once before and once after each block.
        s_now += s_reads++ % 2 == 0 ? s_control : s_user;
        return s_now;
    }
    // Also sets the read count back to 0, so that the next manager starts on a control read. The
    // state is static because the manager takes the clock as a plain function.
    static void Reset(std::int64_t control, std::int64_t user)
    {
        s_now = 0;
        s_reads = 0;
        s_control = control;
        s_user = user;
    }
    static inline std::int64_t s_now = 0;
    static inline int s_reads = 0;
    static inline std::int64_t s_control = 0;
    static inline std::int64_t s_user = 0;
};

// The distinct block sizes one worker goes through in 60 blocks.
std::vector<int> BlockSizes(int iterations, int poolThreads, std::int64_t control, std::int64_t user)
{
    ScriptedClock::Reset(control, user);
    BlockSizeManager manager(iterations, poolThreads, &ScriptedClock::Now);
    std::vector<int> sizes;
    for (int block = 0; block < 60; ++block) {
        // A size is noted only when it differs from the last one, so a steady size appears once
        // however many blocks use it.
        if (sizes.empty() || sizes.back() != manager.BlockSize())
            sizes.push_back(manager.BlockSize());
        manager.TimeBeforeUser();
        manager.TimeAfterUser();
    }
    return sizes;
}

} // namespace

TEST(ThreadEngineTest, BlockSizeSequences)
{
    struct Row {
        const char* name;
        int iterations;
        int poolThreads;
        std::int64_t control;
        std::int64_t user;
        std::vector<int> sizes;
    };
    // The largest sizes match iterations / (2 * threads) in whole numbers: 100 / 8 gives 12, 7 / 8
    // gives 0, 64 / 2 gives 32. Doubling is cut off at that limit, hence 8 to 12 and 4 to 5. The
    // slow row could go up to 100 but stays at 1, because control time is tiny beside the work.
    const Row rows[] = {
        {"fast blocks double up to the maximum", 100, 4, 0, 0, {1, 2, 4, 8, 12}},
        {"too few iterations: maximum 0, block 1", 7, 4, 0, 0, {1}},
        {"slow blocks stay small", 200, 1, 1, 500, {1}},
        {"control as costly as the work doubles", 64, 1, 5, 5, {1, 2, 4, 8, 16, 32}},
        {"a pool maximum of 0 counts as 1", 10, 0, 0, 0, {1, 2, 4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BlockSizes(row.iterations, row.poolThreads, row.control, row.user), row.sizes);
    }
}

TEST(ThreadEngineTest, MedianOfSeven)
{
    Median median;
    // Six values are not enough; the median becomes valid with the seventh.
    for (double value : {9.0, 1.0, 8.0, 2.0, 7.0, 3.0}) {
        median.AddValue(value);
        EXPECT_FALSE(median.IsMedianValid());
    }
    median.AddValue(5.0);
    EXPECT_TRUE(median.IsMedianValid());
    // Sorted, the window is 1, 2, 3, 5, 7, 8, 9, so the middle value is 5.
    EXPECT_EQ(median.GetMedian(), 5.0);
    median.AddValue(100.0); // replaces the oldest (9): the median stays
    EXPECT_EQ(median.GetMedian(), 5.0);
    median.AddValue(0.0); // replaces 1
    // The window now holds 0, 0, 2, 3, 5, 7, 100 and its middle is 3. After the first 0 alone it
    // was still 5.
    median.AddValue(0.0); // replaces 8: the median moves
    EXPECT_EQ(median.GetMedian(), 3.0);
    median.Reset();
    EXPECT_FALSE(median.IsMedianValid());
}

// A second waiter on the barrier is refused; the first is released by the last worker.
TEST(ThreadEngineTest, BarrierAllowsOneWaiter)
{
    ThreadEngineBarrier barrier;
    // Two acquires stand for two running workers, so the count is 2.
    barrier.Acquire();
    barrier.Acquire();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        barrier.Wait();
        done = true;
    });
    // A waiter turns the count negative. Spinning until then makes sure that the thread is the
    // first waiter; otherwise the Wait below could take its place and block this test.
    while (barrier.GetCount() >= 0)
        std::this_thread::yield();
    // The size still gives the number of workers, and the sign says that someone waits.
    EXPECT_EQ(barrier.GetCount(), -2);
    try {
        barrier.Wait();
        ADD_FAILURE() << "a second waiter must be refused";
    } catch (const AssertionViolationException& e) {
        EXPECT_NE(std::string(e.message().c_str()).find("localCount > 0"), std::string::npos);
    }
    // The first call takes the count from -2 to -1 and returns true. The second finds only the
    // last worker left, refuses and leaves the waiter asleep. Release then brings the count to 0
    // and wakes it.
    EXPECT_TRUE(barrier.ReleaseUnlessLast());
    EXPECT_FALSE(barrier.ReleaseUnlessLast());
    EXPECT_FALSE(done.load());
    EXPECT_EQ(barrier.Release(), 0);
    waiter.join();
    EXPECT_TRUE(done.load());
}

// A map over a million elements equals the serial result on 1, 2 and 8 threads and when the
// pool has no free thread.
TEST(ThreadEngineTest, BlockingMapEqualsSerial)
{
    std::vector<double> expected(1000000);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = std::sqrt(static_cast<double>(i)) * 3.0 + 1.0;
    const auto map = [](double& x) { x = std::sqrt(x) * 3.0 + 1.0; };
    struct Row {
        const char* name;
        int threads;
        bool poolBusy;
    };
    for (const Row row : {Row{"1 thread", 1, false}, Row{"2 threads", 2, false}, Row{"8 threads", 8, false},
                          Row{"no free thread", 1, true}}) {
        SCOPED_TRACE(row.name);
        ThreadPool pool;
        pool.SetMaxThreadCount(row.threads);
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
        if (row.poolBusy) {
            // Fills the pool's only thread until open is set. The test waits for entered before it
            // maps, since a task that is merely queued would not prove that the thread is taken.
            pool.Start(new FnTask([&] {
                std::unique_lock<std::mutex> guard(lock);
                entered = true;
                changed.notify_all();
                changed.wait(guard, [&] { return open; });
            }));
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return entered; });
        }
        std::vector<double> data(expected.size());
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<double>(i);
        std::atomic<int> callerElements{0};
        const std::thread::id caller = std::this_thread::get_id();
        BlockingMap(
            data,
            [&](double& x) {
                if (std::this_thread::get_id() == caller)
                    callerElements.fetch_add(1, std::memory_order_relaxed);
                map(x);
            },
            &pool);
        EXPECT_EQ(data, expected);
        if (row.poolBusy) {
            // With no helper free, the calling thread must have mapped all million elements
            // itself.
            EXPECT_EQ(callerElements.load(), static_cast<int>(data.size()));
            std::lock_guard<std::mutex> guard(lock);
            // The blocking task has to be let go before WaitForDone, or that wait would run into
            // its time limit.
            open = true;
            changed.notify_all();
        }
        // The task refers to the mutex, the condition variable and the flags of this pass, so it
        // must end before they go out of scope.
        EXPECT_TRUE(pool.WaitForDone(10000));
    }
}

// A throwing element is rethrown once, after every worker has let go of the engine.
TEST(ThreadEngineTest, ThrowingElementIsRethrownAfterEveryWorker)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(4);
    for (int round = 0; round < 20; ++round) {
        std::vector<int> data(20000);
        // A normal element adds one and takes it away again. The throwing one skips the decrement,
        // so exactly 1 must remain once the workers have stopped.
        std::atomic<int> inside{0};
        std::atomic<int> processed{0};
        int caught = 0;
        try {
            BlockingMap(
                data,
                [&](int& x) {
                    ++inside;
                    ++processed;
                    // The element is known by its address, which works because the map runs on the
                    // vector in place.
                    if (&x == &data[7777])
                        throw std::runtime_error("element 7777");
                    std::this_thread::yield();
                    --inside;
                },
                &pool);
        } catch (const std::runtime_error& e) {
            ++caught;
            EXPECT_STREQ(e.what(), "element 7777");
        }
        EXPECT_EQ(caught, 1);
        // Only the thrower stays counted inside; nobody runs elements any more.
        EXPECT_EQ(inside.load(), 1);
        const int after = processed.load();
        // A short pause gives a worker that was still running time to show itself by raising the
        // count.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(processed.load(), after);
        // Some elements were never run, so the exception cut the map short and did not just wait
        // for the end.
        EXPECT_LT(after, 20000);
    }
    EXPECT_TRUE(pool.WaitForDone(10000));
}

// An engine on an empty range runs nothing and returns.
TEST(ThreadEngineTest, EmptyRange)
{
    std::vector<int> data;
    int calls = 0;
    // No pool is passed here, unlike in the tests above.
    BlockingMap(data, [&](int&) { ++calls; });
    EXPECT_EQ(calls, 0);
}
