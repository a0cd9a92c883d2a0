#include "viewer/lyr_application.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"

#include <algorithm>
#include <cmath>

namespace LYR {

namespace detail {

std::vector<Screen*>& lyr_ScreenList()
{
    static std::vector<Screen*>* screens = new std::vector<Screen*>; // used until the process ends
    return *screens;
}

std::vector<Window*>& lyr_WindowList()
{
    static std::vector<Window*>* windows = new std::vector<Window*>;
    return *windows;
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// WinApplicationPrivate

WinApplicationPrivate::~WinApplicationPrivate()
{
    if (m_ownIntegration) {
        PlatformIntegration* integration = m_ownIntegration;
        m_ownIntegration = nullptr;
        try {
            integration->Destroy();
        } catch (...) {
        }
        if (lyr_GetPlatformIntegration() == integration)
            lyr_SetPlatformIntegration(nullptr);
        delete integration;
    }
    detail::lyr_WindowList().clear();
}

AbsEventDispatcher* WinApplicationPrivate::CreateEventDispatcher()
{
    PlatformIntegration* integration = lyr_GetPlatformIntegration();
    if (!integration) {
        integration = new WindowsIntegration;
        m_ownIntegration = integration;
        lyr_SetPlatformIntegration(integration);
    }
    if (m_eventDispatcher.load())
        lyr_Assert("!m_eventDispatcher", __FILE__, __LINE__);
    m_eventDispatcher.store(integration->CreateEventDispatcher());
    return m_eventDispatcher.load();
}

// ---------------------------------------------------------------------------------------
// WinApplication

WinApplication::WinApplication() : WinApplication(*new WinApplicationPrivate) {}

WinApplication::WinApplication(WinApplicationPrivate& d) : BaseApplication(d) {}

WinApplication::~WinApplication()
{
    lyr_d().DeleteEventDispatcher();
}

std::vector<Window*> WinApplication::GetAllWindows()
{
    return detail::lyr_WindowList();
}

std::vector<Window*> WinApplication::GetTopLevelWindows()
{
    std::vector<Window*> windows;
    for (Window* window : detail::lyr_WindowList()) {
        if (window->GetParent() || window->GetType() == TypeDesktop)
            continue;
        if (const PlatformWindow* platform = window->GetHandle())
            if (platform->IsEmbedded(nullptr))
                continue;
        windows.push_back(window);
    }
    return windows;
}

std::vector<Screen*> WinApplication::GetScreens()
{
    return detail::lyr_ScreenList();
}

Screen* WinApplication::GetFirstScreen()
{
    const std::vector<Screen*>& screens = detail::lyr_ScreenList();
    return screens.empty() ? nullptr : screens.front();
}

double WinApplication::GetDevicePixelRatio() const
{
    double& cached = const_cast<WinApplicationPrivate&>(lyr_d()).m_devicePixelRatio;
    if (std::abs(cached) < 0.001) {
        double ratio = 1.0;
        for (const Screen* screen : detail::lyr_ScreenList())
            ratio = std::max(ratio, screen->devicePixelRatio());
        cached = ratio;
    }
    return cached;
}

bool WinApplication::GetQuitOnLastWindowClosed()
{
    return IsQuitLockEnabled();
}

void WinApplication::SetQuitOnLastWindowClosed(bool on)
{
    SetQuitLockEnabled(on);
}

WinApplicationPrivate& WinApplication::lyr_d()
{
    return static_cast<WinApplicationPrivate&>(BaseApplication::lyr_d());
}

const WinApplicationPrivate& WinApplication::lyr_d() const
{
    return static_cast<const WinApplicationPrivate&>(BaseApplication::lyr_d());
}

LYR_OBJECT_IMPL(WinApplication)

// ---------------------------------------------------------------------------------------
// Application

Application::Application() : WinApplication(*new ApplicationPrivate) {}

Application::~Application() = default;

bool Application::OnProcessNotify(Object* receiver, ProcessEvent* event)
{
    if (!receiver)
        return true;
    return BaseApplication::OnProcessNotify(receiver, event);
}

LYR_OBJECT_IMPL(Application)

} // namespace LYR
