/*
 * Checks how a MathProgressIndicator turns Initialize and Progress calls into range and position
 * signals, and how its stop flag behaves. In plain mode a stage shows its own range and the
 * running sum of its advances. With stage counting on, the scale is fixed at 0 to 5 and moves by
 * stages, whatever their sizes. Signal spies record the emissions, and finishStages closes the
 * run.
 */
#include "viewdocument/gr_mathprogressindicator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> positions(const QSignalSpy& spy)
{
    std::vector<int> out;
    for (const QList<QVariant>& args : spy)
        out.push_back(args.at(0).toInt());
    return out;
}

// A pair is the lower and upper bound carried by one countObjects signal.
std::vector<std::pair<int, int>> ranges(const QSignalSpy& spy)
{
    std::vector<std::pair<int, int>> out;
    for (const QList<QVariant>& args : spy)
        out.emplace_back(args.at(0).toInt(), args.at(1).toInt());
    return out;
}

TEST(MathProgressIndicatorTest, PlainModeReportsEachStagesOwnRange)
{
    MathProgressIndicator indicator;
    QSignalSpy range(&indicator, &MathProgressIndicator::countObjects);
    QSignalSpy position(&indicator, &MathProgressIndicator::currentIndexObject);

    EXPECT_TRUE(indicator.Initialize(200, 1, EmptyProgressMsg()));
    // Progress takes an advance, not a position: four times 50 is reported as 50, 100, 150, 200.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(indicator.Progress(50));
    // A new stage starts the sum again, so the advance of 10 shows as 10 and not 210.
    EXPECT_TRUE(indicator.Initialize(80, 1, StageMsg<MbeProgBarId_Converters>(pbarId_BuildItems)));
    EXPECT_TRUE(indicator.Progress(10));
    indicator.Success();
    indicator.finishStages();

    // Success and finishStages add no signal in plain mode: the last position stays 10 although
    // the range ends at 80.
    EXPECT_EQ(ranges(range), (std::vector<std::pair<int, int>>{{0, 200}, {0, 80}}));
    EXPECT_EQ(positions(position), (std::vector<int>{50, 100, 150, 200, 10})) << "no position 0 at a new stage";
}

TEST(MathProgressIndicatorTest, StageCountingCountsDistinctStagesOnAScaleOfFive)
{
    MathProgressIndicator indicator;
    indicator.setStageCounting(true);
    QSignalSpy range(&indicator, &MathProgressIndicator::countObjects);
    QSignalSpy position(&indicator, &MathProgressIndicator::currentIndexObject);

    // Stage 3 brings the range and no position; its repeat and pbarId_None change nothing; 7 then
    // gives 1 and 8 gives 2.
    for (MbeProgBarId_Converters stage : {MbeProgBarId_Converters(3), MbeProgBarId_Converters(3),
                                          MbeProgBarId_Converters(7), pbarId_None, MbeProgBarId_Converters(8)}) {
        EXPECT_TRUE(indicator.Initialize(1000, 1, StageMsg<MbeProgBarId_Converters>(stage)));
        EXPECT_TRUE(indicator.Progress(500)) << "advances are not shown";
    }
    EXPECT_EQ(ranges(range), (std::vector<std::pair<int, int>>{{0, 5}}));
    EXPECT_EQ(positions(position), (std::vector<int>{1, 2}));

    // Only position 2 of 5 was reached, yet finishing moves the bar to its end.
    indicator.finishStages();
    EXPECT_EQ(positions(position).back(), 5);
}

TEST(MathProgressIndicatorTest, StagelessMessagesNeitherCountNorMove)
{
    MathProgressIndicator indicator;
    indicator.setStageCounting(true);
    QSignalSpy range(&indicator, &MathProgressIndicator::countObjects);
    QSignalSpy position(&indicator, &MathProgressIndicator::currentIndexObject);
    // An empty message and pbarId_None are two forms of having no stage, and both must be treated
    // alike.
    indicator.Initialize(10, 1, EmptyProgressMsg());
    indicator.Initialize(10, 1, StageMsg<MbeProgBarId_Converters>(pbarId_None));
    EXPECT_EQ(range.count(), 2) << "the range is announced until a stage is seen";
    EXPECT_EQ(position.count(), 0);
    // Even a run that never named a stage ends at 5.
    indicator.finishStages();
    EXPECT_EQ(positions(position), (std::vector<int>{5}));
}

TEST(MathProgressIndicatorTest, StopFlag)
{
    MathProgressIndicator indicator;
    EXPECT_FALSE(indicator.IsCancel());
    EXPECT_FALSE(indicator.Query(0));
    // The flag can be raised and lowered through SetCancel; Stop raises it as well.
    indicator.SetCancel(true);
    EXPECT_TRUE(indicator.IsCancel());
    indicator.SetCancel(false);
    EXPECT_FALSE(indicator.IsCancel());
    indicator.Stop();
    EXPECT_TRUE(indicator.IsCancel());
}

TEST(MathProgressIndicatorTest, StopSetOnAnotherThreadReachesThePollingThread)
{
    MathProgressIndicator indicator;
    // Polling goes through the base interface, as code that knows only IProgressIndicator would do
    // it.
    IProgressIndicator& kernelSide = indicator;
    std::thread canceller([&] { indicator.Stop(); });
    int polls = 0;
    // The loop ends only once the other thread's Stop is seen; a flag that never became visible
    // here would hang the test.
    while (!kernelSide.IsCancel())
        ++polls;
    // The thread refers to the local indicator, so it must be joined before that goes out of
    // scope.
    canceller.join();
    // Reading the flag does not clear it.
    EXPECT_TRUE(kernelSide.IsCancel());
    EXPECT_GE(polls, 0);
}

} // namespace
