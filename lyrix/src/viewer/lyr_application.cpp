/*
 * Creates the platform integration and its event dispatcher, keeps the process-wide lists of
 * screens and windows, and delivers window-system records. ProcessWindowSystemEvent holds a
 * record's target window in a guard and passes it to a helper, which updates the window's private
 * state and, where the change calls for it, sends an event through SendSpontaneousEvent. A handler
 * may destroy the window during such a call, so the guard is asked again before the window is used
 * further.
 */
#include "viewer/lyr_application.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_window_p.h"
#include "viewer/lyr_windowsysteminterface.h"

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
    // m_ownIntegration is set just when CreateEventDispatcher made the integration; one installed
    // elsewhere is left alone.
    if (m_ownIntegration) {
        PlatformIntegration* integration = m_ownIntegration;
        m_ownIntegration = nullptr;
        // An exception leaving a destructor ends the process, so it is swallowed here and the
        // clean-up below still runs.
        try {
            integration->Destroy();
        } catch (...) {
        }
        // The global pointer is cleared before the object goes, but only if it still points here,
        // so that a replacement stays installed.
        if (lyr_GetPlatformIntegration() == integration)
            lyr_SetPlatformIntegration(nullptr);
        delete integration;
    }
    detail::lyr_WindowList().clear();
}

AbsEventDispatcher* WinApplicationPrivate::CreateEventDispatcher()
{
    PlatformIntegration* integration = lyr_GetPlatformIntegration();
    // The integration makes the dispatcher, so one has to exist first. An integration that is
    // already installed is used as it is and stays outside this object's ownership.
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
// Window-system records

namespace {

using WsRecords = WindowSystemInterfacePrivate;

constexpr int kWsShiftModifier = 0x2000000;
constexpr int kWsHighestButton = 0x4000000;

void lyr_WsDeliverResize(Window* window, const Size& size, const Size& oldSize)
{
    window->lyr_d().m_resizePending = false; // before delivery: the handler may destroy and recreate
    ResizeEvent event(size, oldSize);
    WinApplicationPrivate::SendSpontaneousEvent(window, &event);
}

void lyr_WsGeometryChange(const WsRecords::GeometryChangeEvent& record, Window* window)
{
    WindowPrivate& d = window->lyr_d();
    // A default rectangle means the record carries no old geometry, and the stored one is used
    // instead. It has to be read before m_geometry is overwritten below.
    const IntRect oldGeometry = record.m_oldGeometry == IntRect() ? d.m_geometry : record.m_oldGeometry;
    const IntRect& newGeometry = record.m_newGeometry;
    d.m_geometry = newGeometry;
    // A move alone stores the position and sends nothing: 800 by 600 stays 800 by 600. A pending
    // resize is delivered even if the size is unchanged. The window may be gone after delivery, so
    // nothing touches it afterwards.
    if (newGeometry.GetWidth() != oldGeometry.GetWidth() || newGeometry.GetHeight() != oldGeometry.GetHeight() ||
        d.m_resizePending)
        lyr_WsDeliverResize(window, newGeometry.GetSize(), oldGeometry.GetSize());
}

void lyr_WsExpose(const WsRecords::ExposeEvent& record, const WsRecords::WindowGuard& guard)
{
    // Before the first expose, a resize still pending is delivered with the current size as both
    // old and new, so that the window learns its size before it is asked to paint.
    if (!guard.Get()->lyr_d().m_receivedExpose) {
        if (guard.Get()->lyr_d().m_resizePending) {
            const Size size = guard.Get()->GetGeometry().GetSize();
            lyr_WsDeliverResize(guard.Get(), size, size);
            if (!guard.Get())
                return;
        }
        guard.Get()->lyr_d().m_receivedExpose = true;
    }
    Window* window = guard.Get();
    // A window without a screen counts as not exposed whatever the record says. The event is sent
    // in either case, so handlers also hear about being hidden.
    window->lyr_d().m_exposed = record.m_isExposed && window->GetScreen() != nullptr;
    ExposeEvent event(record.m_region);
    WinApplicationPrivate::SendSpontaneousEvent(window, &event);
}

// The new state is stored before the event goes out, and the event carries the previous one, so a
// handler can compare the two.
void lyr_WsWindowState(const WsRecords::WindowStateChangedEvent& record, Window* window)
{
    WindowPrivate& d = window->lyr_d();
    const WindowState previous = d.m_windowState;
    d.m_windowState = static_cast<WindowState>(record.m_newState);
    WindowStateModifiedEvent event(Flags<WindowState>(previous), false);
    WinApplicationPrivate::SendSpontaneousEvent(window, &event);
}

void lyr_WsScreenChange(const WsRecords::WindowScreenChangedEvent& record, Window* window)
{
    // A screen removed since the record was queued is gone: the window keeps the screen it was
    // moved to then.
    const std::vector<Screen*>& screens = detail::lyr_ScreenList();
    if (std::find(screens.begin(), screens.end(), record.m_screen) == screens.end())
        return;
    window->lyr_d().m_screen = record.m_screen;
}

// The press or release type of the lowest changed button, or -1 when no button bit changed.
int lyr_WsButtonChange(int buttons, int lastButtons)
{
    // The XOR leaves the bits that differ. Going from 1 to 3 gives 2, which is set in the new
    // value: a right press. Going from 3 to 2 gives 1, now clear: a left release.
    const int changed = buttons ^ lastButtons;
    for (int bit = 1; bit <= kWsHighestButton; bit <<= 1) {
        if ((changed & bit) == 0)
            continue;
        const bool press = (buttons & bit) != 0;
        switch (bit) {
        case 1:
            return press ? ProcessEvent::LeftButtonPress : ProcessEvent::LeftButtonRelease;
        case 2:
            return press ? ProcessEvent::RightButtonPress : ProcessEvent::RightButtonRelease;
        case 4:
            return press ? ProcessEvent::MiddleButtonPress : ProcessEvent::MiddleButtonRelease;
        default:
            return ProcessEvent::None;
        }
    }
    return -1;
}

unsigned lyr_WsHeldButtonFlags(int buttons)
{
    unsigned flags = 0;
    if ((buttons & 1) != 0)
        flags |= InputEvent::LeftButton;
    if ((buttons & 2) != 0)
        flags |= InputEvent::RightButton;
    if ((buttons & 4) != 0)
        flags |= InputEvent::MiddleButton;
    return flags;
}

void lyr_WsMouse(WsRecords::MouseEvent& record, const WsRecords::WindowGuard& guard)
{
    WinApplicationPrivate::MouseState& state = WinApplicationPrivate::m_mouseState;
    int types[2];
    int count = 0;
    // Compared in screen coordinates with state shared by all windows, so a record that repeats
    // the last position yields no move.
    if (!(record.m_global == state.m_lastGlobal)) {
        state.m_lastGlobal = record.m_global;
        types[count++] =
            record.m_type == WsRecords::NonClientMouse ? ProcessEvent::NonClientMouseMove : ProcessEvent::MouseMove;
    }
    // A click that arrives with a move is the move, then the button change, from one record.
    int held[2] = {state.m_lastButtons, state.m_lastButtons};
    const int change = lyr_WsButtonChange(record.m_buttons, state.m_lastButtons);
    if (change >= 0) {
        state.m_lastButtons = record.m_buttons;
        // The button event takes slot count. A left press at a new position gives the move held[0]
        // = 0 and the press held[1] = 1; without a move the press is held[0] = 1.
        held[count] = record.m_buttons;
        types[count++] = change;
    }
    // Position and buttons are already stored, so they stay current even with no window at all.
    // The loop stops when the first handler destroys the window.
    for (int i = 0; i < count && guard.Get(); ++i) {
        MouseEvent event(static_cast<ProcessEvent::EventType>(types[i]));
        event.SetWindowPos(record.m_local);
        event.SetScreenPos(record.m_global);
        // The buttons held once the event happened: the input devices read them.
        event.SetFlags(lyr_WsHeldButtonFlags(held[i]) |
                       ((record.m_modifiers & kWsShiftModifier) != 0 ? unsigned(InputEvent::ShiftModifier) : 0u));
        WinApplicationPrivate::SendSpontaneousEvent(guard.Get(), &event);
        record.m_accepted = event.IsApplied();
    }
}

} // namespace

WinApplicationPrivate::MouseState WinApplicationPrivate::m_mouseState;

bool WinApplicationPrivate::SendSpontaneousEvent(Object* receiver, ProcessEvent* event)
{
    return BaseApplication::NotifyInternal2(receiver, event);
}

void WinApplicationPrivate::ProcessWindowSystemEvent(WindowSystemInterfacePrivate::WindowSystemEvent& record)
{
    const WsRecords::WindowGuard guard(WsRecords::GetTarget(record));
    switch (record.m_type) {
    case WsRecords::Mouse:
    case WsRecords::NonClientMouse:
        lyr_WsMouse(static_cast<WsRecords::MouseEvent&>(record), guard); // updates the cursor even without window
        return;
    case WsRecords::FlushEvents:
        WindowSystemInterface::SendWindowSystemEvents(
            static_cast<WsRecords::FlushEventsEvent&>(record).m_processFlags);
        return;
    case WsRecords::GeometryChange:
    case WsRecords::ActivatedWindow:
    case WsRecords::WindowStateChanged:
    case WsRecords::Expose:
    case WsRecords::WindowScreenChanged:
    case WsRecords::Close:
        break;
    default:
        Bugcheck::debugger("Unknown user input event type:", __FILE__, __LINE__);
        return;
    }
    Window* window = guard.Get();
    if (!window)
        return;
    switch (record.m_type) {
    case WsRecords::GeometryChange:
        lyr_WsGeometryChange(static_cast<const WsRecords::GeometryChangeEvent&>(record), window);
        break;
    case WsRecords::WindowStateChanged:
        lyr_WsWindowState(static_cast<const WsRecords::WindowStateChangedEvent&>(record), window);
        break;
    case WsRecords::Expose:
        lyr_WsExpose(static_cast<const WsRecords::ExposeEvent&>(record), guard);
        break;
    case WsRecords::WindowScreenChanged:
        lyr_WsScreenChange(static_cast<const WsRecords::WindowScreenChangedEvent&>(record), window);
        break;
    // Sends the event and no more: nothing here closes or deletes the window.
    case WsRecords::Close: {
        CloseEvent event;
        SendSpontaneousEvent(window, &event);
        break;
    }
    default: // activation delivers nothing
        break;
    }
}

// ---------------------------------------------------------------------------------------
// WinApplication

WinApplication::WinApplication() : WinApplication(*new WinApplicationPrivate) {}

WinApplication::WinApplication(WinApplicationPrivate& d) : BaseApplication(d) {}

WinApplication::~WinApplication()
{
    // Done here while the private data is still whole, because the integration that made the
    // dispatcher may be deleted along with that data.
    lyr_d().DeleteEventDispatcher();
}

std::vector<Window*> WinApplication::GetAllWindows()
{
    // Returns a copy, so the result does not change when windows come or go during a walk through
    // it; a pointer in it can outlive its window.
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
    // A value near 0 means not computed yet. The largest ratio wins, with 1 as the floor: screens
    // of 1.0 and 1.5 give 1.5. The result is reused until the cache is set back to 0, so later
    // screen changes do not show by themselves.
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
    // A null receiver ends here with true, so the base class is not given one.
    if (!receiver)
        return true;
    return BaseApplication::OnProcessNotify(receiver, event);
}

LYR_OBJECT_IMPL(Application)

} // namespace LYR
