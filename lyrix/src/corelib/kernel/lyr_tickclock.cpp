/*
 * Paces a frame loop by sleeping out what is left of a fixed interval since the last tick; the
 * service wraps one clock set to 60 Hz. SetFrequency and Start come before the first wait.
 */
#include "corelib/kernel/lyr_tickclock.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread.h"

namespace LYR {

void TickClock::SetFrequency(float frequency)
{
    if (!(frequency > 0.0f))
        lyr_Assert("frequency > 0.0f", __FILE__, __LINE__);
    // Single precision on purpose: 60 Hz gives 16666667 ns, not 16666666.
    const float interval = 1000000000.0f / frequency;
    m_tickInterval = static_cast<std::int64_t>(interval);
}

std::int64_t TickClock::Start()
{
    m_timer.Start();
    m_lastTickTime = m_timer.NsecsElapsed();
    return m_lastTickTime;
}

std::int64_t TickClock::WaitForNextTick()
{
    std::int64_t now = m_timer.NsecsElapsed();
    const std::int64_t remaining = m_tickInterval - (now - m_lastTickTime);
    if (remaining >= 0) {
        // Whole microseconds only: 16666667 ns left asks for 16666 us, so the request can be up to
        // 999 ns short. The clock is read again because the sleep can also overrun.
        Thread::usleep(static_cast<unsigned long>(remaining / 1000));
        now = m_timer.NsecsElapsed();
    }
    m_lastTickTime = now;
    return now;
}

TickClockService::TickClockService()
    : AbstractFrameAdvanceService(3, String("Default Frame Advance Service implementation"))
{
    m_clock.SetFrequency(60.0f);
    m_clock.Start();
}

std::int64_t TickClockService::WaitForNextFrame()
{
    return m_clock.WaitForNextTick();
}

void TickClockService::Start()
{
    m_clock.Start();
}

void TickClockService::ProceedToNextFrame() {}

} // namespace LYR
