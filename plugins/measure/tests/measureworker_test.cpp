// The measuring worker: only the latest request answers, a cancel or a newer request stops the
// running one at once, the owner's event loop keeps running meanwhile, and a summary computed
// on the worker equals the one computed in place.
#include "measure_fixtures.h"
#include "measuremodel.h"
#include "measurereport.h"
#include "measureworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Measure;

namespace {

class CoreApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            new QCoreApplication(s_argc, s_argv); // lives until the process ends
    }

private:
    static inline int s_argc = 1;
    static inline char s_name[16] = "measure_worker";
    static inline char* s_argv[2] = {s_name, nullptr};
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

// Runs until stopped, then answers nothing useful.
MeasureResultList spin(const std::atomic<bool>& stop)
{
    while (!stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {MeasureResult(Distance, Main, -1)};
}

MeasureWorker::Job answer(double value)
{
    return [value](const std::atomic<bool>&) { return MeasureResultList{MeasureResult(Distance, Main, value)}; };
}

TEST(MeasureWorker, OnlyTheLatestRequestAnswers)
{
    MeasureWorker worker;
    QSignalSpy finished(&worker, &MeasureWorker::finished);
    QSignalSpy busy(&worker, &MeasureWorker::busyChanged);
    worker.submit(spin);
    worker.submit(answer(1));
    const quint64 last = worker.submit(answer(2));
    EXPECT_TRUE(worker.isBusy());
    ASSERT_TRUE(finished.wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<quint64>(), last);
    const auto results = finished[0][1].value<MeasureResultList>();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].value(Main).toDouble(), 2.0);
    EXPECT_FALSE(worker.isBusy());
    EXPECT_EQ(busy.size(), 2);
}

TEST(MeasureWorker, CancelStopsTheRunningRequestAndDropsItsResult)
{
    MeasureWorker worker;
    QSignalSpy finished(&worker, &MeasureWorker::finished);
    std::atomic<bool> started{false};
    worker.submit([&started](const std::atomic<bool>& stop) {
        started = true;
        return spin(stop);
    });
    QElapsedTimer wait;
    wait.start();
    while (!started && wait.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.cancel();
    EXPECT_FALSE(worker.isBusy());
    EXPECT_FALSE(finished.wait(200));
    // A result the request made before it saw the cancel is dropped as well.
    worker.submit([](const std::atomic<bool>&) { return MeasureResultList{MeasureResult(Angle, Main, 1)}; });
    worker.cancel();
    EXPECT_FALSE(finished.wait(200));
}

TEST(MeasureWorker, FailingJobEndsBusyWithNoRows)
{
    MeasureWorker worker;
    QSignalSpy finished(&worker, &MeasureWorker::finished);
    worker.submit([](const std::atomic<bool>&) -> MeasureResultList { throw std::runtime_error("broken solid"); });
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished[0][1].value<MeasureResultList>().isEmpty());
    EXPECT_FALSE(worker.isBusy());
}

TEST(MeasureWorker, DestroyedWhileRunningStopsTheJob)
{
    std::atomic<bool> stopped{false};
    {
        MeasureWorker worker;
        worker.submit([&stopped](const std::atomic<bool>& stop) {
            auto r = spin(stop);
            stopped = true;
            return r;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(stopped);
}

TEST(MeasureWorker, SummaryOfManySolidsKeepsTheLoopRunningAndMatchesInPlace)
{
    // 1,000 solids: the owner's timer keeps firing while the worker sums them.
    std::vector<SPtr<MbSolid>> solids;
    MeasureObjectList objects;
    const SPtr<MbSolid> box = mtest::Solid(zyn::testkit::MakeBox(), 2.0);
    for (int i = 0; i < 1000; ++i) {
        const MbMatrix3D move = mtest::Placement(MbVector3D(0, 0, 1), 0.0, MbVector3D(i * 40.0, 0, 0));
        objects.append(createItemMeasures(box.get(), move, QStringLiteral("Box %1").arg(i)));
    }
    const double accuracy = mtest::kAcc;
    MeasureWorker worker;
    QSignalSpy finished(&worker, &MeasureWorker::finished);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    worker.submit([objects, accuracy](const std::atomic<bool>& stop) {
        return computeResults(objects, Summary, &accuracy, &stop);
    });
    ASSERT_TRUE(finished.wait(120000));
    timer.stop();
    const auto onWorker = finished[0][1].value<MeasureResultList>();
    const MeasureResultList inPlace = computeResults(objects, Summary, &accuracy);
    ASSERT_EQ(onWorker.size(), inPlace.size());
    const MeasureReport report(5, 0, 0);
    std::unique_ptr<MeasureModel> a(report.buildModel(onWorker)), b(report.buildModel(inPlace));
    EXPECT_EQ(MeasureReport::clipboardText(a.get()), MeasureReport::clipboardText(b.get()));
    EXPECT_GT(ticks, 0);

    // A newer request ends the long one at once.
    worker.submit([objects, accuracy](const std::atomic<bool>& stop) {
        return computeResults(objects, Summary, &accuracy, &stop);
    });
    worker.submit(answer(3));
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(finished.last()[1].value<MeasureResultList>().value(0).value(Main).toDouble(), 3.0);
}

} // namespace

// Debian's Qt 5 is not built with ThreadSanitizer: the reference counts of a queued call live in
// QtCore, so whichever thread drops the last one seems to race the other. Races between threads
// of our own are still reported.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so.5\n";
}
