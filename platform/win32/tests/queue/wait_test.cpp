// Waits on the queue together with handles; bad arguments to the queue calls fail the Windows
// way and never crash.
#include "failure_cases.h"
#include "window_recorder.h"

#include <w32/error.h>
#include <w32/synchapi.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using w32test::bogusHandle;
using w32test::bogusWindow;

// Checks waiting on handles and on the calling thread's queue in one call, and the errors the
// queue calls report for bad arguments. The fixture gives each test a window on the test thread
// and two unsignalled events, the first auto-reset and the second manual-reset. Tests signal an
// event, post a message or set a timer, then compare the wait's result: the index of a handle, or
// the number of handles when the queue ended the wait. The queue is drained on both sides of a
// test so that no message reaches the next.
class MsgWaitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w32test::drain();
        hwnd = w32test::createWindow(&rec);
        events[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        events[1] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        CloseHandle(events[0]);
        CloseHandle(events[1]);
        w32test::drain();
    }
    w32test::Recorder rec;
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
        // Only the manual-reset event needs this; a signal on the first event is used up by the
        // wait that reports it.
        ResetEvent(events[1]);
        if (c.signal >= 0)
            SetEvent(events[c.signal]);
        if (c.post)
            PostMessageW(hwnd, WM_USER, 0, 0);
        // With two handles the queue reports index 2. When the first event and a message are both
        // ready, the lower index wins, giving 0.
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, 0, QS_ALLINPUT, c.flags), c.expected);
        w32test::drain();
    }
}

TEST_F(MsgWaitTest, OnlyNewInputCountsUnlessInputAvailableIsAsked)
{
    PostMessageW(hwnd, WM_USER, 0, 0);
    MSG msg;
    // Looking without removing keeps the message but ends its status as new input, which is what
    // the three waits below depend on.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the queue has been looked at
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    // The flag counts old input only of the kinds asked for, and a posted message is not a timer.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_TIMER, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
}

TEST_F(MsgWaitTest, WakesForPostsFromOtherThreadsAndForTimers)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageW(hwnd, WM_USER, 0, 0);
    });
    // Waits without limit, so only the post from the other thread can end it; neither event is
    // ever signalled.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, INFINITE, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 2);
    poster.join();
    w32test::drain();

    ASSERT_TRUE(SetTimer(hwnd, 1, 10, nullptr));
    // The mask names timers alone, so the due timer itself has to wake the wait.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, 5000, QS_TIMER, 0), WAIT_OBJECT_0 + 2);
    KillTimer(hwnd, 1);
}

// A valid procedure for the cases where a different argument is wrong; since those installations
// fail, it is not meant to run.
LRESULT CALLBACK nullHook(int, WPARAM, LPARAM)
{
    return 0;
}

TEST(MessageCallTest, BadArgumentsFailWithTheWindowsError)
{
    MSG msg{};
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Each entry has a name, a call that returns true when it failed as it should, and the
    // expected error. The count of 64 is one too many because the queue takes one of the 64
    // places; only one event exists, so the count must be refused before the array is read.
    w32test::expectFailures({
        {"MsgWait handle",
         [] {
             HANDLE h = bogusHandle();
             return MsgWaitForMultipleObjectsEx(1, &h, 0, QS_ALLINPUT, 0) == WAIT_FAILED;
         },
         ERROR_INVALID_HANDLE},
        {"MsgWait count", [&] { return MsgWaitForMultipleObjectsEx(64, &event, 0, QS_ALLINPUT, 0) == WAIT_FAILED; },
         ERROR_INVALID_PARAMETER},
        {"PostMessageW", [] { return !PostMessageW(bogusWindow(), WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SendMessageW", [] { return SendMessageW(bogusWindow(), WM_USER, 0, 0) == 0; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"PeekMessageW window", [&] { return !PeekMessageW(&msg, bogusWindow(), 0, 0, PM_REMOVE); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"PeekMessageW null", [] { return !PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE); },
         ERROR_INVALID_PARAMETER},
        {"GetMessageW null", [] { return GetMessageW(nullptr, nullptr, 0, 0) == -1; }, ERROR_INVALID_PARAMETER},
        {"SetTimer", [] { return SetTimer(bogusWindow(), 1, 10, nullptr) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
        {"KillTimer", [] { return !KillTimer(bogusWindow(), 1); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowsHookExW type", [] { return !SetWindowsHookExW(2, nullHook, nullptr, GetCurrentThreadId()); },
         ERROR_INVALID_HOOK_FILTER},
        {"SetWindowsHookExW proc",
         [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullptr, nullptr, GetCurrentThreadId()); },
         ERROR_INVALID_FILTER_PROC},
        {"SetWindowsHookExW global", [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullHook, nullptr, 0); },
         ERROR_HOOK_NEEDS_HMOD},
        {"SetWindowsHookExW thread", [] { return !SetWindowsHookExW(WH_GETMESSAGE, nullHook, nullptr, 3); },
         ERROR_INVALID_PARAMETER},
        {"UnhookWindowsHookEx", [] { return !UnhookWindowsHookEx(reinterpret_cast<HHOOK>(bogusHandle())); },
         ERROR_INVALID_HOOK_HANDLE},
    });
    CloseHandle(event);
}

} // namespace
