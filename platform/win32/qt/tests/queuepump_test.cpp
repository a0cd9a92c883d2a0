// Qt's loop pumping the GUI thread's queue: lyrix timers, events posted from other threads and
// deferred deletes arrive under QCoreApplication::exec, and WM_QUIT ends it.

#include <w32qt/queuepump.h>

#include <w32/winuser.h>

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_timer.h"
#include "viewer/lyr_base_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kPing = 800;

class Receiver : public LYR::Object
{
public:
    int m_pings = 0;
    bool* m_deleted = nullptr;
    ~Receiver() override
    {
        if (m_deleted)
            *m_deleted = true;
    }

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() == kPing) {
            ++m_pings;
            return true;
        }
        return LYR::Object::OnEvent(event);
    }
};

TEST(QtQueuePumpTest, QtLoopDeliversLyrixWorkAndEndsOnQuit)
{
    int argc = 1;
    char name[] = "w32qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    LYR::BaseApplication lyrix;
    w32::QtQueuePump pump;
    ASSERT_TRUE(pump.IsActive());

    Receiver receiver;
    bool deleted = false;
    auto* doomed = new Receiver;
    doomed->m_deleted = &deleted;
    doomed->DeferredDelete();
    std::thread poster([&] {
        LYR::BaseApplication::OnProcessPostEvent(
            &receiver, new LYR::ProcessEvent(static_cast<LYR::ProcessEvent::EventType>(kPing)));
    });
    poster.join();

    LYR::Timer timer;
    int timeouts = 0;
    LYR::Object context;
    LYR::Object::Connect(&timer, &LYR::Timer::timeout, &context, [&] {
        if (++timeouts == 10) {
            timer.stop();
            PostQuitMessage(42);
        }
    });
    timer.startTime(25);
    // A guard against a pump that never runs: the test fails instead of hanging.
    QTimer::singleShot(10000, &qt, [] { QCoreApplication::exit(-1); });

    EXPECT_EQ(QCoreApplication::exec(), 42);
    EXPECT_EQ(timeouts, 10);
    EXPECT_EQ(receiver.m_pings, 1);
    EXPECT_TRUE(deleted);
}

} // namespace
