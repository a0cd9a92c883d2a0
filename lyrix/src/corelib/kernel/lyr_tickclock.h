#pragma once

// The engine's default pacing: a clock that ticks at a fixed frequency.

#include "corelib/lyr_export.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/tools/lyr_elapsedtimer.h"

#include <cstdint>

namespace LYR {

class LYR_API TickClock
{
public:
    // `frequency` in hertz, above 0 (asserts otherwise).
    void SetFrequency(float frequency);
    [[nodiscard]] std::int64_t GetInterval() const { return m_tickInterval; }
    // Restarts the clock; the start time in nanoseconds.
    std::int64_t Start();
    // Sleeps until one interval after the last tick; a late tick returns at once and the
    // ones missed are not made up. The tick time in nanoseconds.
    std::int64_t WaitForNextTick();

private:
    ElapsedTimer m_timer;
    std::int64_t m_tickInterval = 16666666;
    std::int64_t m_lastTickTime = 0;
};

class LYR_API TickClockService : public AbstractFrameAdvanceService
{
public:
    // 60 ticks a second, started.
    TickClockService();

    std::int64_t WaitForNextFrame() override;
    void Start() override;
    void ProceedToNextFrame() override;

    [[nodiscard]] TickClock& GetTickClock() { return m_clock; }

private:
    TickClock m_clock;
};

} // namespace LYR
