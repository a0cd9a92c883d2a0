/*
 * Turns the thread's timer events into the timeout signal; m_timerId ties the two together, with
 * -1 meaning that no timer is held.
 */
#include "corelib/kernel/lyr_timer.h"

#include "corelib/kernel/lyr_event.h"

namespace LYR {

Timer::Timer() : Object(nullptr) {}

Timer::~Timer()
{
    try {
        stop();
    } catch (...) {
    }
}

void Timer::start()
{
    if (m_timerId != -1) {
        KillTimer(m_timerId);
        m_timerId = -1;
    }
    m_timerId = StartTimer(m_interval, CoarseTimer);
}

void Timer::startTime(int msec)
{
    m_interval = msec;
    start();
}

void Timer::stop()
{
    if (m_timerId != -1) {
        KillTimer(m_timerId);
        m_timerId = -1;
    }
}

void Timer::timeout()
{
    lyr_Emit(&Timer::timeout);
}

bool Timer::OnEvent(ProcessEvent* event)
{
    // Expiries of other timers go on to Object; the test above 0 rules out both -1 (stopped) and 0
    // (refused).
    if (event->GetType() == ProcessEvent::Timer && m_timerId > 0 &&
        static_cast<TimerEvent*>(event)->GetTimerId() == m_timerId) {
        timeout();
        return true;
    }
    return Object::OnEvent(event);
}

LYR_OBJECT_IMPL(Timer)

} // namespace LYR
