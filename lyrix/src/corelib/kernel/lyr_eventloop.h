#pragma once

// An event loop: repeats its thread's dispatcher passes until Exit. Loops nest; a thread's
// running loops form its loop stack.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class EventLoopPrivate;

class LYR_API EventLoop : public Object
{
    LYR_OBJECT(EventLoop, Object)

public:
    enum ProcessEventsFlag {
        AllEvents = 0,
        ExcludeUserInputEvents = 1,
        WaitForMoreEvents = 4,
        EventLoopExec = 0x10,
    };

    // Belongs to the calling thread; reported (and of little use) without application or
    // on a thread that is not a Thread's.
    explicit EventLoop(Object* parent = nullptr);
    ~EventLoop() override;

    // Runs until Exit; the code given to Exit, or -1 when the loop cannot start (no thread,
    // or the thread is quitting).
    int exec(int flags = AllEvents);
    // Makes the running exec return `returnCode`. Any thread; lost before exec starts.
    void Exit(int returnCode = 0);
    [[nodiscard]] bool IsRunning() const;

    // One dispatcher pass; false without thread or dispatcher.
    bool ProcessEvents(int flags);
    // Passes without waiting while they process something, for up to maxTime ms; at least one.
    void ProcessEvents(int flags, int maxTime);

    EventLoopPrivate& lyr_d();
    const EventLoopPrivate& lyr_d() const;
};

} // namespace LYR
