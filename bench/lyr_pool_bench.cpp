// The thread pool and the blocking map of lyrix beside Qt 5 in the same run and with the same
// thread count: 200,000 empty tasks through ThreadPool::Start until done (against QThreadPool);
// a blocking map over 10,000,000 floats (square root) and over 10,000 elements of about 50 µs
// each (against QtConcurrent::blockingMap).
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0 for each.
//
//   lyr_pool_bench [rounds [part of a figure's name]]

#include "bench_support.h"

#include "corelib/concurrent/lyr_mapkernel.h"
#include "corelib/thread/lyr_threadpool.h"
#include "viewer/lyr_base_application.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTasks = 200000;
constexpr std::size_t kFloats = 10000000;
constexpr std::size_t kSlowElements = 10000;
constexpr auto kSlowElementTime = std::chrono::microseconds(50);

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

class LyrEmptyTask : public LYR::BasicTask
{
public:
    void Run() override {}
};

class QtEmptyTask : public QRunnable
{
public:
    void run() override {}
};

// About 50 µs of work that the compiler cannot drop.
void SlowElement(int& value)
{
    const auto end = std::chrono::steady_clock::now() + kSlowElementTime;
    int x = value;
    while (std::chrono::steady_clock::now() < end)
        x = x * 1103515245 + 12345;
    value = x;
}

std::vector<float> g_floats(kFloats);
std::vector<int> g_slow(kSlowElements);

void FillFloats()
{
    for (std::size_t i = 0; i < g_floats.size(); ++i)
        g_floats[i] = static_cast<float>(i);
}

double LyrTasks()
{
    LYR::ThreadPool* pool = LYR::ThreadPool::GlobalInstance();
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kTasks; ++i)
        pool->Start(new LyrEmptyTask);
    pool->WaitForDone();
    return MsSince(start);
}

double QtTasks()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kTasks; ++i)
        pool->start(new QtEmptyTask);
    pool->waitForDone();
    return MsSince(start);
}

double LyrFloats()
{
    FillFloats();
    const auto start = zv::bench::Clock::now();
    LYR::Parallel::BlockingMap(g_floats, [](float& x) { x = std::sqrt(x); });
    return MsSince(start);
}

double QtFloats()
{
    FillFloats();
    const auto start = zv::bench::Clock::now();
    QtConcurrent::blockingMap(g_floats, [](float& x) { x = std::sqrt(x); });
    return MsSince(start);
}

double LyrSlow()
{
    const auto start = zv::bench::Clock::now();
    LYR::Parallel::BlockingMap(g_slow, &SlowElement);
    return MsSince(start);
}

double QtSlow()
{
    const auto start = zv::bench::Clock::now();
    QtConcurrent::blockingMap(g_slow, &SlowElement);
    return MsSince(start);
}

using Shape = zv::bench::Pair;

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    QCoreApplication qt(argc, argv);
    LYR::BaseApplication lyrix;
    const int threads = QThread::idealThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    LYR::ThreadPool::GlobalInstance()->SetMaxThreadCount(threads);
    std::printf("threads: %d\n", threads);

    std::vector<Shape> shapes = {
        {"start_200k_empty_tasks", LyrTasks, QtTasks},
        {"blocking_map_10M_floats_sqrt", LyrFloats, QtFloats},
        {"blocking_map_10k_50us_elements", LyrSlow, QtSlow},
    };
    // An optional second argument keeps only the figures whose name contains it (for profiling).
    if (argc > 2) {
        const std::string only = argv[2];
        shapes.erase(
            std::remove_if(shapes.begin(), shapes.end(),
                           [&only](const Shape& shape) { return shape.name.find(only) == std::string::npos; }),
            shapes.end());
    }
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "pool_", 2});
    return 0;
}
