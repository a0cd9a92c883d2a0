#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_tickclock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace LYR;

// The interval is divided in single precision and truncated.
TEST(TickClockTest, FrequencyGivesTheInterval)
{
    struct Row {
        float hertz;
        std::int64_t interval;
    };
    for (const Row row :
         {Row{60.0f, 16666667}, Row{30.0f, 33333334}, Row{75.0f, 13333333}, Row{1.0f, 1000000000}}) {
        TickClock clock;
        clock.SetFrequency(row.hertz);
        EXPECT_EQ(clock.GetInterval(), row.interval) << row.hertz << " Hz";
    }
    EXPECT_EQ(TickClockService().GetTickClock().GetInterval(), 16666667);
}

TEST(TickClockTest, FrequencyMustBePositive)
{
    for (float hertz : {0.0f, -60.0f}) {
        TickClock clock;
        try {
            clock.SetFrequency(hertz);
            ADD_FAILURE() << hertz;
        } catch (const AssertionViolationException& e) {
            EXPECT_NE(std::string(e.message().c_str()).find("frequency > 0.0f"), std::string::npos);
        }
    }
}

// An early call sleeps the rest of the interval; a late one returns at once and does not catch up.
TEST(TickClockTest, LateTickReturnsAtOnce)
{
    TickClock clock;
    clock.SetFrequency(20.0f); // 50 ms
    const std::int64_t start = clock.Start();
    const std::int64_t first = clock.WaitForNextTick();
    EXPECT_GE(first - start, 50000000);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const auto before = std::chrono::steady_clock::now();
    const std::int64_t late = clock.WaitForNextTick();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::milliseconds(25));
    EXPECT_GE(late - first, 120000000);

    // The next interval counts from the late tick, not from the missed ones.
    const std::int64_t next = clock.WaitForNextTick();
    EXPECT_GE(next - late, 50000000);
}
