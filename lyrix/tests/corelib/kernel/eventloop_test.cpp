// Event loops on the application thread: nesting, exit codes, the quit flag, timed passes
// and the one-dispatcher rule.

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventdispatcher_win.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the handler registered for each custom event type it receives.
class Driver : public LYR::Object
{
public:
    // Keyed by the full event type: m_handlers[T(1)] has key 601, which is also the type Post(1)
    // gives its event. A plain 1 as key would match nothing that Post() sends.
    std::map<int, std::function<void()>> m_handlers;

    // Only queues the event. The handler runs when a loop or an event pass delivers it, so a test
    // can post first and enter exec() afterwards.
    void Post(int type) { LYR::BaseApplication::OnProcessPostEvent(this, new LYR::ProcessEvent(Type(type))); }

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        const auto it = m_handlers.find(event->GetType());
        if (it == m_handlers.end())
            return LYR::Object::OnEvent(event);
        // The handler runs within the delivery itself, so one that calls exec() nests a second
        // loop inside the loop that delivered the event.
        it->second();
        return true;
    }

private:
    static LYR::ProcessEvent::EventType Type(int n) { return static_cast<LYR::ProcessEvent::EventType>(600 + n); }
};

class EventLoopTest : public ::testing::Test
{
protected:
    static int T(int n) { return 600 + n; }

    // Declared first, so that the application exists before m_driver is built and is destroyed
    // after it.
    LYR::BaseApplication m_application;
    Driver m_driver;
    std::vector<std::string> m_log;
};

TEST_F(EventLoopTest, ExitOfAnInnerLoopEndsOnlyThatLoop)
{
    LYR::EventLoop outer;
    LYR::EventLoop inner;
    // Event 2 has to be queued before inner.exec(), as it is what ends the inner loop. Event 3 is
    // posted only once that loop has returned, so its handler shows that the outer loop survived
    // Exit(3) and still delivers.
    m_driver.m_handlers[T(1)] = [&] {
        m_driver.Post(2);
        m_log.push_back("inner returned " + std::to_string(inner.exec()));
        m_driver.Post(3);
    };
    m_driver.m_handlers[T(2)] = [&] { inner.Exit(3); };
    m_driver.m_handlers[T(3)] = [&] {
        m_log.push_back("outer still running");
        outer.Exit(4);
    };
    m_driver.Post(1);
    m_log.push_back("outer returned " + std::to_string(outer.exec()));
    EXPECT_EQ(m_log, (std::vector<std::string>{"inner returned 3", "outer still running", "outer returned 4"}));
    // Each exec() must take its loop off the thread's list again, however the loops were nested.
    EXPECT_TRUE(LYR::ThreadData::Current()->m_eventLoops.empty());
}

TEST_F(EventLoopTest, ExitOfALoopNestedInItselfEndsBothLevels)
{
    LYR::EventLoop loop;
    // The same loop object is entered twice, yet event 2 is posted once: the single Exit(9) has to
    // end both levels, and both return 9.
    m_driver.m_handlers[T(1)] = [&] {
        m_driver.Post(2);
        m_log.push_back("nested returned " + std::to_string(loop.exec()));
    };
    m_driver.m_handlers[T(2)] = [&] { loop.Exit(9); };
    m_driver.Post(1);
    m_log.push_back("outer returned " + std::to_string(loop.exec()));
    EXPECT_EQ(m_log, (std::vector<std::string>{"nested returned 9", "outer returned 9"}));
}

TEST_F(EventLoopTest, QuitNowMakesExecReturnMinusOne)
{
    m_driver.m_handlers[T(1)] = [] { LYR::BaseApplication::OnQuit(); };
    m_driver.Post(1);
    EXPECT_EQ(LYR::BaseApplication::OnExec(), 0);
    // The quit outlives the exec() it ended. Nothing is posted to stop this loop or the second
    // OnExec(), so both must return at once, with -1 where the first run gave the normal 0.
    LYR::EventLoop loop;
    EXPECT_EQ(loop.exec(), -1);
    EXPECT_EQ(LYR::BaseApplication::OnExec(), -1);
    EXPECT_FALSE(loop.IsRunning());
}

TEST_F(EventLoopTest, TimedProcessingPassesWithoutWaiting)
{
    LYR::EventLoop loop;
    int delivered = 0;
    m_driver.m_handlers[T(1)] = [&] { ++delivered; };
    m_driver.Post(1);
    // Even asked to wait, with no time at all: one pass, no blocking.
    loop.ProcessEvents(LYR::EventLoop::WaitForMoreEvents, 0);
    // A negative time counts like zero. The queue is empty by now, so this pass must return
    // without waiting and without a second delivery.
    loop.ProcessEvents(LYR::EventLoop::WaitForMoreEvents, -5);
    EXPECT_EQ(delivered, 1);
}

TEST_F(EventLoopTest, ExecRefusedWithoutThreadAndProcessingWithoutDispatcher)
{
    std::thread plain([] {
        LYR::EventLoop orphan; // reported: no Thread here
        EXPECT_EQ(orphan.exec(), -1);
        EXPECT_FALSE(orphan.ProcessEvents(0));
    });
    // A std::thread that is still joinable when destroyed ends the whole process, so it is joined
    // before leaving the scope.
    plain.join();
}

TEST_F(EventLoopTest, OneDispatcherPerThreadAndForTheApplication)
{
    try {
        LYR::EventDispatcherWin32 second;
        ADD_FAILURE() << "a second dispatcher for the application thread";
    } catch (const LYR::AssertionViolationException& error) {
        // The text of the failed condition tells which check fired: here the one for the thread's
        // own dispatcher, in the plain thread below a different one.
        EXPECT_NE(std::string(error.message().c_str()).find("!data->eventDispatcher"), std::string::npos);
    }
    // A thread without Thread object makes application dispatchers; there is one already.
    std::thread plain([] {
        // Caught inside the thread function, since an exception that leaves it would terminate the
        // process.
        try {
            LYR::EventDispatcherWin32 orphan;
            ADD_FAILURE() << "a second application dispatcher";
        } catch (const LYR::AssertionViolationException& error) {
            EXPECT_NE(std::string(error.message().c_str()).find("false"), std::string::npos);
        }
    });
    plain.join();
    EXPECT_NE(LYR::AbsEventDispatcher::instance(), nullptr);
}

TEST_F(EventLoopTest, TimerIdsRiseAndAnotherThreadIsRefused)
{
    std::vector<int> ids;
    LYR::Object owner;
    LYR::AbsEventDispatcher* dispatcher = LYR::AbsEventDispatcher::instance();
    for (int i = 0; i < 3; ++i)
        ids.push_back(dispatcher->registerTimer(1000, LYR::CoarseTimer, &owner));
    int other = 0;
    // An id of 0 means refused, as real ids start at 1. The refused call must also leave no entry
    // behind: the owner still has three timers below.
    std::thread plain([&] { other = dispatcher->registerTimer(1000, LYR::CoarseTimer, &owner); });
    plain.join();
    EXPECT_EQ(other, 0) << "refused from another thread";
    EXPECT_GE(ids[0], 1);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_EQ(dispatcher->registeredTimers(&owner).size(), 3u);
    // The timers name a local owner, so they are removed before it goes out of scope.
    EXPECT_TRUE(dispatcher->unregisterTimers(&owner));
}

} // namespace
