// Events, waits on handles and on the queue, timer queues, and failures on bad arguments.
#include "queue_test_support.h"

#include <w32/error.h>
#include <w32/synchapi.h>
#include <w32/timerqueue.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Tests events, waits on handles and on the message queue, timer queues, and the errors that bad
// arguments give. Timer queue callbacks run on other threads, so those tests steer them with
// events and atomics: a callback announces that it has started and then blocks until it is
// released, which lets the test delete its timer at a known moment. A timer queue is deleted with
// a wait before the data its callbacks use goes away. The last test walks a table of failing calls
// and compares each one's error code.
HANDLE bogus()
{
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0xDEAD0));
}

TEST(EventTest, ManualAndAutoResetSemantics)
{
    struct Case {
        BOOL manual, initial;
        // A successful wait resets an auto-reset event and leaves a manual-reset one signalled, so
        // only the second wait tells the two kinds apart.
        DWORD first, second; // two waits with timeout 0
    };
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_TRUE(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
        ASSERT_TRUE(SetEvent(event));
        ASSERT_TRUE(ResetEvent(event));
        // Set and then reset with no wait in between, so both kinds end up unsignalled whatever
        // they started as.
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
        // Closing again must fail; no new handle is made in between that could have taken over the
        // same value.
        EXPECT_FALSE(CloseHandle(event));
    }
}

TEST(EventTest, WaitEndsWhenAnotherThreadSignals)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    // The first wait used up the signal of this auto-reset event, so a second wait runs into its
    // timeout.
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    CloseHandle(event);
}

class MsgWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue belongs to the thread, not to the window, so messages from an earlier test
        // could still be in it.
        qt::drain();
        hwnd = qt::createWindow(&rec);
        // The first event resets itself when a wait reports it; the second stays signalled until
        // ResetEvent.
        events[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        events[1] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        CloseHandle(events[0]);
        CloseHandle(events[1]);
        qt::drain();
    }
    qt::Recorder rec;
    HWND hwnd = nullptr;
    HANDLE events[2] = {};
};

TEST_F(MsgWaitTest, ReportsHandleIndexQueueIndexOrTimeout)
{
    struct Case {
        const char* name;
        int signal; // event index to set, -1 none
        bool post;
        DWORD flags;
        DWORD expected;
    };
    const Case cases[] = {
        {"nothing", -1, false, 0, WAIT_TIMEOUT},
        {"second handle", 1, false, 0, WAIT_OBJECT_0 + 1},
        {"first handle before input", 0, true, 0, WAIT_OBJECT_0},
        {"input", -1, true, MWMO_ALERTABLE, WAIT_OBJECT_0 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the "second handle" case, whose manual-reset event would otherwise end the later
        // waits too.
        ResetEvent(events[1]);
        if (c.signal >= 0)
            SetEvent(events[c.signal]);
        if (c.post)
            PostMessageW(hwnd, WM_USER, 0, 0);
        // The result is an event's index, or 2, the number of handles, for the queue. A signalled
        // first event comes before waiting input.
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, 0, QS_ALLINPUT, c.flags), c.expected);
        qt::drain();
    }
}

TEST_F(MsgWaitTest, OnlyNewInputCountsUnlessInputAvailableIsAsked)
{
    PostMessageW(hwnd, WM_USER, 0, 0);
    MSG msg;
    // After this look the message is old input: a plain wait ignores it, and only
    // MWMO_INPUTAVAILABLE still counts it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the queue has been looked at
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_TIMER, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
}

TEST_F(MsgWaitTest, WakesForPostsFromOtherThreadsAndForTimers)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageW(hwnd, WM_USER, 0, 0);
    });
    // Neither event is signalled, so only the posted message can end this unlimited wait.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, INFINITE, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 2);
    poster.join();
    qt::drain();

    ASSERT_TRUE(SetTimer(hwnd, 1, 10, nullptr));
    // Asks for timers only and gives up after 5 seconds, so a timer that never wakes the wait
    // fails the test instead of hanging it.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, 5000, QS_TIMER, 0), WAIT_OBJECT_0 + 2);
    KillTimer(hwnd, 1);
}

// Timer queues.

struct Gate {
    // Both events are manual-reset, so a signal given before the other side waits is not lost and
    // stays visible to later waits.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};
    // The callback uses both handles, so a Gate may go only after its callback is over; the tests
    // delete the timer queue with a wait first.
    ~Gate()
    {
        CloseHandle(entered);
        CloseHandle(release);
    }
};

void CALLBACK blockingCallback(PVOID p, BOOLEAN fired)
{
    auto* gate = static_cast<Gate*>(p);
    // Timer callbacks are told TRUE, meaning that the time ran out.
    EXPECT_TRUE(fired);
    ++gate->calls;
    SetEvent(gate->entered);
    WaitForSingleObject(gate->release, INFINITE);
    // Set as the very last step, so a test that reads true knows that the callback had nothing
    // left to do.
    gate->finished = true;
}

TEST(TimerQueueTest, DeleteWithWaitDoesNotReturnWhileTheCallbackRuns)
{
    Gate gate;
    HANDLE queue = CreateTimerQueue();
    HANDLE timer = nullptr;
    // Due at once, and a period of 0 makes it fire a single time.
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, blockingCallback, &gate, 0, 0, WT_EXECUTEDEFAULT));
    // Deleting before the callback has started would not show whether the deletion waits for it.
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);

    std::atomic<bool> returned{false};
    bool finishedAtReturn = false;
    std::thread deleter([&] {
        // INVALID_HANDLE_VALUE asks the call to wait for running callbacks. It has its own thread
        // because it blocks until this test releases the gate.
        EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
        // Read straight after the deletion returns and kept in a plain bool, which the test looks
        // at only after joining.
        finishedAtReturn = gate.finished;
        returned = true;
    });
    // Gives a deletion that does not wait the time to return and be caught by the next check.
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
        // Pending is reported as a failure with this code although the timer is already given up.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
        // The first call ended the life of the timer handle, even though its callback is still
        // running.
        EXPECT_FALSE(DeleteTimerQueueTimer(queue, timer, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        if (c.useEvent) {
            // The event must stay unsignalled while the callback is blocked; it is set only once
            // the callback has ended.
            EXPECT_EQ(WaitForSingleObject(done, 30), WAIT_TIMEOUT);
        }
        SetEvent(gate.release);
        if (c.useEvent) {
            EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
            EXPECT_TRUE(gate.finished);
        }
        // In the "no wait" case this is the only point that waits for the callback, and it comes
        // before gate is destroyed.
        EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
        CloseHandle(done);
    }
}

struct SelfDelete {
    HANDLE queue = nullptr;
    HANDLE timer = nullptr;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Starts as TRUE with error 0, the opposite of what the test expects, so the checks cannot
    // pass unless the callback stored its results.
    BOOL result = TRUE;
    DWORD error = 0;
    std::atomic<int> calls{0};
};

void CALLBACK selfDeletingCallback(PVOID p, BOOLEAN)
{
    auto* s = static_cast<SelfDelete*>(p);
    // Counts before returning, so a second firing shows up in calls without trying to delete the
    // timer again.
    if (++s->calls > 1)
        return;
    // Asks to wait for the very callback that is making the call. Waiting would never end, so the
    // deletion has to come back as pending.
    s->result = DeleteTimerQueueTimer(s->queue, s->timer, INVALID_HANDLE_VALUE);
    // The error code is kept per thread, so it has to be read here and handed over; the event is
    // set only after both values are stored.
    s->error = GetLastError();
    SetEvent(s->done);
}

TEST(TimerQueueTest, DeletingItsOwnTimerFromTheCallbackDoesNotDeadlock)
{
    SelfDelete s;
    s.queue = CreateTimerQueue();
    // The period of 10 ms matters: a timer that fires once could not show that the deletion
    // stopped it.
    ASSERT_TRUE(CreateTimerQueueTimer(&s.timer, s.queue, selfDeletingCallback, &s, 0, 10, WT_EXECUTEDEFAULT));
    ASSERT_EQ(WaitForSingleObject(s.done, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.error, DWORD(ERROR_IO_PENDING));
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the period would have fired again
    EXPECT_EQ(s.calls, 1);
    // Waits for the callback to end before s, which it uses, goes out of scope.
    EXPECT_TRUE(DeleteTimerQueueEx(s.queue, INVALID_HANDLE_VALUE));
    CloseHandle(s.done);
}

void CALLBACK countingCallback(PVOID p, BOOLEAN)
{
    // Atomic because the callback runs on another thread while the test reads the counter.
    ++*static_cast<std::atomic<int>*>(p);
}

TEST(TimerQueueTest, PeriodicTimerOnTheDefaultQueueRepeats)
{
    std::atomic<int> calls{0};
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, countingCallback, &calls, 0, 5, WT_EXECUTEDEFAULT));
    // Polls for up to 500 * 10 ms = 5 seconds but stops at the third call, so a slow machine gets
    // time and a fast one does not wait.
    for (int i = 0; i < 500 && calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A null queue means the default one, both here and when the timer was created.
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));
    // Read after a deletion that waited for callbacks, so the count is final; the 20 ms below
    // would be time for about four more periods.
    const int seen = calls;
    EXPECT_GE(seen, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, seen);
}

// Bad arguments fail the Windows way and never crash.

LRESULT CALLBACK nullHook(int, WPARAM, LPARAM)
{
    // Only a valid address for the cases where something else is wrong; those installations fail.
    return 0;
}

TEST(BadArgumentTest, FailWithTheWindowsError)
{
    const HWND badWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xBAD0));
    HANDLE queue = CreateTimerQueue();
    HANDLE timer = nullptr;
    MSG msg{};
    // Zeroed, so the window procedure is null, which is the one thing RegisterClassW should object
    // to here.
    WNDCLASSW noProc{};
    noProc.lpszClassName = u"NoProc";
    std::atomic<int> n{0};
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    struct Case {
        const char* name;
        std::function<bool()> call; // true when the call reported failure
        DWORD error;
    };
    const Case cases[] = {
        {"CloseHandle", [] { return !CloseHandle(bogus()); }, ERROR_INVALID_HANDLE},
        {"CloseHandle timer queue", [&] { return !CloseHandle(queue); }, ERROR_INVALID_HANDLE},
        {"SetEvent", [] { return !SetEvent(bogus()); }, ERROR_INVALID_HANDLE},
        {"ResetEvent", [] { return !ResetEvent(nullptr); }, ERROR_INVALID_HANDLE},
        {"WaitForSingleObject", [] { return WaitForSingleObject(bogus(), 0) == WAIT_FAILED; }, ERROR_INVALID_HANDLE},
        {"named event", [] { return !CreateEventW(nullptr, TRUE, FALSE, u"name"); }, ERROR_NOT_SUPPORTED},
        {"MsgWait handle",
         [] {
             HANDLE h = bogus();
             return MsgWaitForMultipleObjectsEx(1, &h, 0, QS_ALLINPUT, 0) == WAIT_FAILED;
         },
         ERROR_INVALID_HANDLE},
        {"MsgWait count",
         [&] { return MsgWaitForMultipleObjectsEx(64, &event, 0, QS_ALLINPUT, 0) == WAIT_FAILED; },
         ERROR_INVALID_PARAMETER},
        {"PostMessageW", [&] { return !PostMessageW(badWindow, WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SendMessageW", [&] { return SendMessageW(badWindow, WM_USER, 0, 0) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
        {"PeekMessageW window", [&] { return !PeekMessageW(&msg, badWindow, 0, 0, PM_REMOVE); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"PeekMessageW null", [] { return !PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE); },
         ERROR_INVALID_PARAMETER},
        {"DestroyWindow", [&] { return !DestroyWindow(badWindow); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SetTimer", [&] { return SetTimer(badWindow, 1, 10, nullptr) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
        {"KillTimer", [&] { return !KillTimer(badWindow, 1); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongPtrW", [&] { return GetWindowLongPtrW(badWindow, GWLP_USERDATA) == 0; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowsHookExW type",
         [] { return !SetWindowsHookExW(2, nullHook, nullptr, GetCurrentThreadId()); }, ERROR_INVALID_HOOK_FILTER},
        {"SetWindowsHookExW proc",
         [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullptr, nullptr, GetCurrentThreadId()); },
         ERROR_INVALID_FILTER_PROC},
        {"SetWindowsHookExW global", [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullHook, nullptr, 0); },
         ERROR_HOOK_NEEDS_HMOD},
        {"SetWindowsHookExW thread", [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullHook, nullptr, 3); },
         ERROR_INVALID_PARAMETER},
        {"UnhookWindowsHookEx", [] { return !UnhookWindowsHookEx(reinterpret_cast<HHOOK>(bogus())); },
         ERROR_INVALID_HOOK_HANDLE},
        {"RegisterClassW no procedure", [&] { return RegisterClassW(&noProc) == 0; }, ERROR_INVALID_PARAMETER},
        {"UnregisterClassW", [] { return !UnregisterClassW(u"NoSuchClass", nullptr); }, ERROR_CLASS_DOES_NOT_EXIST},
        {"CreateWindowExW class",
         [] {
             return !CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW atom",
         [] {
             // A class name whose high bits are zero is taken as an atom and not as the address of
             // a string.
             return !CreateWindowExW(0, reinterpret_cast<LPCWSTR>(0x1234), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, nullptr, nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW child without parent",
         [] {
             // The class has to exist here, or the call would fail over the class and not over the
             // missing parent.
             return !CreateWindowExW(0, qt::kClassName, nullptr, WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                     nullptr);
         },
         ERROR_TLW_WITH_WSCHILD},
        {"CreateTimerQueueTimer queue",
         [&] { return !CreateTimerQueueTimer(&timer, bogus(), countingCallback, &n, 0, 0, 0); },
         ERROR_INVALID_HANDLE},
        {"CreateTimerQueueTimer callback",
         [&] { return !CreateTimerQueueTimer(&timer, queue, nullptr, &n, 0, 0, 0); }, ERROR_INVALID_PARAMETER},
        {"DeleteTimerQueueTimer", [&] { return !DeleteTimerQueueTimer(queue, bogus(), nullptr); },
         ERROR_INVALID_HANDLE},
        {"DeleteTimerQueueEx", [] { return !DeleteTimerQueueEx(bogus(), nullptr); }, ERROR_INVALID_HANDLE},
        {"DeleteTimerQueueEx default", [] { return !DeleteTimerQueueEx(nullptr, nullptr); }, ERROR_INVALID_HANDLE},
    };
    qt::Recorder rec;
    // This must come before the loop, as the case with a child window uses that class.
    HWND hwnd = qt::createWindow(&rec); // registers the test class
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from 0, so the code compared below was set by this call and not by the
        // one before it.
        SetLastError(0);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Returning 0 can also mean a stored value of 0, so the error code is what shows that the
    // index was refused.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 5), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    DestroyWindow(hwnd);
    // Succeeds only if the queue is still there, so the CloseHandle case above must have left it
    // alone; the second deletion finds it gone.
    EXPECT_TRUE(DeleteTimerQueue(queue));
    EXPECT_FALSE(DeleteTimerQueue(queue));
    CloseHandle(event);
}

} // namespace
