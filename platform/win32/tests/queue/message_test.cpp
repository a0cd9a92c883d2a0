// Message queues, hooks, window timers, sending across threads and the host-loop descriptor.
#include "window_recorder.h"

#include "queue/queue.h"
#include "queue/queue_internal.h"
#include "window/headless/headless.h"

#include <w32/error.h>
#include <w32/queuefd.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

using w32test::Recorder;

namespace {

// Exercises the calling thread's message queue through the Win32 calls: posting and filtered
// retrieval, window timers, WH_GETMESSAGE hooks, quitting, sending between threads, and the
// descriptor that an outside poll loop waits on. Queue state belongs to the thread and outlives a
// single test, so the fixture drains it before and after each one. Windows report what they
// receive into Recorder objects, which the tests read after dispatching or pumping. The timer
// table is also run on its own against a plain model with a simulated clock.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool readable(int fd, int timeoutMs)
{
    // A timeout or a failed poll gives 0 or -1, and both count as not readable. With a timeout of
    // 0 this is a pure probe that never blocks.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

// Waits (bounded) until a timer of the calling thread's queue is due. The descriptor may also wake
// for a timer that was killed since, so the queue itself is asked.
void waitForTimer(int timeoutMs = 2000)
{
    // The deadline is fixed once, so early wakes shorten the time left instead of starting the
    // wait over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The high word tells what is in the queue now; the low word tells only what is new since the
    // last call and would miss a timer already reported.
    while (!(HIWORD(GetQueueStatus(QS_TIMER)) & QS_TIMER)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A fatal assertion in a helper returns from the helper only; the calling test carries on
        // with its next line.
        ASSERT_GT(left.count(), 0) << "no timer came due";
        // The result is ignored on purpose: whatever ended the poll, the loop condition asks the
        // queue again.
        readable(w32QueueDescriptor(), static_cast<int>(left.count()));
    }
}

// The two fields that identify a timer, taken out of a MSG so that whole lists can be compared
// without its time and position.
struct TimerMessage {
    HWND hwnd;
    UINT_PTR id;
    bool operator==(const TimerMessage& other) const { return hwnd == other.hwnd && id == other.id; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimerMessage; without it a failed comparison prints raw bytes.
void PrintTo(const TimerMessage& t, std::ostream* os)
{
    *os << "{hwnd " << t.hwnd << ", id " << t.id << "}";
}

// Takes the WM_TIMER messages that are due off the queue and lists each timer once, in the order
// they are handed out: on a slow run a short timer may come round again before the loop ends.
std::vector<TimerMessage> takeTimers()
{
    std::vector<TimerMessage> taken;
    MSG msg{};
    // The range WM_TIMER to WM_TIMER leaves other messages queued. What is taken is not
    // dispatched, so no timer procedure runs from here.
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        const TimerMessage timer{msg.hwnd, msg.wParam};
        if (std::find(taken.begin(), taken.end(), timer) == taken.end())
            taken.push_back(timer);
    }
    return taken;
}

class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w32test::drain();
        a = w32test::createWindow(&recA);
        b = w32test::createWindow(&recB);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can rely on both
        // windows.
        ASSERT_TRUE(a && b);
    }
    void TearDown() override
    {
        // The windows go while the recorders they were given are still alive; draining afterwards
        // also removes what destruction may have left in the queue.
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
        // Both 0 means no range at all, as in PeekMessageW.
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
        // Without a window the message goes to the calling thread itself, so neither window's
        // filter may return it.
        ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 0, 0));
        ASSERT_TRUE(PostMessageW(a, WM_USER + 4, 0, 0));
        ASSERT_TRUE(PostMessageW(b, WM_USER + 5, 0, 0));
        // Each case posts the same five messages: a gets +1 and +4, b gets +2 and +5, the thread
        // gets +3. For "window and range", a's +1 lies below the minimum of +2, so only +4 is
        // left.
        const HWND filter = c.filter == 1 ? a : c.filter == 2 ? kThreadOnly : nullptr;
        EXPECT_EQ(w32test::drain(filter, c.min, c.max), c.expected);
        // Takes away what the filter passed over; otherwise it would show up in the next case.
        w32test::drain();
    }
}

TEST_F(QueueTest, PeekWithoutRemovalLeavesTheMessageAndCarriesItsFields)
{
    // The negative lParam shows that the sign survives the trip through the queue.
    ASSERT_TRUE(PostMessageW(a, WM_USER + 7, 11, -22));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.message, UINT(WM_USER + 7));
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, -22);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // Only dispatching reaches the window procedure, so the recorder can show the message no
    // earlier than this.
    EXPECT_EQ(DispatchMessageW(&msg), 0);
    EXPECT_EQ(recA.seen().back(), UINT(WM_USER + 7));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, WmTimerOnlyWhenNothingIsPosted)
{
    ASSERT_EQ(SetTimer(a, 5, 0, nullptr), 5u); // raised to the minimum
    waitForTimer();
    // Posted after the timer came due and still handed out first: the order is by kind, not by
    // age.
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
    // Taking WM_TIMER off the queue started a new period, so the same timer has to come due again
    // without another SetTimer.
    waitForTimer();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    ASSERT_TRUE(KillTimer(a, 5));
    EXPECT_FALSE(KillTimer(a, 5));
}

// Timers are keyed by (window, id); setting one again restarts it in place; due timers come out in
// the order they were first set.
TEST_F(QueueTest, TimersAreKeyedByWindowAndIdAndComeInTheOrderFirstSet)
{
    // Periods long enough that none comes round again while the three are taken.
    ASSERT_TRUE(SetTimer(a, 1, 50, nullptr));
    ASSERT_TRUE(SetTimer(b, 1, 50, nullptr));
    ASSERT_TRUE(SetTimer(a, 2, 50, nullptr));
    ASSERT_TRUE(SetTimer(a, 1, 100, nullptr)); // restarted: due last, handed out first
    // Outlasts the longest period, 100 ms, so all three timers are due before the first is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Timer 1 of window a leads although its restart made it due last, because a restart keeps its
    // place. Both windows use id 1 without disturbing each other.
    EXPECT_EQ(takeTimers(), (std::vector<TimerMessage>{{a, 1}, {b, 1}, {a, 2}}));

    struct Kill {
        const char* name;
        HWND hwnd;
        UINT_PTR id;
        bool expected;
    };
    const Kill kills[] = {
        {"b's timer 1", b, 1, true}, {"b's timer 1 again", b, 1, false}, {"an id only a has", b, 2, false},
        {"a's timer 1", a, 1, true}, {"a's timer 2", a, 2, true},
    };
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.name);
        // Clears the error so that one left by an earlier case cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(KillTimer(k.hwnd, k.id) != FALSE, k.expected);
        if (!k.expected) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(takeTimers().empty());
}

// Many timers on two windows: killing most of them and destroying one window leaves exactly the
// survivors, which still fire.
TEST_F(QueueTest, ManyTimersKilledOrDroppedWithTheirWindowLeaveTheSurvivors)
{
    // Window c shares recB with b, but its timers are its own, since they are keyed by window.
    HWND c = w32test::createWindow(&recB);
    ASSERT_TRUE(c);
    constexpr UINT_PTR kCount = 2000;
    for (UINT_PTR id = 1; id <= kCount; ++id) {
        // Id 1 gets 59999 ms and id 2000 gets 58000 ms, so each new timer of a is due sooner than
        // the ones set on a before it, unless setting them takes longer than the steps between
        // them.
        ASSERT_TRUE(SetTimer(a, id, 60000 - static_cast<UINT>(id), nullptr)); // later ones due sooner
        ASSERT_TRUE(SetTimer(c, id, 10, nullptr));
    }
    for (UINT_PTR id = 1; id <= kCount; ++id) {
        if (id != 7) {
            ASSERT_TRUE(KillTimer(a, id));
        }
    }
    // Timer 7 still exists with a period of 59993 ms; setting it again shortens it to 10 ms, so it
    // can fire within the test.
    ASSERT_TRUE(SetTimer(a, 7, 10, nullptr));
    // Window c still has all its 2000 timers, many of them probably due by now; none may be handed
    // out once the window is gone.
    ASSERT_TRUE(DestroyWindow(c));
    EXPECT_FALSE(KillTimer(c, 1));
    waitForTimer();
    EXPECT_EQ(takeTimers(), (std::vector<TimerMessage>{{a, 7}}));
    ASSERT_TRUE(KillTimer(a, 7));
}

// The timer table against a plain model under a long random run of sets, resets, kills, expiries
// and hand-outs: the next due time and the hand-out order (the order first set) always agree.
TEST(TimerTableTest, AgreesWithAPlainModel)
{
    using w32::detail::Clock;
    using w32::detail::TimerTable;
    using w32::detail::WindowTimer;
    // What the model keeps for each timer: when it is due, whether it waits to be handed out, and
    // its place in the order first set.
    struct Model {
        Clock::time_point due;
        bool ready;
        int order;
    };
    // Made-up handles that serve as keys; no window is created for them.
    const HWND windows[] = {reinterpret_cast<HWND>(0x10), reinterpret_cast<HWND>(0x20)};
    std::map<std::pair<HWND, UINT_PTR>, Model> model;
    TimerTable table;
    // A fixed seed gives the same run each time, so the step number in a failure message can be
    // reached again.
    std::mt19937 random(9);
    // Simulated time, moved only by the "time passes" case, so the test neither sleeps nor depends
    // on the speed of the machine.
    Clock::time_point now{};
    int nextOrder = 0;
    for (int step = 0; step < 20000; ++step) {
        const HWND hwnd = windows[random() % 2];
        // Two windows with 64 ids make 128 possible keys, so over 20000 steps resets and
        // successful kills come up often.
        const UINT_PTR id = 1 + random() % 64;
        const auto key = std::make_pair(hwnd, id);
        switch (random() % 5) {
        case 0:
        case 1: { // set or reset
            // An offset of 0 is due at once, yet the timer is not ready until refresh has been
            // called.
            const Clock::time_point due = now + std::chrono::milliseconds(random() % 50);
            table.set(hwnd, id, 10, due, nullptr);
            const auto it = model.find(key);
            // A reset keeps the old place; a timer that was killed and set again counts as new and
            // goes to the end.
            const int order = it == model.end() ? nextOrder++ : it->second.order;
            // Setting a timer again also withdraws an expiry that was not handed out yet.
            model[key] = Model{due, false, order};
            break;
        }
        case 2: // kill
            ASSERT_EQ(table.kill(hwnd, id), model.erase(key) == 1) << "step " << step;
            break;
        case 3: { // time passes
            now += std::chrono::milliseconds(random() % 10);
            // True only if a timer becomes ready in this very step; those that were ready before
            // do not count.
            bool expected = false;
            for (auto& [k, m] : model) {
                if (!m.ready && m.due <= now) {
                    m.ready = true;
                    expected = true;
                }
            }
            ASSERT_EQ(table.refresh(now), expected) << "step " << step;
            break;
        }
        default: { // hand out the first ready timer of one window, or of any
            const bool anyWindow = random() % 2 == 0;
            const auto accepts = [&](HWND h) { return anyWindow || h == hwnd; };
            const std::pair<HWND, UINT_PTR>* first = nullptr;
            int firstOrder = 0;
            // The map is sorted by key, not by order, so the lowest order is found by looking at
            // every entry.
            for (const auto& [k, m] : model) {
                if (m.ready && accepts(k.first) && (!first || m.order < firstOrder)) {
                    first = &k;
                    firstOrder = m.order;
                }
            }
            WindowTimer* timer = table.firstReady([&](const WindowTimer& t) { return accepts(t.hwnd); });
            ASSERT_EQ(timer != nullptr, first != nullptr) << "step " << step;
            if (timer) {
                ASSERT_EQ(std::make_pair(timer->hwnd, timer->id), *first) << "step " << step;
                const Clock::time_point due = now + std::chrono::milliseconds(random() % 50);
                // Restarting after a hand-out gives a new due time and clears ready but keeps the
                // order, which is why the model changes just those two fields.
                table.restart(timer, due);
                model[*first].due = due;
                model[*first].ready = false;
            }
            break;
        }
        }
        // The next due time covers only timers that are still waiting. If every timer is ready, or
        // there is none, nextDue returns false and the value is not compared.
        Clock::time_point next{};
        const bool armed = table.nextDue(&next);
        bool waiting = false;
        Clock::time_point earliest = Clock::time_point::max();
        bool anyReady = false;
        for (const auto& [k, m] : model) {
            anyReady = anyReady || m.ready;
            if (!m.ready) {
                waiting = true;
                earliest = std::min(earliest, m.due);
            }
        }
        ASSERT_EQ(armed, waiting) << "step " << step;
        if (armed) {
            ASSERT_EQ(next, earliest) << "step " << step;
        }
        ASSERT_EQ(table.anyReady(), anyReady) << "step " << step;
        // True at steps 3999, 7999 and so on up to 19999, five times in all: one window loses its
        // timers in both table and model, and the run goes on with the other's.
        if (step % 4000 == 3999) {
            table.killWindow(windows[0]);
            for (auto it = model.begin(); it != model.end();)
                it = it->first.first == windows[0] ? model.erase(it) : std::next(it);
        }
    }
}

// Killing the timer the descriptor is set for leaves it to wake early at most once: the pump finds
// nothing, the descriptor goes quiet, and the remaining timer comes on time.
TEST_F(QueueTest, KillingTheEarliestTimerCostsAtMostOneEmptyWake)
{
    const int fd = w32QueueDescriptor();
    // Drops what the recorder saw while the window was created; the loop below ends at the first
    // message it finds there.
    recA.clear();
    // Taken before the timers are set, so the 80 ms checked below are a true lower bound.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SetTimer(a, 1, 10, nullptr));
    ASSERT_TRUE(SetTimer(a, 2, 80, nullptr));
    ASSERT_TRUE(KillTimer(a, 1));
    int wakes = 0;
    // The cap of 10 ends the test if the descriptor keeps waking with nothing to do.
    while (recA.seen().empty() && wakes < 10) {
        ASSERT_TRUE(readable(fd, 5000));
        ++wakes;
        EXPECT_TRUE(w32PumpQueue(nullptr));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
    EXPECT_EQ(recA.seen(), std::vector<UINT>{UINT(WM_TIMER)});
    // One wake may come from the killed 10 ms timer and one from the 80 ms timer.
    EXPECT_LE(wakes, 2) << "the descriptor stayed readable with nothing due";
    ASSERT_TRUE(KillTimer(a, 2));
    EXPECT_FALSE(readable(fd, 0));
}

TEST_F(QueueTest, InputWaitsBehindPostedMessagesAndShowsInTheStatus)
{
    GetQueueStatus(QS_ALLINPUT); // clear what earlier tests left
    ASSERT_TRUE(w32::detail::injectHeadlessInput(a, WM_KEYDOWN, 0x41, 0, POINT{3, 4}));
    ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    // Only the key shows up here although a message is posted too, so this mask does not ask for
    // posted messages. The low word lists what is new, the high word what is queued.
    DWORD status = GetQueueStatus(0x417);
    EXPECT_EQ(HIWORD(status), QS_KEY);
    EXPECT_EQ(LOWORD(status), QS_KEY);
    status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(HIWORD(status), QS_KEY | QS_POSTMESSAGE);
    // Each call clears the "new" mark only for the kinds it asked about, so the posted message is
    // still new here.
    EXPECT_EQ(LOWORD(status), QS_POSTMESSAGE); // QS_KEY was reported already
    MSG msg{};
    // The key went in first but comes out second.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.pt.x, 3);
    EXPECT_TRUE(TranslateMessage(&msg));
    // Zero in both words: the queue is empty, so translating the key added no message either.
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    // The injector takes input messages and refuses WM_USER.
    EXPECT_FALSE(w32::detail::injectHeadlessInput(a, WM_USER, 0, 0, POINT{0, 0}));
}

// Global because a hook procedure is a plain function with no context argument. The hooks are
// installed for the test's own thread and run there, so no lock is needed.
std::vector<std::pair<WPARAM, UINT>> g_hookCalls;
std::vector<int> g_hookOrder;

LRESULT CALLBACK newerHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    g_hookCalls.emplace_back(wParam, msg->message);
    g_hookOrder.push_back(2);
    // lParam points to the message being retrieved, so the caller of PeekMessageW gets this value
    // back.
    msg->wParam = 99; // hooks may rewrite the message
    // Passing the call on is what lets the older hook run; without it g_hookOrder would hold only
    // 2s.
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
    // The hook installed last runs first, once for the look and once for the removal.
    EXPECT_EQ(g_hookOrder, (std::vector<int>{2, 1, 2, 1}));

    ASSERT_TRUE(UnhookWindowsHookEx(newer));
    EXPECT_FALSE(UnhookWindowsHookEx(newer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HOOK_HANDLE));
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 2, 1, 0));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // With the rewriting hook gone the posted value arrives unchanged, while the older hook still
    // runs.
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(g_hookCalls.size(), 2u);
    EXPECT_EQ(g_hookOrder.back(), 1);
    ASSERT_TRUE(UnhookWindowsHookEx(older));
}

TEST_F(QueueTest, QuitEndsGetMessageAfterPostedMessages)
{
    // Asked for before the post, yet WM_USER comes first: quitting is held back until the posted
    // messages are gone.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UINT(WM_USER));
    EXPECT_EQ(GetMessageW(&msg, nullptr, WM_USER, WM_USER), 0); // WM_QUIT passes any range
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // The third outcome, -1 for a failure, is why message loops test for > 0 and not for nonzero.
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x5), 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(QueueTest, ForgedTimerProcedureIsNeverCalled)
{
    // Static because the procedure in the local struct cannot reach ordinary local variables; it
    // is set to 0 again below for repeated runs.
    static std::atomic<int> calls{0};
    struct Proc {
        static void CALLBACK run(HWND, UINT, UINT_PTR, DWORD) { ++calls; }
    };
    calls = 0;
    // No timer is set yet, so the address in lParam comes only from whoever posted the message and
    // must not be called.
    ASSERT_TRUE(PostMessageW(a, WM_TIMER, 3, reinterpret_cast<LPARAM>(&Proc::run)));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recA.seen().back(), UINT(WM_TIMER)); // goes to the window like any message

    // Same window, id and procedure, now registered through SetTimer, so dispatching does call it.
    ASSERT_TRUE(SetTimer(a, 3, 10, &Proc::run));
    waitForTimer();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(calls, 1);
    KillTimer(a, 3);
}

TEST_F(QueueTest, PostedQueueHasTheWindowsLimit)
{
    // Nothing is taken off in between, so exactly kPostedLimit messages fit and the next post is
    // refused.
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
        // Set before the thread starts, because creating the window may already send messages to
        // it.
        rec.handler = [this, handler](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER + 99) {
                // Quitting applies to the calling thread's queue, so it has to happen in a handler
                // on the window's own thread.
                PostQuitMessage(0);
                return 0;
            }
            // An empty handler is allowed and leaves everything to DefWindowProcW.
            return handler ? handler(h, m, w, l) : DefWindowProcW(h, m, w, l);
        };
        thread = std::thread([this] {
            hwnd = w32test::createWindow(&rec);
            threadId = GetCurrentThreadId();
            // Set last: the atomic store makes hwnd and threadId, which are plain fields, visible
            // to the constructor waiting below.
            ready = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            // Done here because a window can be destroyed only by the thread that created it.
            DestroyWindow(hwnd);
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~WindowThread()
    {
        // Ends the loop through WM_USER + 99, then joins, so the recorder outlives the thread that
        // writes to it.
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
        // For the call below this is 20 * 2 + 2 = 42.
        return m == WM_USER + 1 ? LRESULT(w * 2 + l) : DefWindowProcW(h, m, w, l);
    });
    EXPECT_EQ(SendMessageW(owner.hwnd, WM_USER + 1, 20, 2), 42);
    // The owner thread writes to the recorder, so it is read under its mutex. Declared after
    // owner, the lock is released before owner's destructor waits for that thread.
    std::lock_guard<std::mutex> lock(owner.rec.mutex);
    EXPECT_EQ(owner.rec.threads.back(), owner.threadId);
    EXPECT_NE(owner.threadId, GetCurrentThreadId());
}

TEST(SendTest, ThreadsSendingToEachOtherDoNotDeadlock)
{
    Recorder local;
    local.handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Returning the thread id proves which thread ran the handler.
        return m == WM_USER + 2 ? LRESULT(GetCurrentThreadId()) : DefWindowProcW(h, m, w, l);
    };
    HWND mine = w32test::createWindow(&local);
    // The other thread answers by sending back to this thread, which is itself waiting in SendMessageW.
    WindowThread other([mine](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 1 ? SendMessageW(mine, WM_USER + 2, 0, 0) + 1 : DefWindowProcW(h, m, w, l);
    });
    // The inner send is answered by this thread while it waits in the outer one; the added 1 shows
    // that the result came back through the other thread.
    EXPECT_EQ(SendMessageW(other.hwnd, WM_USER + 1, 0, 0), LRESULT(GetCurrentThreadId()) + 1);
    DestroyWindow(mine);
}

TEST(SendTest, WindowsOfAnEndedThreadAreGone)
{
    HWND hwnd = nullptr;
    Recorder rec;
    // The thread ends without destroying its window, and join makes sure it is over before the
    // handle is tried.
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

    // Posted from another thread, as the descriptor has to wake a poll that is already waiting.
    std::thread poster([hwnd] { PostMessageW(hwnd, WM_USER + 3, 0, 0); });
    EXPECT_TRUE(readable(fd, 5000));
    poster.join();
    // True means that no quit was met, so the host loop should go on.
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
            // Each message handled posts its successor, so a pump that ran until the queue was
            // empty would never return.
            PostMessageW(h, WM_USER + 4, 0, 0); // would keep a naive pump busy for ever
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    };
    HWND hwnd = w32test::createWindow(&rec);
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 4, 0, 0));
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(handled, 1);
    // The message left behind keeps the descriptor readable, so the host loop comes back for it
    // without being told.
    EXPECT_TRUE(readable(w32QueueDescriptor(), 0));
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(handled, 2);

    // One reposted message is still queued here; the pump reports the quit all the same and hands
    // out its code.
    PostQuitMessage(3);
    int code = 0;
    EXPECT_FALSE(w32PumpQueue(&code));
    EXPECT_EQ(code, 3);
    DestroyWindow(hwnd);
    w32test::drain();
}

} // namespace
