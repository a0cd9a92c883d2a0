/*
 * Keeps a window's stored state in step with the platform window behind it. Without a platform
 * window, geometry and format come from the values in WindowPrivate; once Create has made one,
 * they are read from it and changes are passed on to it. Surface events bracket its life, so that
 * drawing can begin after it exists and end before it goes. Input and system events enter through
 * OnEvent, which hands them to virtual handlers. An update request makes a round trip:
 * InquiryUpdate marks it pending, and a timer event brings it back as an UpdateRequest.
 */
#include "viewer/lyr_window.h"
#include "viewer/lyr_window_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread.h"
#include "opengl/lyr_openglcontext.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include <algorithm>

namespace LYR {

namespace {

void lyr_ListWindow(Window* window)
{
    // The list holds plain pointers, so a window has to be taken out again before its memory goes;
    // ~Window does that.
    detail::lyr_WindowList().push_back(window);
}

void lyr_UnlistWindow(Window* window)
{
    std::vector<Window*>& windows = detail::lyr_WindowList();
    // Erases every entry equal to the window, keeps the order of the others and does nothing when
    // it is absent.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

} // namespace

// The requested format starts as the default at the moment of construction; SetFormat replaces it.
WindowPrivate::WindowPrivate() : m_requestedFormat(RenderingAreaFormat::GetDefaultFormat()) {}

// Leaves m_pPlatformWindow alone: ~Window has deleted it by now, at a point where the surface
// event could still be sent.
WindowPrivate::~WindowPrivate() = default;

// ---------------------------------------------------------------------------------------
// Construction and lifetime

Window::Window(Window* parent) : Window(*new WindowPrivate, parent) {}

Window::Window(Screen* screen) : Window(*new WindowPrivate, nullptr)
{
    // The delegated constructor has already stored the first screen, so a null argument simply
    // keeps that one.
    if (screen)
        lyr_d().m_screen = screen;
}

// Subclasses pass their own extension of WindowPrivate here, and the other constructors end here
// too. That makes this the one place where a window is listed.
Window::Window(WindowPrivate& d, Window* parent) : Object(d, parent), RenderingArea(AreaWindow)
{
    d.m_parent = parent;
    // A child stores no screen of its own, because GetScreen climbs to the top-level ancestor and
    // reads it there.
    if (!parent)
        d.m_screen = WinApplication::GetFirstScreen();
    lyr_ListWindow(this);
}

namespace {

// The surface events of a window: sub-type 0 once its platform surface exists, 1 before it goes.
void lyr_SendSurfaceEvent(Window* window, PlatformRenderingAreaEvent::RenderingAreaEventType type)
{
    // The event lives on the stack, so it has to be delivered before this function returns; it
    // cannot be posted for later.
    PlatformRenderingAreaEvent event(type);
    BaseApplication::OnProcessSendEvent(window, &event);
}

} // namespace

// Subclass destructors have already run, so virtual calls made from here on reach Window's own
// versions. The order matters: the platform window goes first, since its destruction may still
// queue records for this window, then those records are removed, and the list entry goes last.
Window::~Window()
{
    WindowPrivate& d = lyr_d();
    try {
        if (d.m_createdOverNativeHandle) {
            // The native window is someone else's: only the wrapper goes.
            if (d.m_pPlatformWindow)
                lyr_SendSurfaceEvent(this, PlatformRenderingAreaEvent::RenderingAreaAboutToBeDestroyed);
            // The handle is let go before the delete, so that deleting the wrapper does not take
            // the native window with it.
            if (auto* native = dynamic_cast<WindowsWindow*>(d.m_pPlatformWindow))
                native->ReleaseHandle();
            delete d.m_pPlatformWindow;
            d.m_pPlatformWindow = nullptr;
        } else {
            Destroy();
        }
    } catch (...) {
        // An exception must not leave a destructor, as that would end the process. It is reported
        // here, and the two cleanup steps below still run.
        Bugcheck::debugger("Window: destroying the platform window failed", __FILE__, __LINE__);
    }
    WindowSystemInterfacePrivate::RemoveRecordsOf(this);
    lyr_UnlistWindow(this);
}

// Calling it again while a platform window exists changes nothing. After Destroy it makes a new
// one.
void Window::Create()
{
    WindowPrivate& d = lyr_d();
    if (d.m_pPlatformWindow)
        return;
    // The recursion climbs to the top-level ancestor and then creates downwards. For a grandchild
    // the order is top-level window, child, grandchild, so a parent's platform window exists
    // before its child's is asked for.
    if (d.m_parent)
        d.m_parent->Create();
    PlatformIntegration* integration = lyr_GetPlatformIntegration();
    d.m_pPlatformWindow = integration ? integration->CreatePlatformWindow(this) : nullptr;
    if (!d.m_pPlatformWindow)
        lyr_Assert("m_pPlatformWindow", __FILE__, __LINE__);
    // A window made for OpenGL starts with no context of its own recorded: the context that draws
    // into it is made later and finds the window by its handle.
    if (d.m_renderingAreaType == OpenGLArea)
        if (auto* native = dynamic_cast<WindowsWindow*>(d.m_pPlatformWindow))
            native->Initialize(nullptr);
    // Sent last, when GetHandle already returns the new platform window to whoever handles the
    // event.
    lyr_SendSurfaceEvent(this, PlatformRenderingAreaEvent::RenderingAreaCreated);
}

void Window::Create(void* nativeHandle, OpenGLContextInterface* context)
{
    WindowPrivate& d = lyr_d();
    // Tells ~Window to release the handle instead of going through Destroy.
    d.m_createdOverNativeHandle = true;
    WindowData data;
    data.m_flags = 0;
    data.m_geometry = IntRect(0, 0, -1, -1);
    data.m_hwnd = static_cast<HWND>(nativeHandle);
    data.m_embedded = false;
    auto* native = new WindowsWindow(this, data);
    // Deleting null does nothing, so a window that had no platform window takes the same path as
    // one whose platform window is replaced.
    delete d.m_pPlatformWindow;
    d.m_pPlatformWindow = native;
    // The cast gives null for a null context as well as for one that is not an OpenGLContext, and
    // Initialize then receives null.
    native->Initialize(dynamic_cast<OpenGLContext*>(context));
    lyr_SendSurfaceEvent(this, PlatformRenderingAreaEvent::RenderingAreaCreated);
}

void Window::Destroy()
{
    WindowPrivate& d = lyr_d();
    if (!d.m_pPlatformWindow)
        return;
    // Renderers stop drawing into the surface before it goes (the event waits for a frame
    // still drawing into it).
    lyr_SendSurfaceEvent(this, PlatformRenderingAreaEvent::RenderingAreaAboutToBeDestroyed);
    // A handler of the event may itself have called Destroy, and then nothing is left to delete.
    if (!d.m_pPlatformWindow)
        return;
    // Remembered because m_visible is cleared next, while the quit test at the end needs the old
    // value.
    const bool wasVisible = d.m_visible;
    if (wasVisible) {
        d.m_visible = false;
        d.m_pPlatformWindow->SetVisible(false);
    }
    PlatformWindow* platform = d.m_pPlatformWindow;
    // Cleared before the delete, so that code running during the destruction finds no handle and
    // the getters fall back to the stored values.
    d.m_pPlatformWindow = nullptr;
    delete platform;
    // These three go back to their initial values in WindowPrivate, so that a later Create starts
    // as on a new window.
    d.m_resizePending = true;
    d.m_receivedExpose = false;
    d.m_exposed = false;
    // Only a top-level window that was visible can lead to quitting; destroying a child or a
    // hidden window leaves the application running.
    if (wasVisible && BaseApplication::GetInstance() && WinApplication::GetQuitOnLastWindowClosed() &&
        !d.m_parent) {
        bool keepsAlive = false;
        // This window's m_visible is already false, so it does not count here. If just a tooltip
        // is still visible, keepsAlive stays false and MaybeQuit is called; a visible dialog would
        // prevent that.
        for (const Window* window : WinApplication::GetTopLevelWindows())
            if (window->IsVisible() && window->GetType() != TypeToolTip)
                keepsAlive = true;
        if (!keepsAlive)
            BaseApplicationPrivate::MaybeQuit();
    }
}

// ---------------------------------------------------------------------------------------
// Queries

PlatformWindow* Window::GetHandle() const
{
    return lyr_d().m_pPlatformWindow;
}

Window* Window::GetParent() const
{
    return lyr_d().m_parent;
}

bool Window::IsTopLevel() const
{
    return lyr_d().m_parent == nullptr;
}

Screen* Window::GetScreen() const
{
    // Walks up to the window without a parent, as only that one had a screen stored at
    // construction.
    const Window* window = this;
    while (window->lyr_d().m_parent)
        window = window->lyr_d().m_parent;
    return window->lyr_d().m_screen;
}

IntRect Window::GetGeometry() const
{
    const WindowPrivate& d = lyr_d();
    // The setters here write the stored rectangle only while there is no platform window, so it
    // must not be read while one exists.
    return d.m_pPlatformWindow ? d.m_pPlatformWindow->GetGeometry() : d.m_geometry;
}

IntPoint Window::GetPosition() const
{
    return GetGeometry().GetTopLeft();
}

int Window::GetWidth() const
{
    return GetGeometry().GetWidth();
}

int Window::GetHeight() const
{
    return GetGeometry().GetHeight();
}

Size Window::GetMinimumSize() const
{
    return lyr_d().m_minimumSize;
}

int Window::GetMinimumWidth() const
{
    return lyr_d().m_minimumSize.GetWidth();
}

int Window::GetMinimumHeight() const
{
    return lyr_d().m_minimumSize.GetHeight();
}

Size Window::GetMaximumSize() const
{
    return lyr_d().m_maximumSize;
}

int Window::GetMaximumWidth() const
{
    return lyr_d().m_maximumSize.GetWidth();
}

int Window::GetMaximumHeight() const
{
    return lyr_d().m_maximumSize.GetHeight();
}

String Window::GetTitleText() const
{
    return lyr_d().m_title;
}

Flags<WindowType> Window::GetFlags() const
{
    return lyr_d().m_flags;
}

WindowType Window::GetType() const
{
    // Drops the hint bits above the low byte: flags of 0x80D give 0x80D & 0xFF = 0x0D, which is
    // TypeToolTip.
    return static_cast<WindowType>(static_cast<int>(lyr_d().m_flags) & TypeMask);
}

WindowState Window::GetWindowState() const
{
    return lyr_d().m_windowState;
}

bool Window::IsVisible() const
{
    return lyr_d().m_visible;
}

bool Window::IsExposed() const
{
    return lyr_d().m_exposed;
}

RenderingAreaFormat Window::GetQueriedFormat() const
{
    // What was asked for, even once a platform window exists; GetFormat returns what that window
    // really has.
    return lyr_d().m_requestedFormat;
}

double Window::GetDevicePixelRatio() const
{
    // Tries the nearest source first: the platform window, then the application, then a ratio of
    // 1.0. The cast yields null both without an application and with one that is not a
    // WinApplication.
    if (const PlatformWindow* platform = lyr_d().m_pPlatformWindow)
        return platform->GetDevicePixelRatio();
    if (const auto* application = dynamic_cast<const WinApplication*>(BaseApplication::GetInstance()))
        return application->GetDevicePixelRatio();
    return 1.0;
}

void* Window::GetHWND() const
{
    lyr_Assert("false", __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------------------
// Changes

void Window::SetGeometry(const IntRect& rect)
{
    // Compares with the geometry in force, so a repeated request does not reach the platform
    // window.
    if (rect == GetGeometry())
        return;
    WindowPrivate& d = lyr_d();
    if (d.m_pPlatformWindow)
        d.m_pPlatformWindow->SetGeometry(rect);
    else
        d.m_geometry = rect;
}

void Window::SetGeometry(int x, int y, int width, int height)
{
    SetGeometry(IntRect(x, y, width, height));
}

void Window::SetPosition(const IntPoint& position)
{
    // Moves the window and keeps its current size.
    SetGeometry(IntRect(position, GetSize()));
}

void Window::SetPosition(int x, int y)
{
    SetPosition(IntPoint(x, y));
}

void Window::SetSize(const Size& size)
{
    WindowPrivate& d = lyr_d();
    if (d.m_pPlatformWindow) {
        // Keeps the top-left corner in force and replaces only the size. Unlike SetGeometry, this
        // passes the request on even when nothing changes.
        d.m_pPlatformWindow->SetGeometry(IntRect(GetGeometry().GetTopLeft(), size));
        return;
    }
    d.m_geometry.SetRight(d.m_geometry.GetLeft() + size.GetWidth());
    d.m_geometry.SetBottom(d.m_geometry.GetTop() + size.GetHeight());
}

void Window::SetSize(int width, int height)
{
    SetSize(Size(width, height));
}

void Window::SetTitleText(const String& title)
{
    WindowPrivate& d = lyr_d();
    // Taken before the title is stored, because the comparison would find no difference
    // afterwards.
    const bool changed = title != d.m_title;
    if (changed)
        d.m_title = title;
    // The platform window is told even when the title is unchanged, whereas the signal is sent
    // only on a change. A desktop window is never given a title.
    if (d.m_pPlatformWindow && GetType() != TypeDesktop)
        d.m_pPlatformWindow->SetWindowTitle(title);
    if (changed)
        WindowTitleModified(title);
}

void Window::SetFlags(Flags<WindowType> flags)
{
    lyr_d().m_flags = flags;
}

void Window::SetWindowState(WindowState state)
{
    // WindowActive is not a state to switch to: nothing is stored and no signal is sent.
    if (state == WindowActive)
        return;
    WindowPrivate& d = lyr_d();
    if (d.m_pPlatformWindow)
        d.m_pPlatformWindow->SetWindowState(state);
    d.m_windowState = state;
    // Emitted on each call that gets this far, even when the state is the one already stored;
    // VisibilityModified below is sent only on a real change.
    WindowStateModified(state);
    VisibilityState visibility = VisibilityHidden;
    // A window that is not visible counts as hidden whatever its state. Maximizing a visible
    // window recorded as VisibilityWindowed (2) gives VisibilityMaximized (4) and a signal; on an
    // invisible one recorded as VisibilityHidden (0) the value stays 0 and no signal follows.
    if (d.m_visible) {
        switch (state) {
        case WindowNormal:
            visibility = VisibilityWindowed;
            break;
        case WindowMinimized:
            visibility = VisibilityMinimized;
            break;
        case WindowMaximized:
            visibility = VisibilityMaximized;
            break;
        case WindowFullScreen:
            visibility = VisibilityFullScreen;
            break;
        default:
            lyr_Assert("false", __FILE__, __LINE__);
        }
    }
    if (visibility != d.m_visibility) {
        d.m_visibility = visibility;
        VisibilityModified(visibility);
    }
}

void Window::SetVisible(bool visible)
{
    WindowPrivate& d = lyr_d();
    // An unchanged value ends the call only when a platform window exists. Without one,
    // SetVisible(true) called twice sends the ShowEvent twice.
    if (d.m_visible != visible)
        d.m_visible = visible;
    else if (d.m_pPlatformWindow)
        return;
    if (visible) {
        // A quit posted when the last window closed would otherwise still end the application,
        // although a window is being shown again.
        if (BaseApplication* application = BaseApplication::GetInstance())
            BaseApplication::OnProcessRemovePostedEvents(application, ProcessEvent::Quit);
        ShowEvent show;
        BaseApplication::OnProcessSendEvent(this, &show);
    }
    // The pointer is read after the ShowEvent, whose handler may have created or destroyed the
    // platform window. None is made here.
    if (d.m_pPlatformWindow)
        d.m_pPlatformWindow->SetVisible(visible);
}

void Window::SetFormat(const RenderingAreaFormat& format)
{
    lyr_d().m_requestedFormat = format;
}

void Window::SetRenderingAreaType(RenderingArea::RenderingAreaType type)
{
    // Has to be set before Create to have its effect there, since Create reads it to decide
    // whether to initialize the window for OpenGL.
    lyr_d().m_renderingAreaType = type;
}

void Window::SetScreen(Screen*) {}

void Window::InquiryUpdate()
{
    BaseApplication* application = BaseApplication::GetInstance();
    if (!application || Thread::GetCurrentThreadObject() != application->GetThread())
        lyr_Assert_X("Thread::GetCurrentThreadObject() == BaseApplication::GetInstance()->GetThread()", __FILE__,
                     __LINE__, "Window::InquiryUpdate",
                     "Window Updates can only be scheduled from the GUI (main) thread");
    WindowPrivate& d = lyr_d();
    // A second request before the first is delivered is dropped, so several calls lead to one
    // update. Without a platform window the request is dropped too, but m_updatePending stays
    // false and a later call can succeed.
    if (d.m_updatePending || !d.m_pPlatformWindow)
        return;
    // Set before the call, so that a nested request made from within it is already merged.
    d.m_updatePending = true;
    d.m_pPlatformWindow->InquiryUpdate();
}

// ---------------------------------------------------------------------------------------
// RenderingArea

RenderingAreaFormat Window::GetFormat() const
{
    const WindowPrivate& d = lyr_d();
    return d.m_pPlatformWindow ? d.m_pPlatformWindow->GetFormat() : d.m_requestedFormat;
}

PlatformRenderingArea* Window::GetRenderingAreaHandle() const
{
    return lyr_d().m_pPlatformWindow;
}

RenderingArea::RenderingAreaType Window::GetRenderingAreaType() const
{
    return lyr_d().m_renderingAreaType;
}

Size Window::GetSize() const
{
    return GetGeometry().GetSize();
}

void Window::Update() {}

void Window::UpdateSelectionGL() {}

// ---------------------------------------------------------------------------------------
// Events

bool Window::OnEvent(ProcessEvent* event)
{
    // The casts below rest on the event type alone: an event with one of these types must be an
    // object of the matching class.
    switch (event->GetType()) {
    case ProcessEvent::LeftButtonPress:
        OnMouseLButtonDownEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::LeftButtonRelease:
        OnMouseLButtonUpEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::RightButtonPress:
        OnMouseRButtonDownEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::RightButtonRelease:
        OnMouseRButtonUpEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::MiddleButtonPress:
        OnMouseMButtonDownEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::MiddleButtonRelease:
        OnMouseMButtonUpEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::MouseMove:
        OnMouseMoveEvent(static_cast<MouseEvent*>(event));
        return true;
    case ProcessEvent::Show:
        OnShowEvent(static_cast<ShowEvent*>(event));
        return true;
    case ProcessEvent::Resize:
        OnResizeEvent(static_cast<ResizeEvent*>(event));
        return true;
    case ProcessEvent::Expose:
        OnExposeEvent(static_cast<ExposeEvent*>(event));
        return true;
    case ProcessEvent::Close:
        // Only the platform window goes, and only if the event is applied; the Window object stays
        // and can be created again.
        if (event->IsApplied())
            Destroy();
        return true;
    case ProcessEvent::Timer: {
        WindowPrivate& d = lyr_d();
        const int id = static_cast<TimerEvent*>(event)->GetTimerId();
        // m_updateTimer is 0 while no update is waiting, so id 0 must be ruled out or it would
        // match. Timers other than the update timer belong to Object.
        if (id == 0 || id != d.m_updateTimer)
            return Object::OnEvent(event);
        // Stopping the timer makes it fire once per request.
        KillTimer(id);
        d.m_updateTimer = 0;
        d.m_updatePending = false; // a handler of the request may ask for the next one
        ProcessEvent request(ProcessEvent::UpdateRequest);
        BaseApplication::OnProcessSendEvent(this, &request);
        return true;
    }
    default:
        return Object::OnEvent(event);
    }
}

void Window::OnMouseLButtonDownEvent(MouseEvent* event)
{
    // OnEvent returns true whether or not a handler rejects, so the sender learns the outcome from
    // the event itself. The same holds for the handlers below.
    event->SetReject();
}

void Window::OnMouseLButtonUpEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnMouseRButtonDownEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnMouseRButtonUpEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnMouseMButtonDownEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnMouseMButtonUpEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnMouseMoveEvent(MouseEvent* event)
{
    event->SetReject();
}

void Window::OnShowEvent(ShowEvent* event)
{
    event->SetReject();
}

void Window::OnResizeEvent(ResizeEvent* event)
{
    event->SetReject();
}

void Window::OnExposeEvent(ExposeEvent* event)
{
    event->SetReject();
}

bool Window::OnNativeEvent(const String&, void*, long*)
{
    return false;
}

// ---------------------------------------------------------------------------------------
// Signals

void Window::WindowStateModified(WindowState windowState)
{
    // Calling the method is what emits the signal; its own member pointer tells lyr_Emit which
    // signal is meant.
    lyr_Emit(&Window::WindowStateModified, windowState);
}

void Window::VisibilityModified(Window::VisibilityState visibility)
{
    lyr_Emit(&Window::VisibilityModified, visibility);
}

void Window::WindowTitleModified(const String& title)
{
    lyr_Emit(&Window::WindowTitleModified, title);
}

WindowPrivate& Window::lyr_d()
{
    // The cast holds because the constructors accept nothing but a WindowPrivate or a class
    // derived from it.
    return static_cast<WindowPrivate&>(Object::lyr_d());
}

const WindowPrivate& Window::lyr_d() const
{
    return static_cast<const WindowPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(Window)

} // namespace LYR
