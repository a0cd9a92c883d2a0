#pragma once

// Private parts of LYR::WinApplication and LYR::Application, and the process's window and
// screen lists. Internal to the library and its tests.

#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application_p.h"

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
