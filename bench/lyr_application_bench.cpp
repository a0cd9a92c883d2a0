// The application object's posted events with the application thread in Qt's loop (the queue
// bridge pumps lyrix), beside Qt with the same shapes in the same run: 100,000 events posted from a
// worker until all are delivered (against QCoreApplication::postEvent); the same over four
// priorities; removing one receiver's events among 100,000 queued (against removePostedEvents);
// 10,000 deferred deletes (against deleteLater).
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0 for each.

#include "bench_support.h"

#include <w32qt/queuepump.h>

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object.h"
#include "viewer/lyr_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kEvents = 100000;
constexpr int kDeletes = 10000;
// The event and OnEvent must use the same value, because an event of a different type goes to the
// base class and is not counted.
const LYR::ProcessEvent::EventType kLyrPing = static_cast<LYR::ProcessEvent::EventType>(900);
// Types from QEvent::User upward are what QObject::event passes to customEvent, so this value is
// what brings the ping to QtCounter's handler.
const QEvent::Type kQtPing = static_cast<QEvent::Type>(QEvent::User + 1);

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

// ---- lyrix side ------------------------------------------------------------------------

class LyrCounter : public LYR::Object
{
public:
    int m_count = 0;
    int m_target = 0;
    QEventLoop* m_loop = nullptr;

protected:
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() != kLyrPing)
            return LYR::Object::OnEvent(event);
        // Equality after the increment asks the loop to exit once, on ping number m_target.
        // LyrRemoveOne leaves the target at 0 and the loop null, so no exit is requested there.
        if (++m_count == m_target && m_loop)
            m_loop->exit(0);
        return true;
    }
};

// Posts from a second thread while this one runs the loop that delivers. The priority is i %
// priorities: 1 gives 0 for every event, while 4 gives 0, 1, 2, 3, 0 and so on, 25,000 events at
// each level, interleaved.
double LyrFromWorker(int priorities)
{
    LyrCounter counter;
    QEventLoop loop;
    counter.m_target = kEvents;
    counter.m_loop = &loop;
    // Taken before the thread exists, so the figure includes thread start, event allocation,
    // posting and delivery.
    const auto start = zv::bench::Clock::now();
    std::thread worker([&counter, priorities] {
        for (int i = 0; i < kEvents; ++i)
            LYR::BaseApplication::OnProcessPostEvent(&counter, new LYR::ProcessEvent(kLyrPing), i % priorities);
    });
    loop.exec();
    // The last ping has already arrived, so this waits only for the thread to end. It must come
    // before counter leaves scope, since the worker holds a reference to it.
    worker.join();
    return MsSince(start);
}

double LyrRemoveOne()
{
    LyrCounter kept;
    LyrCounter removed;
    // Odd i goes to kept and even i to removed, so each has 50,000 events and the removal has to
    // pick its own from an interleaved queue.
    for (int i = 0; i < kEvents; ++i)
        LYR::BaseApplication::OnProcessPostEvent(i % 2 ? &kept : &removed, new LYR::ProcessEvent(kLyrPing));
    const auto start = zv::bench::Clock::now();
    LYR::BaseApplication::OnProcessRemovePostedEvents(&removed);
    const double ms = MsSince(start);
    // Untimed: empties the queue for the next round and before kept is destroyed.
    LYR::BaseApplication::OnProcessRemovePostedEvents(&kept);
    return ms;
}

int g_lyrDeleted = 0;
QEventLoop* g_lyrDeleteLoop = nullptr;

class LyrDoomed : public LYR::Object
{
public:
    ~LyrDoomed() override
    {
        // The destructor is the only signal that a delete happened, so the count and loop are
        // globals it can reach. Number 10,000 ends the loop.
        if (++g_lyrDeleted == kDeletes)
            g_lyrDeleteLoop->exit(0);
    }
};

double LyrDeferredDeletes()
{
    QEventLoop loop;
    // Both globals must be set again before the first delete is scheduled: the count carries over
    // from the last round, and the old pointer refers to a loop that is gone.
    g_lyrDeleted = 0;
    g_lyrDeleteLoop = &loop;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kDeletes; ++i)
        (new LyrDoomed)->DeferredDelete();
    loop.exec();
    return MsSince(start);
}

// ---- Qt side ---------------------------------------------------------------------------

class QtCounter : public QObject
{
public:
    int m_count = 0;
    int m_target = 0;
    QEventLoop* m_loop = nullptr;

protected:
    void customEvent(QEvent* event) override
    {
        // The type test comes first so that a custom event of another type leaves the count alone.
        if (event->type() == kQtPing && ++m_count == m_target && m_loop)
            m_loop->exit(0);
    }
};

double QtFromWorker(int priorities)
{
    QtCounter counter;
    QEventLoop loop;
    counter.m_target = kEvents;
    counter.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    std::thread worker([&counter, priorities] {
        // postEvent may be called from any thread and takes ownership of the event, which is why
        // each one is allocated with new.
        for (int i = 0; i < kEvents; ++i)
            QCoreApplication::postEvent(&counter, new QEvent(kQtPing), i % priorities);
    });
    loop.exec();
    worker.join();
    return MsSince(start);
}

double QtRemoveOne()
{
    QtCounter kept;
    QtCounter removed;
    for (int i = 0; i < kEvents; ++i)
        QCoreApplication::postEvent(i % 2 ? &kept : &removed, new QEvent(kQtPing));
    const auto start = zv::bench::Clock::now();
    // With no type given, this removes the receiver's events of every type.
    QCoreApplication::removePostedEvents(&removed);
    const double ms = MsSince(start);
    QCoreApplication::removePostedEvents(&kept);
    return ms;
}

int g_qtDeleted = 0;
QEventLoop* g_qtDeleteLoop = nullptr;

class QtDoomed : public QObject
{
public:
    ~QtDoomed() override
    {
        if (++g_qtDeleted == kDeletes)
            g_qtDeleteLoop->exit(0);
    }
};

double QtDeferredDeletes()
{
    QEventLoop loop;
    g_qtDeleted = 0;
    g_qtDeleteLoop = &loop;
    const auto start = zv::bench::Clock::now();
    // Allocation and scheduling are timed along with the deletion, as in LyrDeferredDeletes.
    for (int i = 0; i < kDeletes; ++i)
        (new QtDoomed)->deleteLater();
    loop.exec();
    return MsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    // No argument gives 9 rounds. The floor is 3, so "1" or text that atoi reads as 0 also runs 3,
    // while "20" runs 20.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    QCoreApplication qt(argc, argv);
    LYR::Application lyrix;
    w32::QtQueuePump pump;

    const std::vector<zv::bench::Pair> shapes = {
        {"post_100k_from_worker", [] { return LyrFromWorker(1); }, [] { return QtFromWorker(1); }},
        {"post_100k_four_priorities", [] { return LyrFromWorker(4); }, [] { return QtFromWorker(4); }},
        {"remove_one_receiver_of_100k", LyrRemoveOne, QtRemoveOne},
        {"deferred_delete_10k", LyrDeferredDeletes, QtDeferredDeletes},
    };
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "application_", 2});
    return 0;
}
