// Message queues, hooks, window timers, sending across threads and the host-loop descriptor.
#include "window_recorder.h"

#include "queue/queue.h"
#include "window/headless/headless.h"

#include <w32/error.h>
#include <w32/queuefd.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <thread>

using w32test::Recorder;

namespace {

const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

// Waits (bounded) until a timer of the calling thread's queue is due.
void waitForTimer(int timeoutMs = 2000)
{
    ASSERT_TRUE(readable(w32QueueDescriptor(), timeoutMs));
}

class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w32test::drain();
        a = w32test::createWindow(&recA);
        b = w32test::createWindow(&recB);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override
    {
        DestroyWindow(a);
        DestroyWindow(b);
        w32test::drain();
    }
    Recorder recA, recB;
    HWND a = nullptr, b = nullptr;
};

TEST_F(QueueTest, PostedMessagesComeInOrderThroughFilters)
{
    struct Case {
        const char* name;
        int filter; // 0 any, 1 window a, 2 thread messages only
        UINT min, max;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"all", 0, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_USER + 5}},
        {"window a", 1, 0, 0, {WM_USER + 1, WM_USER + 4}},
        {"thread only", 2, 0, 0, {WM_USER + 3}},
        {"range", 0, WM_USER + 2, WM_USER + 4, {WM_USER + 2, WM_USER + 3, WM_USER + 4}},
        {"window and range", 1, WM_USER + 2, WM_USER + 9, {WM_USER + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 0, 0));
        ASSERT_TRUE(PostMessageW(b, WM_USER + 2, 0, 0));
        ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 0, 0));
        ASSERT_TRUE(PostMessageW(a, WM_USER + 4, 0, 0));
        ASSERT_TRUE(PostMessageW(b, WM_USER + 5, 0, 0));
        const HWND filter = c.filter == 1 ? a : c.filter == 2 ? kThreadOnly : nullptr;
        EXPECT_EQ(w32test::drain(filter, c.min, c.max), c.expected);
        w32test::drain();
    }
}

TEST_F(QueueTest, PeekWithoutRemovalLeavesTheMessageAndCarriesItsFields)
{
    ASSERT_TRUE(PostMessageW(a, WM_USER + 7, 11, -22));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.message, UINT(WM_USER + 7));
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, -22);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(&msg), 0);
    EXPECT_EQ(recA.seen().back(), UINT(WM_USER + 7));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, WmTimerOnlyWhenNothingIsPosted)
{
    ASSERT_EQ(SetTimer(a, 5, 0, nullptr), 5u); // raised to the minimum
    waitForTimer();
    ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.wParam, 5u);
    // Handed out once; the next period starts now.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    waitForTimer();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    ASSERT_TRUE(KillTimer(a, 5));
    EXPECT_FALSE(KillTimer(a, 5));
}

TEST_F(QueueTest, InputWaitsBehindPostedMessagesAndShowsInTheStatus)
{
    GetQueueStatus(QS_ALLINPUT); // clear what earlier tests left
    ASSERT_TRUE(w32::detail::injectHeadlessInput(a, WM_KEYDOWN, 0x41, 0, POINT{3, 4}));
    ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    DWORD status = GetQueueStatus(0x417);
    EXPECT_EQ(HIWORD(status), QS_KEY);
    EXPECT_EQ(LOWORD(status), QS_KEY);
    status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(HIWORD(status), QS_KEY | QS_POSTMESSAGE);
    EXPECT_EQ(LOWORD(status), QS_POSTMESSAGE); // QS_KEY was reported already
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.pt.x, 3);
    EXPECT_TRUE(TranslateMessage(&msg));
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    EXPECT_FALSE(w32::detail::injectHeadlessInput(a, WM_USER, 0, 0, POINT{0, 0}));
}

std::vector<std::pair<WPARAM, UINT>> g_hookCalls;
std::vector<int> g_hookOrder;

LRESULT CALLBACK newerHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    g_hookCalls.emplace_back(wParam, msg->message);
    g_hookOrder.push_back(2);
    msg->wParam = 99; // hooks may rewrite the message
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK olderHook(int code, WPARAM wParam, LPARAM lParam)
{
    g_hookOrder.push_back(1);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(QueueTest, GetMessageHooksSeeEveryRetrievalWithItsRemovalFlag)
{
    g_hookCalls.clear();
    g_hookOrder.clear();
    HHOOK older = SetWindowsHookExW(WH_GETMESSAGE, olderHook, nullptr, GetCurrentThreadId());
    HHOOK newer = SetWindowsHookExW(WH_GETMESSAGE, newerHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(older && newer);
    ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 1, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 99u);
    const std::vector<std::pair<WPARAM, UINT>> expected{{PM_NOREMOVE, WM_USER + 1}, {PM_REMOVE, WM_USER + 1}};
    EXPECT_EQ(g_hookCalls, expected);
    EXPECT_EQ(g_hookOrder, (std::vector<int>{2, 1, 2, 1}));

    ASSERT_TRUE(UnhookWindowsHookEx(newer));
    EXPECT_FALSE(UnhookWindowsHookEx(newer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HOOK_HANDLE));
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 2, 1, 0));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(g_hookCalls.size(), 2u);
    EXPECT_EQ(g_hookOrder.back(), 1);
    ASSERT_TRUE(UnhookWindowsHookEx(older));
}

TEST_F(QueueTest, QuitEndsGetMessageAfterPostedMessages)
{
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UINT(WM_USER));
    EXPECT_EQ(GetMessageW(&msg, nullptr, WM_USER, WM_USER), 0); // WM_QUIT passes any range
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x5), 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(QueueTest, ForgedTimerProcedureIsNeverCalled)
{
    static std::atomic<int> calls{0};
    struct Proc {
        static void CALLBACK run(HWND, UINT, UINT_PTR, DWORD) { ++calls; }
    };
    calls = 0;
    ASSERT_TRUE(PostMessageW(a, WM_TIMER, 3, reinterpret_cast<LPARAM>(&Proc::run)));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recA.seen().back(), UINT(WM_TIMER)); // goes to the window like any message

    ASSERT_TRUE(SetTimer(a, 3, 10, &Proc::run));
    waitForTimer();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(calls, 1);
    KillTimer(a, 3);
}

TEST_F(QueueTest, PostedQueueHasTheWindowsLimit)
{
    for (std::size_t i = 0; i < w32::detail::kPostedLimit; ++i)
        ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA));
}

// Threads.

// Runs a thread with its own window and message loop until the window gets WM_USER + 99.
class WindowThread
{
public:
    explicit WindowThread(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler)
    {
        rec.handler = [this, handler](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER + 99) {
                PostQuitMessage(0);
                return 0;
            }
            return handler ? handler(h, m, w, l) : DefWindowProcW(h, m, w, l);
        };
        thread = std::thread([this] {
            hwnd = w32test::createWindow(&rec);
            threadId = GetCurrentThreadId();
            ready = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            DestroyWindow(hwnd);
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~WindowThread()
    {
        PostMessageW(hwnd, WM_USER + 99, 0, 0);
        thread.join();
    }
    Recorder rec;
    std::atomic<bool> ready{false};
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    std::thread thread;
};

TEST(SendTest, CrossThreadSendRunsOnTheOwnerAndReturnsItsResult)
{
    WindowThread owner([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 1 ? LRESULT(w * 2 + l) : DefWindowProcW(h, m, w, l);
    });
    EXPECT_EQ(SendMessageW(owner.hwnd, WM_USER + 1, 20, 2), 42);
    std::lock_guard<std::mutex> lock(owner.rec.mutex);
    EXPECT_EQ(owner.rec.threads.back(), owner.threadId);
    EXPECT_NE(owner.threadId, GetCurrentThreadId());
}

TEST(SendTest, ThreadsSendingToEachOtherDoNotDeadlock)
{
    Recorder local;
    local.handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 2 ? LRESULT(GetCurrentThreadId()) : DefWindowProcW(h, m, w, l);
    };
    HWND mine = w32test::createWindow(&local);
    // The other thread answers by sending back to this thread, which is itself waiting in SendMessageW.
    WindowThread other([mine](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 1 ? SendMessageW(mine, WM_USER + 2, 0, 0) + 1 : DefWindowProcW(h, m, w, l);
    });
    EXPECT_EQ(SendMessageW(other.hwnd, WM_USER + 1, 0, 0), LRESULT(GetCurrentThreadId()) + 1);
    DestroyWindow(mine);
}

TEST(SendTest, WindowsOfAnEndedThreadAreGone)
{
    HWND hwnd = nullptr;
    Recorder rec;
    std::thread([&] { hwnd = w32test::createWindow(&rec); }).join();
    ASSERT_TRUE(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
}

TEST(SendTest, DestroyWindowFromAnotherThreadIsRefused)
{
    WindowThread owner(nullptr);
    EXPECT_FALSE(DestroyWindow(owner.hwnd));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(owner.hwnd));
}

// The host-loop descriptor.

TEST(DescriptorTest, WakesAnExternalPollAndThePumpEmptiesIt)
{
    Recorder rec;
    HWND hwnd = w32test::createWindow(&rec);
    const int fd = w32QueueDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd, w32QueueDescriptor());
    w32test::drain();
    EXPECT_FALSE(readable(fd, 0));

    std::thread poster([hwnd] { PostMessageW(hwnd, WM_USER + 3, 0, 0); });
    EXPECT_TRUE(readable(fd, 5000));
    poster.join();
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(rec.seen().back(), UINT(WM_USER + 3));
    EXPECT_FALSE(readable(fd, 0));

    // A due timer wakes it too.
    ASSERT_TRUE(SetTimer(hwnd, 9, 10, nullptr));
    EXPECT_TRUE(readable(fd, 5000));
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(rec.seen().back(), UINT(WM_TIMER));
    KillTimer(hwnd, 9);
    EXPECT_FALSE(readable(fd, 0));
    DestroyWindow(hwnd);
}

TEST(DescriptorTest, PumpLeavesWhatHandlersPostForTheNextRound)
{
    Recorder rec;
    int handled = 0;
    rec.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 4) {
            ++handled;
            PostMessageW(h, WM_USER + 4, 0, 0); // would keep a naive pump busy for ever
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    };
    HWND hwnd = w32test::createWindow(&rec);
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 4, 0, 0));
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(readable(w32QueueDescriptor(), 0));
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(handled, 2);

    PostQuitMessage(3);
    int code = 0;
    EXPECT_FALSE(w32PumpQueue(&code));
    EXPECT_EQ(code, 3);
    DestroyWindow(hwnd);
    w32test::drain();
}

} // namespace
