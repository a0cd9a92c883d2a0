// The Windows event dispatcher: interval rounding, the three kinds of timers, held input,
// host message loops, timers that follow their object to another thread, and notifiers.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventdispatcher_win.h"
#include "corelib/kernel/lyr_eventdispatcher_win_p.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"

#include <w32/synchapi.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include "../thread/thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using LYR::test::BodyThread;

namespace {

using Clock = std::chrono::steady_clock;

// Counts its timer events; the test decides what a delivery does.
class TimerTarget : public LYR::Object
{
public:
    // Called on the thread that delivers the event, after m_count has gone up, so a handler sees 1
    // during the first delivery.
    std::function<void(int id)> m_onTimer;
    std::atomic<int> m_count{0};
    // The first delivery, readable from other threads.
    std::atomic<int> m_firstId{0};
    std::atomic<LYR::Thread*> m_firstOn{nullptr};

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        // Everything else goes to the base class, which the tests that call DeferredDelete on a
        // target depend on.
        if (event->GetType() != LYR::ProcessEvent::Timer)
            return LYR::Object::OnEvent(event);
        const int id = static_cast<LYR::TimerEvent*>(event)->GetTimerId();
        // The id and thread are stored before m_count is raised. A thread that reads a count of at
        // least 1 therefore also sees both values of the first delivery.
        if (m_count == 0) {
            m_firstId = id;
            m_firstOn = LYR::Thread::GetCurrentThreadObject();
        }
        ++m_count;
        if (m_onTimer)
            m_onTimer(id);
        return true;
    }
};

// Gives the calling thread's dispatcher, so a call inside a worker body yields the worker's. The
// cast yields null if that dispatcher is of another class; callers here use the result unchecked
// and need a thread that has one.
LYR::EventDispatcherWin32* CurrentDispatcher()
{
    return dynamic_cast<LYR::EventDispatcherWin32*>(LYR::AbsEventDispatcher::instance());
}

// Passes of the calling thread's dispatcher until `done` or the deadline.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = Clock::now() + limit;
    // The condition is tested before the deadline and before any pass, so one that already holds
    // succeeds without processing anything. The short sleep in each round lets timers expire
    // without a busy loop.
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        CurrentDispatcher()->processEvents(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The condition never holds, so this runs for the whole time and the false result means nothing.
// Tests use it to show that something does not happen.
void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// The application is a member, so each test gets a new one before its body runs and loses it
// afterwards. The rounding test below does without it because it calls a plain function.
class DispatcherTest : public ::testing::Test
{
protected:
    LYR::BaseApplication m_application;
};

TEST(DispatcherRoundingTest, IntervalsAsTheyRun)
{
    struct Case {
        const char* name;
        int interval;
        LYR::TimerType type;
        int expected;
    };
    // Very coarse timers run in whole seconds, as (ms + 500) / 1000 in integer arithmetic: 1499
    // gives 1 second, 1500 gives 2, and 499 gives 0. Coarse timers are rounded the same way from
    // 20 seconds on, so 20499 becomes 20000 and 20500 becomes 21000. Precise ones keep their
    // value.
    const Case cases[] = {
        {"very coarse below 500 ms becomes a zero timer", 499, LYR::VeryCoarseTimer, 0},
        {"very coarse 1499 ms", 1499, LYR::VeryCoarseTimer, 1000},
        {"very coarse 1500 ms rounds half up", 1500, LYR::VeryCoarseTimer, 2000},
        {"coarse just below 20 s keeps its value", 19999, LYR::CoarseTimer, 19999},
        {"coarse 20499 ms", 20499, LYR::CoarseTimer, 20000},
        {"coarse 20500 ms", 20500, LYR::CoarseTimer, 21000},
        {"precise 25000 ms is kept", 25000, LYR::PreciseTimer, 25000},
        {"coarse short interval is kept", 15, LYR::CoarseTimer, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LYR::detail::lyr_RoundedInterval(c.interval, c.type), c.expected) << c.name;
}

TEST_F(DispatcherTest, ZeroTimerFiresAgainUntilUnregistered)
{
    TimerTarget target;
    const int id = target.StartTimer(0);
    // An interval of 0 is valid and gets a positive id; an id of 0 means that the timer was
    // refused.
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return target.m_count >= 3; }));
    target.KillTimer(id);
    // Read after KillTimer, so a delivery during the 30 ms that follow would be noticed.
    const int count = target.m_count;
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(target.m_count, count);
}

TEST_F(DispatcherTest, TimerUnregisteredInItsOwnHandlerIsFreedAtOnce)
{
    struct Case {
        const char* name;
        int interval;
        LYR::TimerType type;
    };
    // One row for each kind of timer, chosen by interval and type together: the coarse type
    // appears both as a zero timer and as a windows timer.
    const Case cases[] = {
        {"zero timer", 0, LYR::CoarseTimer},
        {"timer queue", 2, LYR::PreciseTimer},
        {"windows timer", 25, LYR::CoarseTimer},
    };
    for (const Case& c : cases) {
        TimerTarget target;
        // The timer is removed while its own delivery is still on the stack, so the dispatcher
        // must not rely on the record after the handler returns.
        target.m_onTimer = [&](int id) { target.KillTimer(id); };
        ASSERT_GT(target.StartTimer(c.interval, c.type), 0) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return target.m_count >= 1; })) << c.name;
        // More than twice the longest interval of 25 ms, so a timer that survived its handler
        // would fire again within this time.
        PumpFor(std::chrono::milliseconds(60));
        EXPECT_EQ(target.m_count, 1) << c.name;
        EXPECT_TRUE(CurrentDispatcher()->registeredTimers(&target).empty()) << c.name;
    }
}

TEST_F(DispatcherTest, TimerHandlerRunningANestedLoopGetsNoExpiriesMeanwhile)
{
    TimerTarget target;
    int depth = 0;
    int reentered = 0;
    target.m_onTimer = [&](int) {
        // A depth above 0 means that this call came from the nested loop of an outer one, which is
        // what must not happen.
        if (depth > 0)
            ++reentered;
        // Only the first delivery runs a nested loop. Later ones return at once and merely show
        // that the timer resumes.
        if (target.m_count > 1)
            return;
        ++depth;
        LYR::EventLoop nested;
        // 150 ms spans about fifteen intervals of 10 ms, so expiries are certainly due while the
        // handler is still running.
        const auto until = Clock::now() + std::chrono::milliseconds(150);
        while (Clock::now() < until)
            nested.ProcessEvents(0, 10);
        --depth;
    };
    const int id = target.StartTimer(10, LYR::CoarseTimer);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return target.m_count >= 2; }));
    EXPECT_EQ(reentered, 0);
    target.KillTimer(id);
}

// Records what a window of the test receives.
std::vector<std::pair<UINT, WPARAM>>* g_received = nullptr;

// Keeps only the message kinds that the test posts, so other window traffic does not disturb the
// expected list. WM_CLOSE is answered here because DefWindowProcW would destroy the window, and
// the test still needs it.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    if (g_received &&
        (message == WM_KEYDOWN || message == WM_MOUSEMOVE || message == WM_CLOSE || message >= WM_USER))
        g_received->emplace_back(message, wp);
    return message == WM_CLOSE ? 0 : DefWindowProcW(hwnd, message, wp, lp);
}

TEST_F(DispatcherTest, HeldInputIsDeliveredInOrderBeforeNewerMessages)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = u"DispatcherTestRecorder";
    RegisterClassW(&wc);
    // A message-only window: it is invisible and gets no broadcasts, so little beyond the posted
    // messages arrives.
    HWND hwnd =
        CreateWindowExW(0, u"DispatcherTestRecorder", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd != nullptr);
    std::vector<std::pair<UINT, WPARAM>> received;
    g_received = &received;
    const UINT kMine = WM_USER + 100;
    // The wParam numbers the messages in posting order, which lets the expected lists tell them
    // apart.
    PostMessageW(hwnd, WM_KEYDOWN, 1, 0);
    PostMessageW(hwnd, kMine, 2, 0);
    PostMessageW(hwnd, WM_MOUSEMOVE, 3, 0);
    PostMessageW(hwnd, WM_CLOSE, 4, 0);
    // Of the four messages only number 2 gets through. WM_CLOSE is held back with the key and
    // mouse messages, so it counts as user input here.
    CurrentDispatcher()->processEvents(LYR::EventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(received, (std::vector<std::pair<UINT, WPARAM>>{{kMine, 2}}));
    // Held input stays held while input is excluded.
    CurrentDispatcher()->processEvents(LYR::EventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(received.size(), 1u);
    // Posted after the held ones. Once input is allowed again, 1, 3 and 4 have to arrive in their
    // old order and before this newer message.
    PostMessageW(hwnd, kMine, 5, 0);
    CurrentDispatcher()->processEvents(0);
    EXPECT_EQ(received, (std::vector<std::pair<UINT, WPARAM>>{
                            {kMine, 2}, {WM_KEYDOWN, 1}, {WM_MOUSEMOVE, 3}, {WM_CLOSE, 4}, {kMine, 5}}));
    // Cleared before the window goes, because the vector is local and destroying the window still
    // sends messages to the procedure.
    g_received = nullptr;
    DestroyWindow(hwnd);
    UnregisterClassW(u"DispatcherTestRecorder", nullptr);
}

// A thread that never runs a lyrix loop, only GetMessageW/DispatchMessageW, as a host does.
TEST_F(DispatcherTest, HostMessageLoopDeliversTimersPostedEventsAndDeferredDeletes)
{
    // Shared between the host thread and the test thread, hence atomic. The host fills in the
    // pointers and the id, and the test thread polls them.
    std::atomic<LYR::Object*> receiver{nullptr};
    std::atomic<LYR::Object*> stopper{nullptr};
    std::atomic<int> posted{0};
    std::atomic<bool> deleted{false};
    std::atomic<bool> timersFired{false};
    std::atomic<DWORD> threadId{0};

    // Counts events of type 700, takes 701 as the request to stop, and reports its own
    // destruction. The two pointers must be set before any event or the destructor can use them.
    class Receiver : public LYR::Object
    {
    public:
        std::atomic<int>* m_posted;
        std::atomic<bool>* m_deleted;
        bool m_stop = false;
        ~Receiver() override { *m_deleted = true; }

    protected:
        bool OnEvent(LYR::ProcessEvent* event) override
        {
            if (event->GetType() == 700)
                ++*m_posted;
            if (event->GetType() == 701)
                m_stop = true;
            return LYR::Object::OnEvent(event);
        }
    };

    BodyThread host([&] {
        // Otherwise a dispatcher pass would make the window, and this thread never runs one. The
        // host loop can only dispatch messages to a window that exists.
        CurrentDispatcher()->CreateInternalWindow();
        TimerTarget windows, queue, zero;
        // One timer of each kind: windows timer, timer queue and zero timer.
        const int ids[] = {windows.StartTimer(25, LYR::CoarseTimer), queue.StartTimer(3, LYR::PreciseTimer),
                           zero.StartTimer(0)};
        for (int id : ids)
            EXPECT_GT(id, 0);
        // Allocated with new because the deferred delete destroys it; the stopper below stays on
        // the stack.
        auto* target = new Receiver;
        target->m_posted = &posted;
        target->m_deleted = &deleted;
        std::atomic<int> stops{0};
        std::atomic<bool> stopperDeleted{false};
        Receiver stop;
        stop.m_posted = &stops;
        stop.m_deleted = &stopperDeleted;
        // Stored before receiver and threadId. The test thread waits for those two, so the stopper
        // is set as well once that wait ends.
        stopper = &stop;
        receiver = target;
        threadId = GetCurrentThreadId();
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // Worked out again after each dispatched message. Counts only grow, so once every kind
            // has fired twice it stays true.
            timersFired = windows.m_count > 1 && queue.m_count > 1 && zero.m_count > 1;
            if (stop.m_stop) {
                // A zero timer keeps a message posted, which WM_QUIT would wait behind.
                zero.KillTimer(ids[2]);
                stop.m_stop = false;
                // Makes GetMessageW return 0, which ends the loop.
                PostQuitMessage(0);
            }
        }
    });
    host.start();
    while (!receiver || !threadId)
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i)
        LYR::BaseApplication::OnProcessPostEvent(
            receiver, new LYR::ProcessEvent(static_cast<LYR::ProcessEvent::EventType>(700)));
    // Requested after the five posts; the count of 5 checked at the end shows that they are
    // delivered before the object is deleted.
    receiver.load()->DeferredDelete();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(timersFired && deleted) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Sent even if the wait above timed out, so that the host thread ends and the test fails on
    // its expectations instead of hanging.
    LYR::BaseApplication::OnProcessPostEvent(stopper,
                                             new LYR::ProcessEvent(static_cast<LYR::ProcessEvent::EventType>(701)));
    EXPECT_TRUE(host.wait(5000));
    EXPECT_TRUE(timersFired);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(posted, 5);
}

TEST_F(DispatcherTest, BoundObjectsTakeTheirTimersAlongAndWakeTheTargetOnlyThen)
{
    std::atomic<bool> ready{false};
    std::atomic<LYR::EventDispatcherWin32*> targetDispatcher{nullptr};
    BodyThread worker([&] {
        targetDispatcher = CurrentDispatcher();
        ready = true;
        LYR::Thread::GetCurrentThreadObject()->exec();
    });
    worker.start();
    while (!ready)
        std::this_thread::yield();
    // Let the worker's first pass make its window, then measure wake-ups by its serial.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The dispatcher's serial number serves as the sign of a wake-up: unchanged means that the
    // worker was left alone.
    auto serial = [&] { return targetDispatcher.load()->lyr_d().m_serialNumber.load(); };

    auto idle = std::make_unique<TimerTarget>();
    const int before = serial();
    idle->BindWithThread(&worker);
    EXPECT_EQ(serial(), before) << "nothing moved, nothing to wake";

    // Plain pointers, since these objects are deleted on the worker by DeferredDelete and must not
    // be owned by this scope.
    auto* ticking = new TimerTarget;
    auto* child = new TimerTarget;
    // Parented before the move, so that binding the parent takes the child and its timer along.
    child->SetParent(ticking);
    const int id = ticking->StartTimer(5, LYR::CoarseTimer);
    const int childId = child->StartTimer(7, LYR::CoarseTimer);
    ASSERT_GT(id, 0);
    // This thread runs no dispatcher pass between starting the timers and moving them, so the
    // first delivery can only happen on the worker. That is what the check of m_firstOn needs.
    const int beforeMove = serial();
    ticking->BindWithThread(&worker);
    EXPECT_GT(serial(), beforeMove);
    EXPECT_TRUE(CurrentDispatcher()->registeredTimers(ticking).empty()) << "left this thread's dispatcher";
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while ((ticking->m_count < 2 || child->m_count < 2) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(ticking->m_count, 2);
    EXPECT_GE(child->m_count, 2);
    EXPECT_EQ(ticking->m_firstId, id) << "ids are kept";
    EXPECT_EQ(child->m_firstId, childId);
    EXPECT_EQ(ticking->m_firstOn, &worker);
    // Deleted on its new thread: no timer fires for it afterwards (ASan watches).
    ticking->DeferredDelete();
    // Ownership is given up first; otherwise the unique_ptr would delete the object a second time.
    // The sleep leaves the worker's loop time to carry out both deletions.
    idle.release()->DeferredDelete();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // Asks again after every 5 ms until the thread has ended.
    while (!worker.wait(5))
        worker.quit();
}

TEST_F(DispatcherTest, TimerQueueTimersDeletedWhileTheirCallbacksRun)
{
    BodyThread worker([] {
        for (int round = 0; round < 100; ++round) {
            TimerTarget target;
            const int id = target.StartTimer(1, LYR::PreciseTimer);
            EXPECT_GT(id, 0);
            // The run time varies from 1500 to 3300 microseconds in steps of 300, starting over
            // every seventh round. With a 1 ms timer, the kill thus meets the timer's callback at
            // different stages.
            const auto until = Clock::now() + std::chrono::microseconds(1500 + (round % 7) * 300);
            while (Clock::now() < until)
                CurrentDispatcher()->processEvents(0);
            // The target is destroyed right after this, at the end of the round. No count is
            // checked: the point is that a late callback does no harm and the worker finishes.
            target.KillTimer(id);
        }
    });
    worker.start();
    EXPECT_TRUE(worker.wait());
}

TEST_F(DispatcherTest, RefusedTimersGetIdZeroAndLeaveNoRecord)
{
    TimerTarget target;
    // A negative interval is refused, unlike 0.
    EXPECT_EQ(target.StartTimer(-5), 0);
    int fromOther = -1;
    // A timer can only be started on the thread its object belongs to. The result starts as -1, so
    // the 0 must come from StartTimer, and the join makes it readable here.
    std::thread other([&] { fromOther = target.StartTimer(10); });
    other.join();
    EXPECT_EQ(fromOther, 0);
    EXPECT_TRUE(CurrentDispatcher()->registeredTimers(&target).empty());
    // 0 is the id of a refused timer and therefore never names a registered one.
    EXPECT_FALSE(CurrentDispatcher()->unregisterTimer(0));
    EXPECT_EQ(CurrentDispatcher()->registeredTimers(nullptr).size(), 0u);
}

// A wait handle and the object that is told about it in one class. The event is manual-reset and
// starts unsignaled, so it stays signaled until OnEvent resets it; without the reset the
// dispatcher would find it ready again and again.
class Notifier : public LYR::Object, public LYR::EventNotifierSource
{
public:
    Notifier() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    // Closes the handle, so the notifier has to be unregistered before it is destroyed.
    ~Notifier() override { CloseHandle(m_event); }
    void* GetWaitHandle() const override { return m_event; }
    HANDLE m_event;
    int m_activated = 0;

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() == LYR::ProcessEvent::NotifierActivated) {
            ++m_activated;
            ResetEvent(m_event);
            return true;
        }
        return LYR::Object::OnEvent(event);
    }
};

TEST_F(DispatcherTest, NotifiersAreServedAndTheSixtyThirdIsRefused)
{
    LYR::EventDispatcherWin32* dispatcher = CurrentDispatcher();
    std::vector<std::unique_ptr<Notifier>> notifiers(63);
    for (auto& n : notifiers)
        n = std::make_unique<Notifier>();
    // Fills all 62 places. The second registration of the first notifier then succeeds although no
    // place is left, while a new one is refused.
    for (int i = 0; i < 62; ++i)
        ASSERT_TRUE(dispatcher->registerEventNotifier(notifiers[i].get())) << i;
    EXPECT_TRUE(dispatcher->registerEventNotifier(notifiers[0].get())) << "twice keeps one entry";
    EXPECT_FALSE(dispatcher->registerEventNotifier(notifiers[62].get()));
    EXPECT_FALSE(dispatcher->registerEventNotifier(nullptr));

    // Only the notifier whose event was set may be activated; its neighbour stands for the others.
    SetEvent(notifiers[5]->m_event);
    ASSERT_TRUE(PumpUntil([&] { return notifiers[5]->m_activated > 0; }));
    EXPECT_EQ(notifiers[4]->m_activated, 0);
    // Runs before the vector destroys the notifiers and closes their handles. It includes the
    // refused one, which was never registered.
    for (auto& n : notifiers)
        dispatcher->unregisterEventNotifier(n.get());
}

} // namespace
