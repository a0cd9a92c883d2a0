#pragma once

// Private parts of LYR::WinApplication and LYR::Application, and the process's window and
// screen lists. Internal to the library and its tests.

#include "corelib/kernel/lyr_geometry.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include <vector>

namespace LYR {

class PlatformIntegration;

class LYR_API WinApplicationPrivate : public BaseApplicationPrivate
{
public:
    // Removes the platform integration: Destroy, delete, clear; empties the window list.
    ~WinApplicationPrivate() override;

    // Makes the Windows integration (when none is installed) and its GUI dispatcher.
    AbsEventDispatcher* CreateEventDispatcher() override;

    // Turns one window-system record into the events of its window. Application thread only;
    // an application must exist.
    static void ProcessWindowSystemEvent(WindowSystemInterfacePrivate::WindowSystemEvent& record);
    // Delivers a window-system event at once, with the receiver thread's scope level raised.
    static bool SendSpontaneousEvent(Object* receiver, ProcessEvent* event);

    // Where the last mouse record left the cursor; process-wide, read and written by the
    // processing on the application thread.
    struct MouseState {
        IntPoint m_lastGlobal{-1, -1};
        int m_lastButtons = 0;
    };
    static MouseState m_mouseState;

    double m_devicePixelRatio = 0.0;
    // The integration this application installed; it deletes it.
    PlatformIntegration* m_ownIntegration = nullptr;
};

class LYR_API ApplicationPrivate : public WinApplicationPrivate
{};

namespace detail {
// The process's screens, primary first; kept by the platform integration.
LYR_API std::vector<Screen*>& lyr_ScreenList();
// The process's windows in creation order; windows add and remove themselves.
LYR_API std::vector<Window*>& lyr_WindowList();
} // namespace detail

} // namespace LYR
