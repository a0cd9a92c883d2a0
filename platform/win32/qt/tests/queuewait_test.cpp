// A host that waits in GetMessageW on Qt's thread: Qt's timers, queued calls and deferred deletes
// run while it waits, and the wait ends with the message that Qt's work posts.

#include <w32qt/queuewait.h>

#include <w32/winuser.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr UINT kDone = WM_USER + 7;

struct QtApp {
    int argc = 1;
    char name[16] = "w32qt_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

TEST(QtQueueWaitTest, GetMessageRunsQtWorkUntilAMessageWaits)
{
    QtApp qt;
    ASSERT_TRUE(w32::InstallQtQueueWait());
    EXPECT_TRUE(w32::InstallQtQueueWait()); // again: nothing more

    bool queuedRan = false;
    QMetaObject::invokeMethod(
        &qt.app, [&] { queuedRan = true; }, Qt::QueuedConnection);
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    bool doomedGoneAtTimer = false;
    QTimer::singleShot(20, &qt.app, [&] {
        doomedGoneAtTimer = doomed.isNull();
        PostMessageW(nullptr, kDone, 42, 0);
    });

    MSG msg{};
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, kDone);
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(doomedGoneAtTimer);
    w32::RemoveQtQueueWait();
}

TEST(QtQueueWaitTest, RepeatingTimerRunsThroughOneWaitUntilQuit)
{
    QtApp qt;
    ASSERT_TRUE(w32::InstallQtQueueWait());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            PostQuitMessage(5);
    });
    timer.start(5);
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(ticks, 3);
    w32::RemoveQtQueueWait();
}

TEST(QtQueueWaitTest, RefusedWithoutQtOnThisThread)
{
    EXPECT_FALSE(w32::InstallQtQueueWait()); // no application
    QtApp qt;
    bool onOther = true;
    std::thread([&] { onOther = w32::InstallQtQueueWait(); }).join();
    EXPECT_FALSE(onOther);
}

} // namespace
