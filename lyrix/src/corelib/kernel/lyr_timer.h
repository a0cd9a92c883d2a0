#pragma once

// One timer of the object's thread: start, restart with another interval, stop; timeout is
// emitted at each expiry.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class LYR_API Timer : public Object
{
    LYR_OBJECT(Timer, Object)

public:
    LYR_SLOT("void startTime(int msec)", startTime)
    LYR_SLOT("void start()", start)
    LYR_SLOT("void stop()", stop)
    LYR_SIGNAL("void timeout()", timeout)

    // Stopped, interval 0, of the constructing thread.
    Timer();
    // Stops a running timer.
    ~Timer() override;

    // Restarts with the current interval, under a new id (0 when the thread refused it).
    void start();
    void startTime(int msec);
    void stop();

    [[nodiscard]] int GetTimerId() const { return m_timerId; }
    [[nodiscard]] int GetInterval() const { return m_interval; }
    [[nodiscard]] bool IsActive() const { return m_timerId > 0; }

    void timeout();

    // Emits timeout for an expiry of its own timer.
    bool OnEvent(ProcessEvent* event) override;

private:
    int m_timerId = -1;
    int m_interval = 0;
};

} // namespace LYR
