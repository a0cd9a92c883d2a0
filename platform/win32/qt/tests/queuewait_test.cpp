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

// A message-only window of the calling thread, for its timers.
HWND messageWindow()
{
    static const char16_t kClass[] = u"queue_wait_timer_window";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = reinterpret_cast<LPCWSTR>(kClass);
    RegisterClassW(&wc); // again in the same process: already there
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kClass), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, nullptr);
}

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

TEST(QtQueueWaitTest, QueueTimerEndsTheWait)
{
    QtApp qt;
    ASSERT_TRUE(w32::InstallQtQueueWait());
    int qtTicks = 0;
    QTimer qtTimer;
    QObject::connect(&qtTimer, &QTimer::timeout, [&] { ++qtTicks; });
    qtTimer.start(5);
    HWND window = messageWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SetTimer(window, 3, 60, nullptr), 0u);
    MSG msg{};
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_GT(qtTicks, 2); // Qt's timer ran while the queue's timer was pending
    KillTimer(window, 3);
    DestroyWindow(window);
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
