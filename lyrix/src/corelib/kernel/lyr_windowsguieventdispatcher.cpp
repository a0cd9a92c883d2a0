/*
 * Sends the window-system events in the same pass as the posted ones: processEvents keeps the
 * pass's flags in m_flags, and sendPostedEvents reads them there, as it takes no flags itself.
 */
#include "corelib/kernel/lyr_windowsguieventdispatcher.h"

#include "corelib/kernel/lyr_eventloop.h"
#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"

namespace LYR {

WindowsGuiEventDispatcher::WindowsGuiEventDispatcher(Object* parent) : EventDispatcherWin32(parent)
{
    SetObjectName("WindowsGuiEventDispatcher");
    CreateInternalWindow();
}

bool WindowsGuiEventDispatcher::processEvents(int flags)
{
    // User input an earlier pass left queued goes out with this pass's posted events.
    if ((flags & EventLoop::ExcludeUserInputEvents) == 0 && WindowSystemInterfacePrivate::TakeHeldBackInput())
        wakeUp();
    const int outer = m_flags;
    m_flags = flags;
    // Passes can nest. The destructor puts the outer flags back on return and on an exception
    // alike, so an outer pass that excludes user input does not go on with the inner flags.
    struct Restore {
        int& flags;
        int value;
        ~Restore() { flags = value; }
    } restore{m_flags, outer};
    return EventDispatcherWin32::processEvents(flags);
}

void WindowsGuiEventDispatcher::sendPostedEvents()
{
    EventDispatcherWin32::sendPostedEvents();
    ProcessWindowSystemEvents(m_flags);
}

void WindowsGuiEventDispatcher::ProcessWindowSystemEvents(int flags)
{
    WindowSystemInterface::SendWindowSystemEvents(flags);
}

} // namespace LYR
