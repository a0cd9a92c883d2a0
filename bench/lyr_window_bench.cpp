// Window-system input with the application thread in Qt's loop (the queue bridge pumps lyrix),
// beside Qt with the same shape in the same run: 100,000 mouse records queued from a worker until
// a library window's handler has had them all, against QMouseEvents posted from a worker to a
// QWindow.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0.

#include "bench_support.h"

#include <w32qt/queuepump.h>

#include "corelib/kernel/lyr_event.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kRecords = 100000;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

class LyrMouseWindow : public LYR::Window
{
public:
    int m_moves = 0;
    QEventLoop* m_loop = nullptr;

    void OnMouseMoveEvent(LYR::MouseEvent* event) override
    {
        event->SetApply();
        if (++m_moves == kRecords && m_loop)
            m_loop->exit(0);
    }
};

double LyrMouseFromWorker()
{
    LyrMouseWindow window;
    QEventLoop loop;
    window.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    std::thread worker([&window] {
        // Each record at a new position: every one is a move.
        for (int i = 0; i < kRecords; ++i)
            LYR::WindowSystemInterface::HandleMouseEvent(&window, LYR::IntPoint(i % 640, i / 640),
                                                         LYR::IntPoint(i % 640, i / 640), 0, 0, 0);
    });
    loop.exec();
    worker.join();
    return MsSince(start);
}

class QtMouseWindow : public QWindow
{
public:
    int m_moves = 0;
    QEventLoop* m_loop = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        if (++m_moves == kRecords && m_loop)
            m_loop->exit(0);
    }
};

double QtMouseFromWorker()
{
    QtMouseWindow window;
    QEventLoop loop;
    window.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    std::thread worker([&window] {
        for (int i = 0; i < kRecords; ++i) {
            const QPointF at(i % 640, i / 640);
            QCoreApplication::postEvent(&window, new QMouseEvent(QEvent::MouseMove, at, at, at, Qt::NoButton,
                                                                 Qt::NoButton, Qt::NoModifier));
        }
    });
    loop.exec();
    worker.join();
    return MsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown on either side
    QGuiApplication qt(argc, argv);
    LYR::Application lyrix;
    w32::QtQueuePump pump;

    const std::vector<zv::bench::Pair> shapes = {
        {"mouse_100k_from_worker", LyrMouseFromWorker, QtMouseFromWorker},
    };
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "window_", 2});
    return 0;
}
