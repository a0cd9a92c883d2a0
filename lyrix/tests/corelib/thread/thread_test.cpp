// The thread registry: objects find their thread by its data's id; a running thread is
// adopted by its Thread object.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_thread_p.h"

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_waitcondition.h"
#include "viewer/lyr_base_application.h"

#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using LYR::test::BodyThread;

namespace {

// Its body is empty because these tests never start it; they need only the object and its data.
class TestThread : public LYR::Thread
{
protected:
    void run() override {}
};

TEST(ThreadRegistryTest, ThreadsAreFoundByTheirIdWhileTheyLive)
{
    int id = -1;
    {
        TestThread thread;
        id = LYR::ThreadData::Get(&thread)->m_id;
        EXPECT_GT(id, 0);
        EXPECT_EQ(LYR::ThreadPrivate::threadForId(id), &thread);
        TestThread another;
        EXPECT_NE(LYR::ThreadData::Get(&another)->m_id, id);
    }
    // The id outlives the object, but the registry entry must not: looking it up after the scope
    // ends gives null, as does -1.
    EXPECT_EQ(LYR::ThreadPrivate::threadForId(id), nullptr);
    EXPECT_EQ(LYR::ThreadPrivate::threadForId(-1), nullptr);
}

TEST(ThreadRegistryTest, RunningThreadIsAdoptedByItsThreadObject)
{
    TestThread thread;
    // A plain std::thread starts with no Thread object, which lets the test see the state before
    // and after adoption.
    std::thread os([&] {
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), nullptr);
        EXPECT_EQ(LYR::ThreadData::Current(), nullptr);
        // An object takes its thread when it is constructed, so one made before adoption has none
        // and one made after belongs to the adopting Thread.
        LYR::Object before;
        EXPECT_EQ(before.GetThread(), nullptr);

        LYR::ThreadData::SetCurrentThreadObject(&thread);
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), &thread);
        EXPECT_EQ(LYR::ThreadData::Current(), LYR::ThreadData::Get(&thread));
        LYR::Object after;
        EXPECT_EQ(after.GetThread(), &thread);
        // Undoes the adoption before the OS thread ends, so that it exits without a current Thread
        // object.
        LYR::ThreadData::SetCurrentThreadObject(nullptr);
    });
    os.join();
}

TEST(ThreadRegistryTest, DataOfNoThreadAsserts)
{
    try {
        (void)LYR::ThreadData::Get(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const LYR::AssertionViolationException& error) {
        EXPECT_NE(std::string(error.message().c_str()).find("thread != 0"), std::string::npos);
    }
}

// Runs and ends threads; the loops need an application.
class RunningThreadTest : public ::testing::Test
{
protected:
    LYR::BaseApplication m_application;
};

TEST_F(RunningThreadTest, WaitAnswersByWhoWaitsAndForHowLong)
{
    std::atomic<bool> release{false};
    BodyThread blocked([&] {
        while (!release)
            std::this_thread::yield();
    });

    struct Case {
        const char* name;
        std::function<bool()> call;
        bool expected;
    };
    std::atomic<bool> selfAnswer{true};
    // A thread waiting for itself could never succeed, so wait must answer false. The answer is
    // stored and checked from the main thread once this one has ended.
    BodyThread self([&] { selfAnswer = LYR::Thread::GetCurrentThreadObject()->wait(1000); });
    BodyThread unstarted([] {});
    self.start();
    EXPECT_TRUE(self.wait());
    blocked.start();
    // Order matters here: the timeout row needs the blocked thread still spinning, and the last
    // row sets release, after which an unlimited wait can succeed.
    const Case cases[] = {
        {"self", [&] { return selfAnswer.load(); }, false},
        {"unstarted", [&] { return unstarted.wait(0); }, true},
        {"timeout", [&] { return blocked.wait(20); }, false},
        {"unlimited",
         [&] {
             release = true;
             return blocked.wait();
         },
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_TRUE(blocked.isFinished());
    EXPECT_FALSE(blocked.isRunning());
}

TEST_F(RunningThreadTest, TerminateWhileDisabledIsHonouredOnEnable)
{
    // Two flags steer the thread: disabled tells the main thread that termination is now held off,
    // and requested lets the body go on to enable it again.
    std::atomic<bool> disabled{false};
    std::atomic<bool> requested{false};
    std::atomic<bool> passedEnable{false};
    BodyThread thread([&] {
        LYR::Thread::setTerminationEnabled(false);
        disabled = true;
        while (!requested)
            std::this_thread::yield();
        // The pending terminate takes effect inside this call, so the line after it is never
        // reached and passedEnable stays false.
        LYR::Thread::setTerminationEnabled(true);
        passedEnable = true;
    });
    std::vector<std::string> signals;
    LYR::Object context;
    // The slots call members that take the thread's lock: they run with it released.
    LYR::Object::Connect(
        &thread, &LYR::Thread::terminated, &context,
        [&] { signals.push_back(thread.isRunning() ? "terminated(running)" : "terminated"); },
        LYR::DirectConnection);
    LYR::Object::Connect(
        &thread, &LYR::Thread::finished, &context, [&] { signals.push_back("finished"); }, LYR::DirectConnection);

    thread.start();
    while (!disabled)
        std::this_thread::yield();
    thread.terminate();
    EXPECT_FALSE(thread.wait(30)) << "ended while termination was disabled";
    requested = true;
    EXPECT_TRUE(thread.wait());
    EXPECT_FALSE(passedEnable);
    // The terminated slot still sees the thread running, and finished comes after it. Both slots
    // have run by the time wait returns, so the vector can be read without a lock.
    EXPECT_EQ(signals, (std::vector<std::string>{"terminated(running)", "finished"}));
    EXPECT_TRUE(thread.isFinished());
}

// Counts the loops that reached event delivery: an exit sent before its thread's loop is on the
// stack would instead make that loop refuse to run.
class LoopProbe : public LYR::Object
{
public:
    // Posts an event to itself on construction. Built inside the thread's body, the probe belongs
    // to that thread, so the event arrives only once a loop there is delivering.
    explicit LoopProbe(std::atomic<int>& delivered) : m_delivered(delivered)
    {
        LYR::BaseApplication::OnProcessPostEvent(this, new LYR::ProcessEvent(kType));
    }

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        // Only the probe's own event counts; others go to the base class so the counter does not
        // rise for unrelated traffic.
        if (event->GetType() != kType)
            return LYR::Object::OnEvent(event);
        ++m_delivered;
        return true;
    }

private:
    static constexpr LYR::ProcessEvent::EventType kType = static_cast<LYR::ProcessEvent::EventType>(650);
    std::atomic<int>& m_delivered;
};

TEST_F(RunningThreadTest, ExecRunsUntilExitAndQuitNowRefusesLaterLoops)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    std::atomic<int> loopsRunning{0};
    // The body runs once per start. Each run makes a new probe and calls exec twice, the second
    // time to see whether a loop may still run after an exit.
    BodyThread thread([&] {
        LoopProbe probe(loopsRunning);
        first = LYR::Thread::GetCurrentThreadObject()->exec();
        second = LYR::Thread::GetCurrentThreadObject()->exec();
    });
    thread.start();
    while (loopsRunning < 1)
        std::this_thread::yield();
    // exit(7) ends the running loop, so the first exec returns 7. The quit request outlasts that
    // loop, and the second exec returns -1 without waiting.
    thread.exit(7);
    EXPECT_TRUE(thread.wait());
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, -1);

    // A new start clears the quit flag.
    thread.start();
    // The counter is not reset between runs: it stands at 1 from the first run, so 2 means that
    // the restarted thread's loop is delivering.
    while (loopsRunning < 2)
        std::this_thread::yield();
    thread.quit();
    EXPECT_TRUE(thread.wait());
    EXPECT_EQ(first, 0);
}

TEST_F(RunningThreadTest, TerminateEndsAThreadWaitingInItsLoop)
{
    BodyThread thread([] { LYR::Thread::GetCurrentThreadObject()->exec(); });
    std::atomic<int> terminatedCount{0};
    LYR::Object context;
    LYR::Object::Connect(
        &thread, &LYR::Thread::terminated, &context, [&] { ++terminatedCount; }, LYR::DirectConnection);
    thread.start();
    // Asks again after each short wait that times out, since the thread may be anywhere between
    // its start and its loop. However many requests are made, terminated must be emitted once.
    while (!thread.wait(5))
        thread.terminate();
    EXPECT_EQ(terminatedCount, 1);
}

TEST_F(RunningThreadTest, WaitConditionWakesHigherLogicalPriorityFirst)
{
    LYR::Mutex mutex;
    LYR::WaitCondition condition;
    int waiting = 0;
    std::vector<int> order;
    // The start order differs from the expected wake order, so waking in order of arrival would
    // fail the test.
    const LYR::Thread::Priority priorities[] = {LYR::Thread::LowPriority, LYR::Thread::HighestPriority,
                                                LYR::Thread::NormalPriority, LYR::Thread::HighPriority};
    std::vector<std::unique_ptr<BodyThread>> threads;
    for (LYR::Thread::Priority priority : priorities) {
        threads.push_back(std::make_unique<BodyThread>([&, priority] {
            LYR::MutexLocker locker(&mutex);
            // Counted under the same mutex that Wait gives up. When the main thread holds the
            // mutex and reads 4, all four threads have therefore gone into the wait.
            ++waiting;
            condition.Wait(&mutex);
            order.push_back(priority);
        }));
        threads.back()->start(priority);
        EXPECT_EQ(threads.back()->GetPriority(), priority);
    }
    for (;;) {
        LYR::MutexLocker locker(&mutex);
        if (waiting == 4)
            break;
        // Released before yielding, so that the threads still on their way can take the mutex and
        // count themselves.
        locker.Unlock();
        std::this_thread::yield();
    }
    // Wakes one thread at a time and holds back the next notification until the woken one has
    // added its entry. Otherwise two woken threads could race for the mutex and record themselves
    // in the wrong order.
    for (std::size_t woken = 0; woken < 4; ++woken) {
        {
            LYR::MutexLocker locker(&mutex);
            condition.NotifyOne();
        }
        for (;;) {
            LYR::MutexLocker locker(&mutex);
            if (order.size() == woken + 1)
                break;
            locker.Unlock();
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(order, (std::vector<int>{LYR::Thread::HighestPriority, LYR::Thread::HighPriority,
                                       LYR::Thread::NormalPriority, LYR::Thread::LowPriority}));
}

TEST_F(RunningThreadTest, StartedThreadIsCurrentAndInheritsItsStartersPriority)
{
    LYR::Thread* seen = nullptr;
    int inherited = -1;
    BodyThread inner([&] { inherited = LYR::Thread::GetCurrentThreadObject()->GetPriority(); });
    BodyThread outer([&] {
        seen = LYR::Thread::GetCurrentThreadObject();
        // Started without a priority, so inner takes over the HighPriority of outer, the thread
        // that starts it. Outer waits for inner, so both results are in place once outer has
        // ended.
        inner.start();
        inner.wait();
    });
    outer.start(LYR::Thread::HighPriority);
    outer.wait();
    EXPECT_EQ(seen, &outer);
    EXPECT_EQ(inherited, LYR::Thread::HighPriority);
}

} // namespace
