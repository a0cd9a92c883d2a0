// The clock: tick conversions at any counter frequency, the 32-bit tick wrap, and the
// stopwatch's validity.

#include "corelib/tools/lyr_elapsedtimer.h"
#include "corelib/tools/lyr_elapsedtimer_p.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Feeds fixed tick values to the conversion and to the wrap extender, so those results do not
// depend on the machine, then runs a real timer, where only validity and bounds can be checked.
TEST(ClockTest, TicksConvertToNanoseconds)
{
    struct Case {
        const char* name;
        std::int64_t ticks;
        std::uint64_t frequency;
        // In nanoseconds: 15000000 ticks at 10000000 per second are 1.5 s, so 1500000000. With
        // frequency 0 a tick is one millisecond, so 1500 ticks give the same.
        std::int64_t expected;
    };
    const Case cases[] = {
        {"10 MHz", 15000000, 10000000, 1500000000},
        {"tick counts (frequency 0)", 1500, 0, 1500000000},
        {"nanosecond counter", 123456789, 1000000000, 123456789},
        // A year of uptime at 10 MHz: ticks x 1e9 alone would overflow 64 bits.
        {"long uptime at 10 MHz", 315360000000000LL, 10000000, 31536000000000000LL},
        {"negative span", -15000000, 10000000, -1500000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LYR::detail::lyr_TicksToNsecs(c.ticks, c.frequency), c.expected) << c.name;
}

TEST(ClockTest, ThirtyTwoBitTicksKeepRisingAcrossTheWrap)
{
    LYR::detail::TickExtender extender;
    EXPECT_EQ(extender.Extend(0xFFFFFF00u), 0xFFFFFF00u);
    EXPECT_EQ(extender.Extend(0xFFFFFFFFu), 0xFFFFFFFFu);
    // 5 is below the previous 0xFFFFFFFF, which counts as a wrap and adds 2^32. 10 is higher and
    // stays in that round; 3 wraps again.
    EXPECT_EQ(extender.Extend(5u), 0x100000005u);
    EXPECT_EQ(extender.Extend(10u), 0x10000000Au);
    EXPECT_EQ(extender.Extend(3u), 0x200000003u);
}

TEST(ElapsedTimerTest, InvalidUntilStartedAndMinusOneMeanwhile)
{
    LYR::ElapsedTimer timer;
    EXPECT_FALSE(timer.IsValid());
    EXPECT_EQ(timer.Elapsed(), -1);
    EXPECT_EQ(timer.NsecsElapsed(), -1);
    timer.Start();
    EXPECT_TRUE(timer.IsValid());
    // Zero is allowed: start and reading may share a tick.
    EXPECT_GE(timer.Elapsed(), 0);
    EXPECT_GE(timer.NsecsElapsed(), 0);
    const std::int64_t now = LYR::ElapsedTimer::CurrentMsecs();
    EXPECT_GE(LYR::ElapsedTimer::CurrentMsecs(), now);
    timer.Invalidate();
    EXPECT_FALSE(timer.IsValid());
    EXPECT_EQ(timer.Elapsed(), -1);
}

} // namespace
