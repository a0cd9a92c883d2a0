/*
 * Tests how a thread pool queues tasks, reuses and expires its threads, and deletes what it has
 * run. In several tests a gate task occupies the pool's threads, further tasks are queued behind
 * it, and opening the gate lets them run in a known situation. WaitForDone then marks the point
 * where results can be checked. Helpers read the pool's private thread lists under its mutex,
 * since workers change them at the same time.
 */
#include "corelib/thread/lyr_threadpool.h"
#include "corelib/thread/lyr_threadpool_p.h"

#include "lock_test_util.h"

#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::Eventually;

using LYR::test::FnTask;

namespace {

// Holds the threads that enter it until opened.
class Gate
{
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Counts arrivals and is never lowered, so WaitForWaiters also succeeds for threads that
        // have already passed on.
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool WaitForWaiters(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Gives up after ten seconds and returns false, so a task that never starts fails the test
        // instead of hanging it.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_waiting >= n; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The gate stays open from here on, so threads that come later pass without blocking. One
        // condition variable serves both sides, hence notify_all.
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

class Log
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_entries;
};

std::atomic<int> g_warnings{0};
std::string g_lastWarning;

void CaptureWarning(const char* message)
{
    // The text is stored before the counter goes up. The string has no lock of its own, so it is
    // read only after the pool that reports into it is gone.
    g_lastWarning = message;
    ++g_warnings;
}

// Counts threads that have ended through expiry but are kept for a restart; they are still
// included in AllThreads.
int ExpiredThreads(ThreadPool& pool)
{
    ThreadPoolPrivate& d = pool.lyr_d();
    MutexLocker locker(&d.m_mutex);
    return static_cast<int>(d.m_expiredThreads.size());
}

int AllThreads(ThreadPool& pool)
{
    ThreadPoolPrivate& d = pool.lyr_d();
    MutexLocker locker(&d.m_mutex);
    return static_cast<int>(d.m_allThreads.size());
}

int WaitingThreads(ThreadPool& pool)
{
    ThreadPoolPrivate& d = pool.lyr_d();
    MutexLocker locker(&d.m_mutex);
    return static_cast<int>(d.m_waitingThreads.size());
}

} // namespace

// Tasks queued while every thread is busy run newest first.
TEST(ThreadPoolTest, QueueIsLastInFirstOut)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(1);
    Gate gate;
    Log log;
    pool.Start(new FnTask([&] { gate.Pass(); }));
    // The only thread must be inside the gate before A, B and C are started, or A could run at
    // once instead of being queued.
    ASSERT_TRUE(gate.WaitForWaiters(1));
    for (const char* name : {"A", "B", "C"})
        pool.Start(new FnTask([&log, name] { log.Add(name); }));
    gate.Open();
    ASSERT_TRUE(pool.WaitForDone(10000));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(AllThreads(pool), 1);
}

// A pool without threads takes a task whatever its maximum; a busy one refuses; null is refused.
TEST(ThreadPoolTest, TryStartOnAnEmptyPoolAlwaysStarts)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(1);
    pool.ReserveThread(); // the maximum is taken before any thread exists
    Gate gate;
    EXPECT_FALSE(pool.TryStart(nullptr));
    // The reserved thread already uses up the maximum of 1, yet this task is accepted because the
    // pool has no thread of its own so far.
    EXPECT_TRUE(pool.TryStart(new FnTask([&] { gate.Pass(); })));
    ASSERT_TRUE(gate.WaitForWaiters(1));
    std::atomic<int> deleted{0};
    auto* refused = new FnTask([] {}, &deleted);
    // A refused task stays with the caller: the pool has not deleted it, so the test must.
    EXPECT_FALSE(pool.TryStart(refused));
    EXPECT_EQ(deleted.load(), 0);
    delete refused;
    gate.Open();
    // Gives back the reservation made above, which would otherwise still count as an active
    // thread.
    pool.ReleaseThread();
    EXPECT_TRUE(pool.WaitForDone(10000));
}

// A task started while a thread idles is handed to that thread: no second thread appears.
TEST(ThreadPoolTest, IdleThreadTakesTheNextTask)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(4);
    std::atomic<Thread*> first{nullptr};
    std::atomic<Thread*> second{nullptr};
    pool.Start(new FnTask([&] { first = Thread::GetCurrentThreadObject(); }));
    // The first task being done is not enough: its thread must be listed as idle before the next
    // start, or the pool could create a second one.
    ASSERT_TRUE(Eventually([&] { return WaitingThreads(pool) == 1; }));
    pool.Start(new FnTask([&] { second = Thread::GetCurrentThreadObject(); }));
    ASSERT_TRUE(pool.WaitForDone(10000));
    EXPECT_NE(first.load(), nullptr);
    EXPECT_EQ(first.load(), second.load());
    EXPECT_EQ(AllThreads(pool), 1);
    EXPECT_EQ(first.load()->GetObjectName(), String("Thread (pooled)"));
}

// Queued tasks started while threads idle go one to each idle thread: no idle thread is woken
// for a task another one takes, and no new thread starts while an idle one is left.
TEST(ThreadPoolTest, QueuedTasksGoOneToEachIdleThread)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(4);
    Gate gate;
    for (int i = 0; i < 2; ++i)
        pool.Start(new FnTask([&] { gate.Pass(); }));
    ASSERT_TRUE(gate.WaitForWaiters(2));
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return WaitingThreads(pool) == 2; }));
    std::atomic<int> runs{0};
    {
        ThreadPoolPrivate& d = pool.lyr_d();
        // Held across both enqueues and the start, so no idle worker can take the first task
        // before the second is queued. Both tasks then have to be shared out in one go between two
        // idle threads.
        MutexLocker locker(&d.m_mutex);
        d.EnqueueTask(new FnTask([&] { ++runs; }), 0);
        d.EnqueueTask(new FnTask([&] { ++runs; }), 0);
        d.StartQueuedTasksThatFit();
    }
    ASSERT_TRUE(pool.WaitForDone(10000));
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(AllThreads(pool), 2);
}

// Expiry 0: an idle thread ends at once and is started again for the next task.
TEST(ThreadPoolTest, ExpiryZeroRestartsTheExpiredThread)
{
    ThreadPool pool;
    pool.SetExpiryTimeout(0);
    std::atomic<int> runs{0};
    for (int round = 1; round <= 3; ++round) {
        pool.Start(new FnTask([&] { ++runs; }));
        ASSERT_TRUE(pool.WaitForDone(10000));
        // The thread may still be on its way out when WaitForDone returns, so its expiry is polled
        // for. The total stays at 1 in all three rounds, which shows a restart rather than a new
        // thread.
        ASSERT_TRUE(Eventually([&] { return ExpiredThreads(pool) == 1; })) << "round " << round;
        EXPECT_EQ(runs.load(), round);
        EXPECT_EQ(AllThreads(pool), 1);
    }
}

// A task started twice is deleted once, after its second run, when auto-deleting; never otherwise.
TEST(ThreadPoolTest, AutoDeleteAfterTheLastInstance)
{
    struct Row {
        const char* name;
        bool autoDelete;
        int deletedAfter;
    };
    for (const Row row : {Row{"auto delete", true, 1}, Row{"kept", false, 0}}) {
        SCOPED_TRACE(row.name);
        ThreadPool pool;
        pool.SetMaxThreadCount(1);
        Gate gate;
        // Keeps the single thread busy until the same task has been queued twice. Without it the
        // first run could end, and delete the task, before the second Start uses the pointer.
        pool.Start(new FnTask([&] { gate.Pass(); }));
        ASSERT_TRUE(gate.WaitForWaiters(1));
        std::atomic<int> deleted{0};
        std::atomic<int> runs{0};
        std::atomic<int> runsWhenDeleted{-1};
        auto* task = new FnTask([&] { ++runs; }, &deleted);
        task->SetAutoDelete(row.autoDelete);
        pool.Start(task);
        pool.Start(task);
        gate.Open();
        ASSERT_TRUE(pool.WaitForDone(10000));
        EXPECT_EQ(runs.load(), 2);
        EXPECT_EQ(deleted.load(), row.deletedAfter);
        // Without auto-delete the pool leaves the task alone even after its last run, so the test
        // still owns it.
        if (!row.autoDelete)
            delete task;
    }
}

// The destructor returns only after every queued task has run.
TEST(ThreadPoolTest, DestructorWaitsForQueuedTasks)
{
    std::atomic<int> runs{0};
    {
        ThreadPool pool;
        pool.SetMaxThreadCount(2);
        for (int i = 0; i < 50; ++i)
            pool.Start(new FnTask([&] {
                // Slows the tasks down so that plenty are likely to be still queued when the pool
                // goes out of scope.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++runs;
            }));
        // A null task is ignored: it neither runs nor keeps the destructor waiting, and the count
        // stays at 50.
        pool.Start(nullptr);
    }
    EXPECT_EQ(runs.load(), 50);
}

// A throwing task is reported, counted as run (and deleted), and its thread goes on serving.
TEST(ThreadPoolTest, ThrowingTaskIsReportedAndTheThreadServesOn)
{
    detail::lyr_SetPoolWarningCapture(&CaptureWarning);
    g_warnings = 0;
    {
        ThreadPool pool;
        pool.SetMaxThreadCount(1);
        Gate gate;
        pool.Start(new FnTask([&] { gate.Pass(); }));
        ASSERT_TRUE(gate.WaitForWaiters(1));
        std::atomic<int> deleted{0};
        std::atomic<bool> nextRan{false};
        // The queue is last in, first out, so this task, queued first, runs after the throwing
        // one. With a single thread, nextRan shows that the same thread carried on.
        pool.Start(new FnTask([&] { nextRan = true; }));
        pool.Start(new FnTask([] { throw std::runtime_error("boom"); }, &deleted));
        gate.Open();
        ASSERT_TRUE(pool.WaitForDone(10000));
        EXPECT_TRUE(nextRan.load());
        EXPECT_EQ(deleted.load(), 1);
        EXPECT_EQ(pool.GetActiveThreadCount(), 0);
        EXPECT_EQ(AllThreads(pool), 1);
        EXPECT_EQ(ExpiredThreads(pool), 0) << "the thread must not have ended";
    }
    // Capture is removed only after the pool's scope has closed, when no worker is left to report
    // a warning.
    detail::lyr_SetPoolWarningCapture(nullptr);
    EXPECT_EQ(g_warnings.load(), 1);
    EXPECT_EQ(g_lastWarning, "Lyrix Concurrent has caught an exception thrown from a worker thread.\n"
                             "This is not supported, exceptions thrown in worker threads must be\n"
                             "caught before control returns to Lyrix Concurrent.");
}

// Many producers against a small pool: every task runs exactly once (run under TSan).
TEST(ThreadPoolTest, ConcurrentStartsRunEveryTaskOnce)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(3);
    // A short expiry lets threads end while producers are still starting tasks, so restarting
    // expired threads is mixed in with queueing and handing over.
    pool.SetExpiryTimeout(1);
    std::atomic<int> runs{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                pool.Start(new FnTask([&] { ++runs; }));
        });
    for (std::thread& producer : producers)
        producer.join();
    // The producers are joined first, so no Start can come in after this wait. Four producers with
    // 500 tasks each make the 2000 runs expected below.
    ASSERT_TRUE(pool.WaitForDone(20000));
    EXPECT_EQ(runs.load(), 2000);
}

TEST(ThreadPoolTest, GlobalInstanceIsOnePool)
{
    ThreadPool* pool = ThreadPool::GlobalInstance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool, ThreadPool::GlobalInstance());
    // The maximum depends on the machine, so only the lower bound of one thread is checked.
    EXPECT_GE(pool->GetMaxThreadCount(), 1);
}
