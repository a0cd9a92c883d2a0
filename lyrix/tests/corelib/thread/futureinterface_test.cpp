/*
 * Drives QFutureInterface from the reporting side and checks what comes out: call-out events,
 * progress values, stored results and threads released from a wait. The event tests attach a
 * Recorder and compare its list with an expected one, so order and duplicates both matter.
 * Throttling is made repeatable by a fake clock that reads g_now; it is installed globally, so a
 * test that sets it must reset it. Direct access to the result store is made with the future's
 * mutex held.
 */
#include "corelib/thread/lyr_futureinterface.h"
#include "corelib/thread/lyr_threadpool.h"

#include "lock_test_util.h"

#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::Eventually;

using LYR::test::FnTask;

namespace {

// Plain copy of one call-out event that can be compared in a vector. An index the event does not
// use is -1, as in {kProgress, 10, -1}.
struct Sent {
    int type;
    int index1;
    int index2;
    bool operator==(const Sent& other) const
    {
        return type == other.type && index1 == other.index1 && index2 == other.index2;
    }
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Sent.
void PrintTo(const Sent& sent, std::ostream* os)
{
    *os << "{" << sent.type << ", " << sent.index1 << ", " << sent.index2 << "}";
}

class Recorder : public QFutureCallOutInterface
{
public:
    void PostCallOutEvent(const QFutureCallOutEvent& event) override
    {
        EXPECT_EQ(event.GetType(), ProcessEvent::FutureCallOut);
        // The fields are copied out, so the list does not depend on the event object after the
        // call returns.
        m_sent.push_back({event.m_callOutType, event.m_index1, event.m_index2});
    }
    std::vector<Sent> m_sent;
};

// Time in milliseconds as the future sees it while FakeClock is installed; it moves only when a
// test assigns it.
std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

constexpr int kStarted = QFutureCallOutEvent::Started;
constexpr int kFinished = QFutureCallOutEvent::Finished;
constexpr int kProgress = QFutureCallOutEvent::Progress;
constexpr int kRange = QFutureCallOutEvent::ProgressRange;
constexpr int kReady = QFutureCallOutEvent::ResultsReady;

} // namespace

// Started and finished are each announced once; a start after the end changes nothing.
TEST(FutureInterfaceTest, StartedAndFinishedAreSentOnce)
{
    QFutureInterface<void> future;
    Recorder recorder;
    future.AddCallOutInterface(&recorder);
    future.ReportStarted();
    future.ReportStarted();
    EXPECT_TRUE(future.IsRunning());
    future.ReportFinished();
    future.ReportFinished();
    future.ReportStarted();
    EXPECT_FALSE(future.IsRunning());
    EXPECT_TRUE(future.IsFinished());
    EXPECT_EQ(recorder.m_sent, (std::vector<Sent>{{kStarted, -1, -1}, {kFinished, -1, -1}}));
    // The recorder is declared after the future and so destroyed first; it has to be removed
    // before that.
    future.RemoveCallOutInterface(&recorder);
}

// The first update is announced, then at most one per 40 ms; reaching the maximum always is.
TEST(FutureInterfaceTest, ProgressIsThrottledByItsClock)
{
    detail::lyr_SetFutureProgressClock(&FakeClock);
    QFutureInterface<void> future;
    future.ReportStarted();
    Recorder recorder;
    // Attached after ReportStarted, and the expected list below holds no Started event.
    future.AddCallOutInterface(&recorder);
    future.SetProgressRange(0, 100);
    struct Step {
        std::int64_t now;
        int value;
        bool announced;
    };
    // Gaps count from the last announcement, not the last call: 1030 and 1039 are measured from
    // 1000, then 1050 from 1045. The value 15 is above the announced 10 but below the stored 20.
    // At 1051 only 6 ms have passed, yet 100 is sent because it is the maximum.
    const Step steps[] = {
        {1000, 10, true},                     // first
        {1030, 20, false},                    // 30 ms after the last announcement
        {1039, 15, false},                    // not above the current value: not even stored
        {1045, 30, true},                     // 45 ms after
        {1050, 40, false}, {1051, 100, true}, // the maximum
    };
    std::vector<Sent> expected{{kRange, 0, 100}};
    for (const Step& step : steps) {
        g_now = step.now;
        future.SetProgressValue(step.value);
        if (step.announced)
            expected.push_back({kProgress, step.value, -1});
    }
    EXPECT_EQ(recorder.m_sent, expected);
    EXPECT_EQ(future.GetProgressValue(), 100);
    detail::lyr_SetFutureProgressClock(nullptr);
    future.RemoveCallOutInterface(&recorder);
}

// Results ready: begin = end sends nothing; automatic progress precedes the first ready event.
TEST(FutureInterfaceTest, ResultsReadyAndAutomaticProgress)
{
    detail::lyr_SetFutureProgressClock(&FakeClock);
    // Time stands still in this test, so only the first automatic progress update can be
    // announced.
    g_now = 5000;
    QFutureInterface<int> future;
    future.ReportStarted();
    Recorder recorder;
    future.AddCallOutInterface(&recorder);
    {
        // The caller holds the mutex for ReportResultsReady, while ReportResult and ReportResults
        // below are called without it.
        MutexLocker locker(future.GetMutex());
        future.ReportResultsReady(3, 3);
    }
    EXPECT_TRUE(recorder.m_sent.empty());
    future.ReportResult(7);
    future.ReportResults({8, 9});
    // Ready events carry a half-open range: 7 gives 0 to 1, then 8 and 9 give 1 to 3. The progress
    // step to 3 is throttled, so it shows only in GetProgressValue.
    EXPECT_EQ(recorder.m_sent, (std::vector<Sent>{{kProgress, 1, -1}, {kReady, 0, 1}, {kReady, 1, 3}}));
    EXPECT_EQ(future.GetProgressValue(), 3);
    future.ReportFinished();
    future.ReportResult(10); // after the end: dropped
    EXPECT_EQ(future.GetResultCount(), 3);
    detail::lyr_SetFutureProgressClock(nullptr);
    future.RemoveCallOutInterface(&recorder);
}

// A vector item covers consecutive indexes; the count runs over it; results outlive copies.
TEST(FutureInterfaceTest, VectorItemsAreFoundByEveryIndexTheyCover)
{
    QFutureInterface<std::string> future;
    future.ReportStarted();
    future.ReportResults({"a", "b", "c"});
    // No index is given, so the value goes after the vector, which covers 0 to 2, and becomes
    // index 3.
    future.ReportResult(std::string("d"));
    {
        QFutureInterface<std::string> copy(future);
        EXPECT_EQ(copy.GetResultCount(), 4);
    }
    const std::string expected[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(future.ResultReference(i), expected[i]) << i;
    MutexLocker locker(future.GetMutex());
    // Index 2 is not the start of an item but lies inside the vector stored at 0; 4 is one past
    // the last result.
    EXPECT_TRUE(future.GetResultStoreBase().Contains(2));
    EXPECT_FALSE(future.GetResultStoreBase().Contains(4));
}

// Filter mode: 0 and 2 reported with a gap at 1 are stored under 0 and 1, whatever the order.
TEST(FutureInterfaceTest, FilterModeClosesGaps)
{
    enum Report { Zero, Gap, Two };
    const std::vector<std::vector<Report>> orders = {
        {Zero, Gap, Two}, {Two, Gap, Zero}, {Gap, Two, Zero}, {Two, Zero, Gap}};
    for (const auto& order : orders) {
        QFutureInterface<int> future;
        {
            MutexLocker locker(future.GetMutex());
            // Set before the first report, so that every result is stored under the filter rules.
            future.GetResultStoreBase().SetFilterMode(true);
        }
        future.ReportStarted();
        for (Report report : order) {
            if (report == Zero)
                future.ReportResult(100, 0);
            else if (report == Two)
                future.ReportResult(102, 2);
            else
                future.ReportResults({}, 1, 1);
        }
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(order.begin(), order.end())));
        ASSERT_EQ(future.GetResultCount(), 2);
        EXPECT_EQ(future.ResultReference(0), 100);
        EXPECT_EQ(future.ResultReference(1), 102);
        MutexLocker locker(future.GetMutex());
        // One index was filtered out, so 102 moves from 2 to 2 - 1 = 1. In the order Two, Gap,
        // Zero it cannot be placed until 0 and 1 are known; no item may still be pending at the
        // end.
        EXPECT_EQ(future.GetResultStoreBase().GetFilteredResults(), 1);
        EXPECT_TRUE(future.GetResultStoreBase().GetPendingItems().empty());
    }
}

// A waiter runs the still-queued task of the future itself, then returns.
TEST(FutureInterfaceTest, WaitForFinishedRunsTheQueuedTask)
{
    ThreadPool pool;
    pool.SetMaxThreadCount(1);
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    // Occupies the only worker until open is set, so a task started later stays in the queue.
    pool.Start(new FnTask([&] {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }));
    {
        std::unique_lock<std::mutex> guard(lock);
        // Without this wait the worker might not yet be busy and could take the future's task
        // itself.
        changed.wait(guard, [&] { return entered; });
    }
    QFutureInterface<void> future;
    future.ReportStarted();
    std::thread::id ranOn;
    auto* task = new FnTask([&] {
        ranOn = std::this_thread::get_id();
        future.ReportFinished();
    });
    future.SetThreadPool(&pool);
    // The pool and the task are set before the wait, since WaitForFinished needs both to take the
    // task out of the queue.
    future.SetRunnable(task);
    pool.Start(task);
    future.WaitForFinished();
    // The task ran on the waiting thread; the worker is still blocked here, so waiting for it
    // would have hung.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(future.IsFinished());
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
    // The blocking task refers to locals of this test, so it has to end before they go out of
    // scope.
    EXPECT_TRUE(pool.WaitForDone(10000));
}

// A waiter for an index inside a vector item wakes when the item arrives.
TEST(FutureInterfaceTest, WaitForResultInsideAVector)
{
    QFutureInterface<int> future;
    future.ReportStarted();
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        future.WaitForResult(2);
        woke = true;
    });
    // Gives the waiter time to block. If it has not started by then, the check below still passes,
    // so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    // The four values cover indexes 0 to 3, so index 2 becomes ready although no item starts
    // there.
    future.ReportResults({1, 2, 3, 4});
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(future.ResultReference(2), 3);
    future.ReportFinished();
}
