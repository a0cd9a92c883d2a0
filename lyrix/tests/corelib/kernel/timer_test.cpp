// LYR::Timer: one timer per object, restarted under new ids, emitting timeout at each expiry.

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_timer.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

namespace {

// Members initialise in declaration order, so the application exists before instance() is asked
// for the dispatcher. Swapping the two fields would ask for it too early.
class TimerTest : public ::testing::Test
{
protected:
    LYR::BaseApplication m_application;
    LYR::AbsEventDispatcher* m_dispatcher = LYR::AbsEventDispatcher::instance();
};

TEST(TimerLoopTest, TimeoutFiresUnderTheApplicationLoop)
{
    struct Case {
        const char* name;
        int interval;
    };
    // Below 20 ms a timer queue serves the timer, otherwise a Windows timer.
    for (const Case& c : {Case{"timer queue", 5}, Case{"windows timer", 20}}) {
        // The quit flag stays with an application: each case gets its own.
        LYR::BaseApplication application;
        LYR::Timer timer;
        int timeouts = 0;
        LYR::Object context;
        // The tenth timeout asks the loop to exit with code 0, which OnExec then returns. Checking
        // for exactly 10 afterwards also shows that no further timeout arrived after the exit
        // request.
        LYR::Object::Connect(&timer, &LYR::Timer::timeout, &context, [&] {
            if (++timeouts == 10)
                LYR::BaseApplication::OnExit(0);
        });
        timer.startTime(c.interval);
        ASSERT_TRUE(timer.IsActive()) << c.name;
        EXPECT_EQ(LYR::BaseApplication::OnExec(), 0) << c.name;
        EXPECT_EQ(timeouts, 10) << c.name;
    }
}

TEST_F(TimerTest, RestartsReplaceTheRunningTimer)
{
    LYR::Timer timer;
    EXPECT_EQ(timer.GetTimerId(), -1);
    timer.startTime(500);
    const int first = timer.GetTimerId();
    EXPECT_GT(first, 0);
    EXPECT_EQ(timer.GetInterval(), 500);
    // start() without an interval also gives the running timer a new, higher id.
    timer.start();
    const int second = timer.GetTimerId();
    EXPECT_GT(second, first);
    timer.startTime(700);
    // After three starts the dispatcher must list one entry, the 700 ms one; a leftover 500 ms
    // timer would make the size 2.
    const auto running = m_dispatcher->registeredTimers(&timer);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].m_timerId, timer.GetTimerId());
    EXPECT_EQ(running[0].m_interval, 700);
    timer.stop();
    // Stopping a timer that is already stopped must be harmless.
    timer.stop();
    EXPECT_EQ(timer.GetTimerId(), -1);
    EXPECT_TRUE(m_dispatcher->registeredTimers(&timer).empty());
}

TEST_F(TimerTest, OnlyItsOwnTimerEmitsTimeout)
{
    LYR::Timer timer;
    int timeouts = 0;
    LYR::Object context;
    LYR::Object::Connect(&timer, &LYR::Timer::timeout, &context, [&] { ++timeouts; });
    // No loop runs here, so the long interval only supplies a valid id, and the events are
    // delivered by hand.
    timer.startTime(1000);
    LYR::TimerEvent other(timer.GetTimerId() + 1000);
    LYR::BaseApplication::OnProcessSendEvent(&timer, &other);
    EXPECT_EQ(timeouts, 0);
    LYR::TimerEvent own(timer.GetTimerId());
    LYR::BaseApplication::OnProcessSendEvent(&timer, &own);
    EXPECT_EQ(timeouts, 1);
}

TEST_F(TimerTest, DestroyingARunningTimerStopsIt)
{
    auto* timer = new LYR::Timer;
    timer->startTime(50);
    // The id has to be read before the delete. unregisterTimer then returns false because the
    // destructor has already removed it.
    const int id = timer->GetTimerId();
    delete timer;
    EXPECT_FALSE(m_dispatcher->unregisterTimer(id));
}

} // namespace
