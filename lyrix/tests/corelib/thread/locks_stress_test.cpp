// Short contention runs meant for the ThreadSanitizer build: shared data is
// touched only under the lock being tested, so a broken lock shows up as a
// race report or a wrong total.

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_waitcondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Each thread gets its own copy of body and its number as argument; lambdas that capture by
// reference still share the caller's variables. All threads are joined before the return, so the
// caller may then read plain variables without a lock.
template <typename F>
void RunThreads(int count, F body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& t : threads)
        t.join();
}

} // namespace

TEST(LocksStressTest, SemaphoreBoundsHoldersAndPingPongs)
{
    Semaphore slots(2);
    std::atomic<int> holders{0};
    std::atomic<int> maxHolders{0};
    RunThreads(4, [&](int) {
        for (int i = 0; i < 500; ++i) {
            slots.acquire();
            const int now = ++holders;
            int seen = maxHolders.load();
            // Raises the maximum to now. A failed exchange reloads seen, so the loop ends as soon
            // as another thread has stored a value at least as large.
            while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
            }
            // Must come before release: otherwise the next thread could enter and count itself
            // while this one is still counted, giving 3 holders for 2 slots.
            --holders;
            slots.release();
        }
    });
    EXPECT_LE(maxHolders, 2);
    EXPECT_EQ(slots.Available(), 2);

    Semaphore ping(0);
    Semaphore pong(0);
    int ball = 0; // handed over by the semaphores alone
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) {
            ping.acquire();
            ++ball;
            pong.release();
        }
    });
    // Each round adds one here before ping and one in the other thread before pong, so the two
    // never touch ball at once and 1000 rounds give 2000.
    for (int i = 0; i < 1000; ++i) {
        ++ball;
        ping.release();
        pong.acquire();
    }
    other.join();
    EXPECT_EQ(ball, 2000);
}

TEST(LocksStressTest, ReadWriteLockKeepsPairsConsistent)
{
    for (Mutex::RecursionMode mode : {Mutex::NonRecursive, Mutex::Recursive}) {
        ReadWriteLock lock(mode);
        long a = 0;
        long b = 0;
        std::atomic<int> torn{0};
        RunThreads(6, [&](int id) {
            for (int i = 0; i < 400; ++i) {
                // Threads 0 and 1 write and the other four read, so each counter ends at 2 * 400 =
                // 800.
                if (id < 2) {
                    lock.lockForWrite();
                    ++a;
                    ++b;
                    lock.unlock();
                } else {
                    lock.lockForRead();
                    // A nested read lock is taken only in recursive mode, and it needs its own
                    // unlock below.
                    if (mode == Mutex::Recursive)
                        lock.lockForRead();
                    // Writers change a and b under one write lock, so a reader that sees them
                    // differ has overlapped a writer.
                    if (a != b)
                        ++torn;
                    if (mode == Mutex::Recursive)
                        lock.unlock();
                    lock.unlock();
                }
            }
        });
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(a, 800);
        EXPECT_EQ(b, 800);
    }
}

TEST(LocksStressTest, WaitConditionQueueLosesNothing)
{
    Mutex mutex;
    WaitCondition notEmpty;
    std::deque<int> queue;
    long consumed = 0;
    // Guarded by the mutex like the queue; it lets a consumer tell a queue that is empty for now
    // from one that will stay empty.
    int producersLeft = 2;
    constexpr int kPerProducer = 2000;

    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([&] {
            for (int i = 1; i <= kPerProducer; ++i) {
                MutexLocker locker(&mutex);
                queue.push_back(i);
                if (i % 3 == 0)
                    notEmpty.NotifyAll();
                else
                    notEmpty.NotifyOne();
            }
            MutexLocker locker(&mutex);
            --producersLeft;
            // Wakes all consumers, since those in an unlimited wait must see that producersLeft
            // has reached 0 or they would never return.
            notEmpty.NotifyAll();
        });
    }
    for (int c = 0; c < 3; ++c) {
        threads.emplace_back([&, c] {
            MutexLocker locker(&mutex);
            for (;;) {
                // Checked again after each wake: the wait may have timed out, or another consumer
                // may have taken the item first.
                while (queue.empty() && producersLeft > 0) {
                    // Mix short timed waits with unlimited ones.
                    if (c == 0)
                        notEmpty.Wait(&mutex, 1);
                    else
                        notEmpty.Wait(&mutex);
                }
                // Empty here means that no producer is left; items still queued after the last
                // producer ends are consumed first.
                if (queue.empty())
                    return;
                consumed += queue.front();
                queue.pop_front();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Each producer adds 1 to 2000, which is 2001000, so two give 4002000; a lost or doubled item
    // changes the sum.
    EXPECT_EQ(consumed, 2L * kPerProducer * (kPerProducer + 1) / 2);
}
