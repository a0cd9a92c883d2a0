#pragma once

// The application thread's dispatcher: its window and hook exist from construction, so the
// host's message loop delivers lyrix work before any lyrix loop runs.

#include "corelib/kernel/lyr_eventdispatcher_win.h"
#include "corelib/lyr_export.h"

namespace LYR {

class LYR_API WindowsGuiEventDispatcher : public EventDispatcherWin32
{
public:
    explicit WindowsGuiEventDispatcher(Object* parent = nullptr);

    bool processEvents(int flags) override;
    // The thread's posted events, then the window-system events.
    void sendPostedEvents() override;

protected:
    // The window system's queued records, with the flags of the running pass (bit 0 leaves
    // user input queued for a later pass).
    virtual void ProcessWindowSystemEvents(int flags);

private:
    int m_flags = 0;
};

} // namespace LYR
