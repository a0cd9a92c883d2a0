#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_waitcondition.h"
#include "corelib/thread/lyr_waitcondition_p.h"

#include "lock_test_util.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::Eventually;
using LYR::test::QueuedWaiters;
using LYR::test::UnwokenWaiters;

using LYR::test::TryLockElsewhere;

namespace {

} // namespace

TEST(WaitConditionTest, NotifyOneWakesInArrivalOrder)
{
    Mutex mutex;
    WaitCondition cond;
    std::vector<int> woken; // guarded by mutex
    std::vector<std::thread> threads;
    for (int id = 0; id < 3; ++id) {
        threads.emplace_back([&, id] {
            MutexLocker locker(&mutex);
            cond.Wait(&mutex);
            woken.push_back(id);
        });
        // The entry is queued before the mutex is released, so arrival order is fixed here.
        ASSERT_TRUE(Eventually([&] { return QueuedWaiters(cond) == id + 1; }));
    }
    for (int n = 1; n <= 3; ++n) {
        cond.NotifyOne();
        ASSERT_TRUE(Eventually([&] {
            MutexLocker locker(&mutex);
            return static_cast<int>(woken.size()) == n;
        }));
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(woken, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(QueuedWaiters(cond), 0);
}

TEST(WaitConditionTest, QueueRanksByPriorityThenArrival)
{
    WaitConditionPrivate d;
    std::lock_guard<std::mutex> guard(d.m_lock);
    const int priorities[] = {0, 2, 1, 2, 0, 3};
    std::vector<WaitEntry*> entries;
    for (int p : priorities)
        entries.push_back(d.Enqueue(p));
    const std::vector<WaitEntry*> expected = {entries[5], entries[1], entries[3],
                                              entries[2], entries[0], entries[4]};
    std::vector<WaitEntry*> order;
    for (const auto& e : d.m_queue)
        order.push_back(e.get());
    EXPECT_EQ(order, expected);

    // Notify skips entries already woken; a dequeued entry is reused clean.
    WakeList wake; // nobody sleeps on these entries
    EXPECT_TRUE(d.SignalFirstUnwoken(&wake));
    EXPECT_TRUE(d.SignalFirstUnwoken(&wake));
    EXPECT_TRUE(entries[5]->m_woken && entries[1]->m_woken && !entries[3]->m_woken);
    d.Dequeue(entries[5]);
    EXPECT_EQ(d.Enqueue(1), entries[5]);
    EXPECT_FALSE(entries[5]->m_woken);
    EXPECT_EQ(entries[5]->m_state.load(), WaitEntry::kWaiting);
}

TEST(WaitConditionTest, NotifyAllWakesEveryWaiter)
{
    Mutex mutex;
    WaitCondition cond;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            MutexLocker locker(&mutex);
            if (cond.Wait(&mutex))
                ++woken;
        });
    }
    ASSERT_TRUE(Eventually([&] { return QueuedWaiters(cond) == 4; }));
    cond.NotifyAll();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(woken, 4);
}

TEST(WaitConditionTest, RefusedWaits)
{
    WaitCondition cond;
    EXPECT_FALSE(cond.Wait(nullptr, 10));

    Mutex recursive(Mutex::Recursive);
    recursive.Lock();
    EXPECT_FALSE(cond.Wait(&recursive));
    EXPECT_FALSE(TryLockElsewhere(recursive)) << "a refused wait keeps the mutex locked";
    recursive.Unlock();

    Mutex notHeld;
    EXPECT_THROW(cond.Wait(&notHeld, 10), std::system_error);
    EXPECT_EQ(QueuedWaiters(cond), 0);
}

TEST(WaitConditionTest, TimedWaitReturnsFalseWithMutexHeld)
{
    Mutex mutex;
    WaitCondition cond;
    MutexLocker locker(&mutex);
    EXPECT_FALSE(cond.Wait(&mutex, 0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cond.Wait(&mutex, 20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_FALSE(TryLockElsewhere(mutex));
    EXPECT_EQ(QueuedWaiters(cond), 0);
}

// A waiter that times out while a NotifyOne picks it hands the wake on.
TEST(WaitConditionTest, WakeMeetingTimeoutPassesToNextWaiter)
{
    // Both waiters must be queued before the first one's timeout; on a busy
    // machine that can miss, so a missed overlap is retried with more time.
    for (int timeoutMs = 30; timeoutMs <= 960; timeoutMs *= 2) {
        SCOPED_TRACE(timeoutMs);
        Mutex mutex;
        WaitCondition cond;
        std::atomic<int> results[2] = {{-1}, {-1}};
        std::thread first([&] {
            MutexLocker locker(&mutex);
            results[0] = cond.Wait(&mutex, timeoutMs) ? 1 : 0;
        });
        ASSERT_TRUE(Eventually([&] { return QueuedWaiters(cond) == 1; }));
        const auto firstQueued = std::chrono::steady_clock::now();
        std::thread second([&] {
            MutexLocker locker(&mutex);
            results[1] = cond.Wait(&mutex, 2000) ? 1 : 0;
        });
        ASSERT_TRUE(Eventually([&] { return QueuedWaiters(cond) == 2 || results[0] != -1; }));
        if (results[0] != -1) {
            ASSERT_TRUE(Eventually([&] { return QueuedWaiters(cond) == 1; }));
            cond.NotifyAll();
            first.join();
            second.join();
            continue;
        }
        {
            // Hold the mutex across the first waiter's timeout: it stays queued,
            // blocked on the mutex, when the notify picks it.
            MutexLocker locker(&mutex);
            std::this_thread::sleep_until(firstQueued + std::chrono::milliseconds(timeoutMs + 40));
            cond.NotifyOne();
        }
        first.join();
        second.join();
        // Usually the first timed out and the second got the wake; either way exactly one was woken.
        EXPECT_EQ(results[0] + results[1], 1) << results[0] << " " << results[1];
        EXPECT_EQ(QueuedWaiters(cond), 0);
        return;
    }
    FAIL() << "the two waiters never overlapped";
}

// Destroying the last handle while a thread waits is reported; the waiter
// keeps a valid state and times out normally.
TEST(WaitConditionTest, DestroyedWhileWaitingLeavesWaiterSafe)
{
    Mutex mutex;
    auto* cond = new WaitCondition;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        MutexLocker locker(&mutex);
        result = cond->Wait(&mutex, 50) ? 1 : 0;
    });
    ASSERT_TRUE(Eventually([&] { return QueuedWaiters(*cond) == 1; }));
    delete cond;
    waiter.join();
    EXPECT_EQ(result, 0);
}

TEST(WaitConditionTest, CopiesShareWaiters)
{
    Mutex mutex;
    WaitCondition cond;
    WaitCondition copy(cond);
    WaitCondition assigned;
    assigned = cond;
    std::atomic<bool> woken{false};
    std::thread t([&] {
        MutexLocker locker(&mutex);
        woken = cond.Wait(&mutex);
    });
    ASSERT_TRUE(Eventually([&] { return UnwokenWaiters(copy) == 1; }));
    assigned.NotifyOne();
    t.join();
    EXPECT_TRUE(woken);
}
