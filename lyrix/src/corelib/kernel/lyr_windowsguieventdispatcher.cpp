#include "corelib/kernel/lyr_windowsguieventdispatcher.h"

namespace LYR {

WindowsGuiEventDispatcher::WindowsGuiEventDispatcher(Object* parent) : EventDispatcherWin32(parent)
{
    SetObjectName("WindowsGuiEventDispatcher");
    CreateInternalWindow();
}

bool WindowsGuiEventDispatcher::processEvents(int flags)
{
    const int outer = m_flags;
    m_flags = flags;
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

void WindowsGuiEventDispatcher::ProcessWindowSystemEvents(int) {}

} // namespace LYR
