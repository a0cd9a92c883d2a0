// Timer queues: callbacks on the queue's thread, deletion with and without waiting; bad
// arguments fail the Windows way and never crash.
#include "failure_cases.h"

#include <w32/error.h>
#include <w32/synchapi.h>
#include <w32/timerqueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using w32test::bogusHandle;

// Holds a callback at a known point: entered tells the test that it is running, release lets it go
// on. Both are manual-reset, so a signal stays visible to later waits. The callback must be over
// before the Gate is destroyed, since the destructor closes the handles it uses.
struct Gate {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};
    ~Gate()
    {
        CloseHandle(entered);
        CloseHandle(release);
    }
};

void CALLBACK blockingCallback(PVOID p, BOOLEAN fired)
{
    auto* gate = static_cast<Gate*>(p);
    EXPECT_TRUE(fired);
    ++gate->calls;
    SetEvent(gate->entered);
    WaitForSingleObject(gate->release, INFINITE);
    // Set last, so a true value proves that the callback got past its wait on release.
    gate->finished = true;
}

TEST(TimerQueueTest, DeleteWithWaitDoesNotReturnWhileTheCallbackRuns)
{
    Gate gate;
    HANDLE queue = CreateTimerQueue();
    HANDLE timer = nullptr;
    // Due time 0 and period 0: the timer fires at once and does not repeat.
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, blockingCallback, &gate, 0, 0, WT_EXECUTEDEFAULT));
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);

    std::atomic<bool> returned{false};
    // Needs no atomic: the deleter thread writes it and the test reads it only after join().
    bool finishedAtReturn = false;
    std::thread deleter([&] {
        // INVALID_HANDLE_VALUE in place of an event asks the call to block until the running
        // callback has ended.
        EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
        finishedAtReturn = gate.finished;
        returned = true;
    });
    // Gives the deleter time to return too early, which the next check would catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned);
    SetEvent(gate.release);
    deleter.join();
    EXPECT_TRUE(finishedAtReturn);
    EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    EXPECT_EQ(gate.calls, 1);
}

TEST(TimerQueueTest, DeleteWithoutWaitOrWithAnEvent)
{
    struct Case {
        const char* name;
        bool useEvent;
    };
    for (const Case& c : {Case{"no wait", false}, Case{"event", true}}) {
        SCOPED_TRACE(c.name);
        Gate gate;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE queue = CreateTimerQueue();
        HANDLE timer = nullptr;
        ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, blockingCallback, &gate, 0, 0, WT_EXECUTEDEFAULT));
        ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);
        // The callback still runs: the deletion is pending, and no later call is needed.
        EXPECT_FALSE(DeleteTimerQueueTimer(queue, timer, c.useEvent ? done : nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
        // The first call already gave up the timer's handle, although its callback is still
        // running, so a second deletion is refused as an invalid handle rather than reported as
        // pending.
        EXPECT_FALSE(DeleteTimerQueueTimer(queue, timer, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        if (c.useEvent) {
            // The callback is still held at release, so the completion event must not be set yet.
            EXPECT_EQ(WaitForSingleObject(done, 30), WAIT_TIMEOUT);
        }
        SetEvent(gate.release);
        if (c.useEvent) {
            EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
            EXPECT_TRUE(gate.finished);
        }
        // Waits for the callback to end. Without an event nothing else does, and the Gate goes out
        // of scope at the end of this round.
        EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
        CloseHandle(done);
    }
}

// result and error start with values the test does not expect, so it cannot pass unless the
// callback stored its own. done is signaled after both are written, which makes them ready to read
// once the wait succeeds.
struct SelfDelete {
    HANDLE queue = nullptr;
    HANDLE timer = nullptr;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BOOL result = TRUE;
    DWORD error = 0;
    std::atomic<int> calls{0};
};

void CALLBACK selfDeletingCallback(PVOID p, BOOLEAN)
{
    auto* s = static_cast<SelfDelete*>(p);
    // A second call is only counted; returning here keeps the first call's result and error
    // intact.
    if (++s->calls > 1)
        return;
    // Asks to wait for running callbacks from inside one of them. Really waiting would mean
    // waiting for itself, so the call has to return FALSE with ERROR_IO_PENDING.
    s->result = DeleteTimerQueueTimer(s->queue, s->timer, INVALID_HANDLE_VALUE);
    s->error = GetLastError();
    SetEvent(s->done);
}

TEST(TimerQueueTest, DeletingItsOwnTimerFromTheCallbackDoesNotDeadlock)
{
    SelfDelete s;
    s.queue = CreateTimerQueue();
    ASSERT_TRUE(CreateTimerQueueTimer(&s.timer, s.queue, selfDeletingCallback, &s, 0, 10, WT_EXECUTEDEFAULT));
    ASSERT_EQ(WaitForSingleObject(s.done, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.error, DWORD(ERROR_IO_PENDING));
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the period would have fired again
    EXPECT_EQ(s.calls, 1);
    EXPECT_TRUE(DeleteTimerQueueEx(s.queue, INVALID_HANDLE_VALUE));
    CloseHandle(s.done);
}

void CALLBACK countingCallback(PVOID p, BOOLEAN)
{
    ++*static_cast<std::atomic<int>*>(p);
}

TEST(TimerQueueTest, PeriodicTimerOnTheDefaultQueueRepeats)
{
    std::atomic<int> calls{0};
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, countingCallback, &calls, 0, 5, WT_EXECUTEDEFAULT));
    // Polls for at most 500 x 10 ms, about 5 seconds, and stops early at the third call.
    for (int i = 0; i < 500 && calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A null queue means the default one. The waiting form is needed because the callback writes
    // to the local counter, which must not change or go away under a late call.
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));
    const int seen = calls;
    EXPECT_GE(seen, 3);
    // Four periods of 5 ms, enough for a timer that survived its deletion to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, seen);
}

TEST(TimerQueueTest, BadArgumentsFailWithTheWindowsError)
{
    HANDLE queue = CreateTimerQueue();
    HANDLE timer = nullptr;
    std::atomic<int> n{0};
    w32test::expectFailures({
        {"CloseHandle timer queue", [&] { return !CloseHandle(queue); }, ERROR_INVALID_HANDLE},
        {"CreateTimerQueueTimer queue",
         [&] { return !CreateTimerQueueTimer(&timer, bogusHandle(), countingCallback, &n, 0, 0, 0); },
         ERROR_INVALID_HANDLE},
        {"CreateTimerQueueTimer callback",
         [&] { return !CreateTimerQueueTimer(&timer, queue, nullptr, &n, 0, 0, 0); }, ERROR_INVALID_PARAMETER},
        {"DeleteTimerQueueTimer", [&] { return !DeleteTimerQueueTimer(queue, bogusHandle(), nullptr); },
         ERROR_INVALID_HANDLE},
        {"DeleteTimerQueueEx", [] { return !DeleteTimerQueueEx(bogusHandle(), nullptr); }, ERROR_INVALID_HANDLE},
        {"DeleteTimerQueueEx default", [] { return !DeleteTimerQueueEx(nullptr, nullptr); }, ERROR_INVALID_HANDLE},
    });
    EXPECT_TRUE(DeleteTimerQueue(queue));
    EXPECT_FALSE(DeleteTimerQueue(queue));
}

} // namespace
