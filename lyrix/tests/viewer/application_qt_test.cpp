// The application thread pumped by Qt's loop through the queue bridge, as in the viewer: events
// from other threads in priority order, a library timer, a deferred delete, and a throwing handler
// reported while the next events still arrive. No display is needed.

#include <w32qt/queuepump.h>

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_timer.h"
#include "viewer/lyr_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNumbered = 900; // kNumbered + n carries n
constexpr int kThrow = 950;

class Receiver : public LYR::Object
{
public:
    std::vector<int> m_seen;

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        const int type = event->GetType();
        if (type == kThrow)
            throw std::runtime_error("handler failed");
        if (type >= kNumbered && type < kThrow) {
            m_seen.push_back(type - kNumbered);
            return true;
        }
        return LYR::Object::OnEvent(event);
    }
};

class Doomed : public LYR::Object
{
public:
    explicit Doomed(bool* deleted) : m_deleted(deleted) {}
    ~Doomed() override { *m_deleted = true; }
    bool* m_deleted;
};

std::mutex g_messagesMutex;
std::vector<std::string> g_messages;

void lyr_CaptureQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages.push_back(text.toStdString());
}

void Post(LYR::Object* receiver, int type, int priority)
{
    LYR::BaseApplication::OnProcessPostEvent(
        receiver, new LYR::ProcessEvent(static_cast<LYR::ProcessEvent::EventType>(type)), priority);
}

TEST(ApplicationQtTest, QtLoopRunsTheApplicationThreadsWork)
{
    unsetenv("DISPLAY");
    int argc = 1;
    char name[] = "lyrix_viewer_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    LYR::Application lyrix;
    w32::QtQueuePump pump;
    ASSERT_TRUE(pump.IsActive());
    const QtMessageHandler previous = qInstallMessageHandler(&lyr_CaptureQtMessage);

    Receiver receiver;
    Post(&receiver, kThrow, 9); // first in line: it cuts the first pass short
    std::thread first([&] {
        Post(&receiver, kNumbered + 0, 0);
        Post(&receiver, kNumbered + 2, 2);
    });
    std::thread second([&] {
        Post(&receiver, kNumbered + 1, 1);
        Post(&receiver, kNumbered + 3, 3);
    });
    first.join();
    second.join();

    bool deleted = false;
    (new Doomed(&deleted))->DeferredDelete();

    LYR::Timer timer;
    int timeouts = 0;
    LYR::Object context;
    LYR::Object::Connect(&timer, &LYR::Timer::timeout, &context, [&] {
        if (++timeouts == 10) {
            timer.stop();
            QCoreApplication::exit(7);
        }
    });
    timer.startTime(20);
    QTimer::singleShot(10000, &qt, [] { QCoreApplication::exit(-1); }); // a pump that never runs fails

    EXPECT_EQ(QCoreApplication::exec(), 7);
    qInstallMessageHandler(previous);
    EXPECT_EQ(timeouts, 10);
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(deleted);
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("handler failed"), std::string::npos);
}

} // namespace
