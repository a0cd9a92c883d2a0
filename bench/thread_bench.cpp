// Threads, posted events, timers and semaphores of lyrix beside Qt 5 with the same shapes in the
// same run: 100,000 events posted from a worker to an object of a thread running its loop until
// all are delivered (against QCoreApplication::postEvent to an object of a running QThread); the
// same on one thread; 10,000 timers started and killed; a semaphore ping-pong between two
// threads.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0 for each.

#include "bench_support.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"
#include "viewer/lyr_base_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEvents = 100000;
constexpr int kTimers = 10000;
constexpr int kPingPongs = 20000;
const LYR::ProcessEvent::EventType kLyrPing = static_cast<LYR::ProcessEvent::EventType>(900);
const QEvent::Type kQtPing = static_cast<QEvent::Type>(QEvent::User + 1);

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

// ---- lyrix side ------------------------------------------------------------------------

class LyrCounter : public LYR::Object
{
public:
    std::atomic<int> m_count{0};
    int m_target = 0;
    LYR::EventLoop* m_loop = nullptr; // exited when the target is reached

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() != kLyrPing)
            return LYR::Object::OnEvent(event);
        if (m_count.fetch_add(1, std::memory_order_relaxed) + 1 == m_target && m_loop)
            m_loop->Exit(0);
        return true;
    }
};

// A thread that runs its loop with a counter of its own until quit.
class LyrLoopThread : public LYR::Thread
{
public:
    std::atomic<LyrCounter*> m_counter{nullptr};

protected:
    void run() override
    {
        LyrCounter counter;
        LYR::EventLoop loop;
        counter.m_loop = &loop;
        m_counter = &counter;
        loop.exec();
        m_counter = nullptr;
    }
};

double LyrCrossThread()
{
    LyrLoopThread thread;
    thread.start();
    while (!thread.m_counter)
        std::this_thread::yield();
    LyrCounter* counter = thread.m_counter;
    counter->m_target = kEvents;
    const auto start = zv::bench::Clock::now();
    std::thread worker([counter] {
        for (int i = 0; i < kEvents; ++i)
            LYR::BaseApplication::OnProcessPostEvent(counter, new LYR::ProcessEvent(kLyrPing));
    });
    worker.join();
    thread.wait(); // the loop exits at the last delivery
    return MsSince(start);
}

double LyrOneThread()
{
    LyrCounter counter;
    LYR::EventLoop loop;
    counter.m_target = kEvents;
    counter.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kEvents; ++i)
        LYR::BaseApplication::OnProcessPostEvent(&counter, new LYR::ProcessEvent(kLyrPing));
    loop.exec();
    return MsSince(start);
}

double LyrTimers()
{
    LYR::Object owner;
    std::vector<int> ids(kTimers);
    const auto start = zv::bench::Clock::now();
    for (int& id : ids)
        id = owner.StartTimer(60000);
    for (int id : ids)
        owner.KillTimer(id);
    return MsSince(start);
}

double LyrPingPong()
{
    LYR::Semaphore ping;
    LYR::Semaphore pong;
    const auto start = zv::bench::Clock::now();
    std::thread other([&] {
        for (int i = 0; i < kPingPongs; ++i) {
            ping.acquire();
            pong.release();
        }
    });
    for (int i = 0; i < kPingPongs; ++i) {
        ping.release();
        pong.acquire();
    }
    other.join();
    return MsSince(start);
}

// ---- Qt side ---------------------------------------------------------------------------

class QtCounter : public QObject
{
public:
    std::atomic<int> m_count{0};
    int m_target = 0;
    QEventLoop* m_loop = nullptr;
    QThread* m_thread = nullptr;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != kQtPing)
            return;
        if (m_count.fetch_add(1, std::memory_order_relaxed) + 1 == m_target) {
            if (m_loop)
                m_loop->exit(0);
            if (m_thread)
                m_thread->exit(0);
        }
    }
};

double QtCrossThread()
{
    QThread thread;
    QtCounter counter;
    counter.m_target = kEvents;
    counter.m_thread = &thread;
    counter.moveToThread(&thread);
    thread.start();
    const auto start = zv::bench::Clock::now();
    std::thread worker([&counter] {
        for (int i = 0; i < kEvents; ++i)
            QCoreApplication::postEvent(&counter, new QEvent(kQtPing));
    });
    worker.join();
    thread.wait();
    return MsSince(start);
}

double QtOneThread()
{
    QtCounter counter;
    QEventLoop loop;
    counter.m_target = kEvents;
    counter.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kEvents; ++i)
        QCoreApplication::postEvent(&counter, new QEvent(kQtPing));
    loop.exec();
    return MsSince(start);
}

double QtTimers()
{
    QObject owner;
    std::vector<int> ids(kTimers);
    const auto start = zv::bench::Clock::now();
    for (int& id : ids)
        id = owner.startTimer(60000);
    for (int id : ids)
        owner.killTimer(id);
    return MsSince(start);
}

double QtPingPong()
{
    QSemaphore ping;
    QSemaphore pong;
    const auto start = zv::bench::Clock::now();
    std::thread other([&] {
        for (int i = 0; i < kPingPongs; ++i) {
            ping.acquire();
            pong.release();
        }
    });
    for (int i = 0; i < kPingPongs; ++i) {
        ping.release();
        pong.acquire();
    }
    other.join();
    return MsSince(start);
}

using Shape = zv::bench::Pair;

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    QCoreApplication qt(argc, argv);
    LYR::BaseApplication lyrix;

    const std::vector<Shape> shapes = {
        {"post_100k_to_running_thread", LyrCrossThread, QtCrossThread},
        {"post_100k_same_thread", LyrOneThread, QtOneThread},
        {"start_kill_10k_timers", LyrTimers, QtTimers},
        {"semaphore_ping_pong_20k", LyrPingPong, QtPingPong},
    };
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "thread_", 2});
    return 0;
}
