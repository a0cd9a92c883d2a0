/*
 * Gives a library window its native Win32 counterpart. Window flags become Win32 styles, the
 * native window is created from them, and a WindowsWindow built on the resulting WindowData
 * registers the handle with the WindowsContext. From then on the handlers here turn paint, size
 * and state changes into events for WindowSystemInterface. The frame margins stored at creation
 * convert between the outer rectangle Win32 works with and the client rectangle the library works
 * with. DestroyWindow ends the surface, the registration and the handle in that order, and a null
 * handle marks an object without a native window.
 */
#include "plugins/platforms/windows/lyr_windowswindow_p.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "plugins/platforms/windows/lyr_windowsglcontext_p.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <w32/libloader.h>
#include <w32/winuser.h>

#include <cstdlib>

namespace LYR {

namespace {

// Window types and hints of the flags.
constexpr int kTypeWindow = 1;
constexpr int kTypeDialog = 3;
constexpr int kTypeSheet = 5;
constexpr int kTypePopup = 9;
constexpr int kTypeTool = 11;
constexpr int kTypeToolTip = 13;
constexpr int kTypeSplash = 15;
// Hints start above the low byte, which holds the type, so one value carries both and flags & 0xFF
// gives the type back.
constexpr unsigned kFixedSizeDialogHint = 0x100;
constexpr unsigned kFramelessHint = 0x800;
constexpr unsigned kTitleHint = 0x1000;
constexpr unsigned kSystemMenuHint = 0x2000;
constexpr unsigned kMinimiseButtonHint = 0x4000;
constexpr unsigned kMaximiseButtonHint = 0x8000;
constexpr unsigned kContextHelpHint = 0x10000;
constexpr unsigned kStaysOnTopHint = 0x40000;
constexpr unsigned kStaysOnBottomHint = 0x4000000;
constexpr unsigned kTransparentForInputHint = 0x80000;
constexpr unsigned kCustomiseHint = 0x2000000;
constexpr unsigned kCloseButtonHint = 0x8000000;
constexpr unsigned kFullScreenButtonHint = 0x80000000u;
// A maximum size with this value in both directions counts as no limit when the maximise box is
// decided.
constexpr int kUnboundedSize = 16777215;
constexpr int kTypeDesktop = 17;
constexpr int kTypeForeign = 33;
// Window-system records queued with flags 1 leave user input waiting.
constexpr int kExcludeUserInput = 1;
// Set on every state change; nothing reads it here.
constexpr unsigned kStateChanged = 0x4;

// Tests each side instead of their sum, in which 8 and -8 would cancel out.
bool lyr_AnyMargin(const Fields& f)
{
    return f.GetLeft() != 0 || f.GetTop() != 0 || f.GetRight() != 0 || f.GetBottom() != 0;
}

} // namespace

// The order matters: the flags are completed first, by type defaults and forced hints, and the
// styles are then derived from the completed flags. Those are also what m_flags hands on to
// lyr_CreateNativeWindow.
WindowMakerData lyr_MakeWindowStyle(unsigned flags, bool topLevel, const Size& maximumSize)
{
    WindowMakerData d;
    const unsigned requested = flags;
    d.m_topLevel = topLevel;
    if (topLevel) {
        // Dropped first, or a type carrying just this hint would not compare equal to the bare
        // type below. The defaults are sums of the hints above: 0x800F001 is type 1 with title
        // 0x1000, system menu 0x2000, minimise 0x4000, maximise 0x8000 and close 0x8000000.
        flags &= ~kFullScreenButtonHint;
        // A bare type gets the hints a window of that type has by default.
        if (flags == kTypeWindow)
            flags = 0x800F001;
        else if (flags == kTypeDialog)
            flags = 0x8013003;
        else if (flags == kTypeTool)
            flags = 0x800300B;
        if ((flags & 0xFF) == kTypeSplash)
            flags |= kFramelessHint;
    }
    d.m_type = static_cast<int>(flags & 0xFF);
    // The fixed-size hint makes a window of any type count as a dialog, which affects the close
    // button handling below.
    d.m_dialog = d.m_type == kTypeDialog || d.m_type == kTypeSheet || (flags & kFixedSizeDialogHint);
    d.m_popup = d.m_type == kTypePopup;
    d.m_tool = d.m_type == kTypeTool;
    // Recorded in the flags as well, so lyr_CreateNativeWindow places a popup among the topmost
    // windows.
    if (d.m_popup)
        flags |= kStaysOnTopHint;
    d.m_flags = flags;

    const bool frameless = (flags & kFramelessHint) != 0;
    if (d.m_popup || d.m_type == kTypeToolTip || d.m_type == kTypeSplash)
        d.m_style = WS_POPUP;
    else if (topLevel)
        d.m_style = frameless ? WS_POPUP : 0;
    else
        d.m_style = WS_CHILD;
    // Both clipping styles keep a window from painting over its siblings and children; Win32
    // requires them for windows that OpenGL draws into.
    d.m_style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // A child is finished here: the frame, buttons and extended styles below are for top-level
    // windows.
    if (!topLevel)
        return d;

    // A bare window type with no size limit ends up with a popup style, thick frame, caption,
    // system menu, minimise box and maximise box.
    if (d.m_type == kTypeWindow || d.m_dialog || d.m_tool) {
        if (!frameless) {
            d.m_style |= WS_POPUP;
            d.m_style |= (flags & kFixedSizeDialogHint) ? WS_DLGFRAME : WS_THICKFRAME;
            if (flags & kTitleHint)
                d.m_style |= WS_CAPTION;
        }
        if (flags & kSystemMenuHint) {
            d.m_style |= WS_SYSMENU;
        } else if (d.m_dialog && !frameless && (flags & kCloseButtonHint)) {
            // Windows shows a close button only together with WS_SYSMENU, so a dialog that asks
            // for the button but not for the menu needs the style all the same.
            d.m_style |= WS_SYSMENU | WS_BORDER;
            d.m_exStyle |= WS_EX_DLGMODALFRAME;
        }
        if (flags & kMinimiseButtonHint)
            d.m_style |= WS_MINIMIZEBOX;
        const bool unbounded =
            maximumSize.GetWidth() == kUnboundedSize && maximumSize.GetHeight() == kUnboundedSize;
        // A maximum size of 800 by 600 removes the maximise box unless the customise hint insists
        // on it; the fixed-size hint removes it in either case.
        if ((flags & kMaximiseButtonHint) && !(flags & kFixedSizeDialogHint) &&
            ((flags & kCustomiseHint) || unbounded))
            d.m_style |= WS_MAXIMIZEBOX;
        if (d.m_tool)
            d.m_exStyle |= WS_EX_TOOLWINDOW;
        if (flags & kContextHelpHint)
            d.m_exStyle |= WS_EX_CONTEXTHELP;
    } else {
        // Reached by popups, tool tips and splash screens among others; the tool window style
        // keeps them off the taskbar.
        d.m_exStyle |= WS_EX_TOOLWINDOW;
    }
    // The two styles together let mouse input fall through to the windows beneath. The layered one
    // also makes IsLayered() true, and with it the explicit exposes in OnHandleWindowStateChange.
    if (requested & kTransparentForInputHint)
        d.m_exStyle |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
    return d;
}

// Grows an empty rectangle by the frame, so the resulting edges are the margins themselves: -8,
// -31, 8 and 8 become 8, 31, 8 and 8. The FALSE means that no menu bar is counted.
Fields lyr_FrameMargins(unsigned style, unsigned exStyle)
{
    RECT rect{0, 0, 0, 0};
    if (!AdjustWindowRectEx(&rect, style, FALSE, exStyle))
        lyr_Assert("AdjustWindowRectEx", __FILE__, __LINE__);
    return Fields(std::abs(rect.left), std::abs(rect.top), std::abs(rect.right), std::abs(rect.bottom));
}

// ---------------------------------------------------------------------------------------
// Creating the native window

WindowData lyr_CreateNativeWindow(Window* window, const WindowData& requested, const String& title)
{
    // Filled in only after the native window exists; the earlier returns hand it back as
    // constructed.
    WindowData result;
    WindowsContext* context = WindowsContext::GetInstance();
    if (!window || !context)
        return result;
    WindowMakerData maker = lyr_MakeWindowStyle(requested.m_flags, window->IsTopLevel(), window->GetMaximumSize());
    if (!maker.m_topLevel) {
        // A child lives inside its parent's native window; Windows refuses WS_CHILD without one.
        if (const WindowsWindow* parent = WindowsWindow::GetWindowsWindowOf(window->GetParent()))
            maker.m_parentHandle = parent->GetHWND();
    }
    const String className = context->lyr_d().RegisterWindowClass(window);
    const IntRect geometry = PlatformWindow::OriginalGeometry(window, requested.m_geometry, 0, 0);
    String windowTitle = title;
    // An empty title is replaced only when the window asks for a title bar.
    if (windowTitle.IsEmpty() && (maker.m_flags & kTitleHint))
        windowTitle = maker.m_topLevel ? String("AppName-Test") : window->GetObjectName();

    // The frame follows from the styles and the custom margins from the request. Their sum sizes
    // the native window, but they are stored apart, and the conversions in WindowsWindow use the
    // frame alone.
    const Fields frame = lyr_FrameMargins(maker.m_style, maker.m_exStyle);
    const Fields custom = requested.m_customMargins;
    const Fields effective = frame + custom;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    // The geometry describes the client area while Win32 wants the outer rectangle. A client of
    // 400 by 300 at 100, 100 with margins 8, 31, 8, 8 becomes 416 by 339 at 92, 69. An invalid
    // geometry leaves the choice to Windows.
    if (geometry.IsValid()) {
        x = geometry.GetLeft();
        y = geometry.GetTop();
        width = geometry.GetWidth() + effective.GetLeft() + effective.GetRight();
        height = geometry.GetHeight() + effective.GetTop() + effective.GetBottom();
        // A top-level window at exactly 0, 0 is not shifted, so its frame starts in the corner
        // instead of beyond the edge.
        if (!(maker.m_topLevel && x == 0 && y == 0)) {
            x -= effective.GetLeft();
            y -= effective.GetTop();
        }
    }
    // Windows sends messages to the new window before this call returns, while AddWindow runs
    // later, in the WindowsWindow constructor. No WindowsWindow is registered for the handle
    // during those first messages.
    const HWND hwnd =
        CreateWindowExW(maker.m_exStyle, WString(className).c_str(), WString(windowTitle).c_str(), maker.m_style, x,
                        y, width, height, maker.m_parentHandle, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return result;
    result.m_flags = maker.m_flags;
    result.m_geometry = requested.m_geometry;
    result.m_frameMargins = frame;
    result.m_customMargins = custom;
    result.m_hwnd = hwnd;
    result.m_embedded = false;

    // The calls below change the stacking order, never the position or size. SWP_FRAMECHANGED
    // makes Windows work out the frame again, which custom margins depend on.
    UINT swp = SWP_NOMOVE | SWP_NOSIZE;
    if (lyr_AnyMargin(custom))
        swp |= SWP_FRAMECHANGED;
    if (!maker.m_topLevel) {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, swp);
    } else {
        // Restacking a new top-level window must not take the activation from the current one.
        swp |= SWP_NOACTIVATE;
        const unsigned flags = maker.m_flags;
        if ((flags & kStaysOnTopHint) || maker.m_type == kTypeToolTip) {
            if (flags & kStaysOnBottomHint)
                lyr_Assert("stays on top and stays on bottom", __FILE__, __LINE__);
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, swp);
        } else if (flags & kStaysOnBottomHint) {
            SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, swp);
        } else if (swp & SWP_FRAMECHANGED) {
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, swp);
        }
        // The system menu offers Close by default, so it is greyed explicitly when the close hint
        // is absent.
        if (flags & (kCustomiseHint | kTitleHint)) {
            const UINT state = (flags & kCloseButtonHint) ? MF_ENABLED : MF_GRAYED;
            EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | state);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// WindowsWindow

WindowsWindow::WindowsWindow(Window* window, const WindowData& data) : PlatformWindow(window), m_data(data)
{
    // A null handle is accepted: the object then exists without a native window and nothing is
    // registered for it.
    if (m_data.m_hwnd)
        if (WindowsContext* context = WindowsContext::GetInstance())
            context->lyr_d().AddWindow(m_data.m_hwnd, this);
}

WindowsWindow::~WindowsWindow()
{
    DestroyWindow();
}

// The surface goes first, while the window it draws on still exists. Clearing m_hwnd before the
// native call means that a nested or second call returns at once, including the one from the
// destructor.
void WindowsWindow::DestroyWindow()
{
    const HWND hwnd = m_data.m_hwnd;
    if (!hwnd)
        return;
    InvalidateRenderingArea();
    // Forgotten first: messages sent while the native window goes must not reach a half-gone window.
    if (WindowsContext* context = WindowsContext::GetInstance())
        context->lyr_d().RemoveWindow(hwnd);
    m_data.m_hwnd = nullptr;
    ::DestroyWindow(hwnd);
}

// Gives up the handle without destroying the native window. A later DestroyWindow, the
// destructor's included, then finds a null handle and does nothing.
void WindowsWindow::ReleaseHandle()
{
    if (!m_data.m_hwnd)
        return;
    if (WindowsContext* context = WindowsContext::GetInstance())
        context->lyr_d().RemoveWindow(m_data.m_hwnd);
    m_data.m_hwnd = nullptr;
}

void WindowsWindow::Initialize(OpenGLContext* context)
{
    m_glContext = nullptr;
    if (!context)
        return;
    // A platform context of another kind casts to null, and GetContext() then reports none.
    m_glContext = dynamic_cast<WindowsGLContext*>(context->GetPlatformOpenGLContext());
    OpenGLContext* share = lyr_gl_global_share_context();
    // The context passed in may be the global share context itself, which must not be told to
    // share with itself.
    if (share != context)
        context->SetShareContext(share);
}

OpenGLContext* WindowsWindow::GetContext() const
{
    return m_glContext ? m_glContext->GetOwningContext() : nullptr;
}

// The surface is created on first demand and kept, so nativeConfig and error matter only to the
// call that creates it: a later call with another configuration gets the same surface until
// InvalidateRenderingArea drops it. A null result is not remembered, so the next call tries again.
void* WindowsWindow::GetSurface(void* nativeConfig, int* error)
{
    if (!m_surface && m_data.m_hwnd)
        if (WindowsStaticOpenGLContext* staticContext = WindowsIntegration::GetStaticOpenGLContext())
            m_surface = staticContext->CreateWindowSurface(m_data.m_hwnd, nativeConfig, error);
    return m_surface;
}

void* WindowsWindow::GetWindowId() const
{
    return m_data.m_hwnd;
}

RenderingAreaFormat WindowsWindow::GetFormat() const
{
    return RenderingAreaFormat();
}

void WindowsWindow::InvalidateRenderingArea()
{
    if (!m_surface)
        return;
    void* surface = m_surface;
    // Cleared before the surface is destroyed, so no caller can pick up the dying one; the next
    // GetSurface makes a new one.
    m_surface = nullptr;
    if (WindowsStaticOpenGLContext* staticContext = WindowsIntegration::GetStaticOpenGLContext())
        staticContext->DestroyWindowSurface(surface);
}

// Hiding reports the loss of exposure at once. Showing reports nothing here: the expose follows
// when the window is painted.
void WindowsWindow::SetVisible(bool visible)
{
    if (!m_data.m_hwnd)
        return;
    if (visible) {
        ShowWindow(m_data.m_hwnd, SW_SHOWNORMAL);
        return;
    }
    ShowWindow(m_data.m_hwnd, SW_HIDE);
    OnHandleHidden();
}

bool WindowsWindow::IsEmbedded(const PlatformWindow* parent) const
{
    if (parent) {
        // IsChild accepts deeper descendants too, so parent may be any native ancestor. A parent
        // of another platform class fails the cast and gives false.
        const auto* native = dynamic_cast<const WindowsWindow*>(parent);
        if (!native || !IsChild(native->GetHWND(), m_data.m_hwnd))
            return false;
    }
    return m_data.m_embedded;
}

bool WindowsWindow::IsExposed() const
{
    return CheckFlag(kExposed);
}

// Reads the live extended style instead of the creation flags, so a change made later counts.
bool WindowsWindow::IsLayered() const
{
    return m_data.m_hwnd && (GetWindowLongW(m_data.m_hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

bool WindowsWindow::hasMouseCapture() const
{
    return m_data.m_hwnd && GetCapture() == m_data.m_hwnd;
}

Fields WindowsWindow::GetFrameFields() const
{
    return m_data.m_frameMargins;
}

void WindowsWindow::SetGeometry(const IntRect& rect)
{
    const HWND hwnd = m_data.m_hwnd;
    if (!hwnd) {
        PlatformWindow::SetGeometry(rect);
        return;
    }
    // A minimised (or hidden maximised) window takes the rectangle as the one it restores to.
    if (IsIconic(hwnd) || (IsZoomed(hwnd) && !IsWindowVisible(hwnd))) {
        m_data.m_geometry = rect;
        PlatformWindow::SetGeometry(rect);
    }
    const Fields& f = m_data.m_frameMargins;
    // The margins turn the client rectangle into the outer one MoveWindow expects. Left and top
    // are negated to push those edges outwards: with a left margin of 8, an edge at 100 moves to
    // 92.
    const IntRect frame = rect.Inflated(-f.GetLeft(), -f.GetTop(), f.GetRight(), f.GetBottom());
    // For an ordinary window m_data.m_geometry is not updated here. OnHandleGeometryChange does
    // that from the real position and compares it with the old value; storing the new one now
    // would hide the change from it.
    MoveWindow(hwnd, frame.GetLeft(), frame.GetTop(), frame.GetWidth(), frame.GetHeight(), TRUE);
}

bool WindowsWindow::OnNativeEvent(const MSG& message, LRESULT* result)
{
    Window* window = GetWindow();
    if (!window)
        return false;
    // The window receives a modifiable pointer, so it works on a copy. The caller's result is
    // written only when the event was handled.
    MSG native = message;
    long answer = 0;
    if (!window->OnNativeEvent("windows_generic_MSG", &native, &answer))
        return false;
    *result = answer;
    return true;
}

bool WindowsWindow::OnHandleWmPaint(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_ERASEBKGND)
        return true; // nothing is erased: the library draws the whole area
    RECT update{};
    // With no update area there is nothing to paint, and the message is reported as unhandled.
    if (!GetUpdateRect(hwnd, &update, FALSE))
        return false;
    PAINTSTRUCT ps{};
    // BeginPaint also validates the update area; without it Windows would keep sending WM_PAINT.
    BeginPaint(hwnd, &ps);
    // Bits 0x10 and 0x40 would reset the clip region here; nothing in this layer sets them.
    SetFlag(kExposed);
    WindowSystemInterface::HandleExposeEvent(GetWindow(), Region(lyr_FromRect(ps.rcPaint)));
    // Flushed before EndPaint, so the expose is delivered while the paint is still open.
    WindowSystemInterface::FlushWindowSystemEvents(kExcludeUserInput);
    EndPaint(hwnd, &ps);
    return true;
}

IntRect WindowsWindow::FrameGeometry_sys() const
{
    const HWND hwnd = m_data.m_hwnd;
    // A minimised window reports a placeholder position, so the rectangle it will restore to is
    // used instead.
    if (IsTopLevel_sys() && IsIconic(hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(hwnd, &placement);
        return lyr_FromRect(placement.rcNormalPosition);
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    IntRect frame = lyr_FromRect(r);
    // Win32 reports screen coordinates, but a child is positioned within its parent's client area.
    // Just the origin is converted; the size stays.
    if (const HWND parent = ::GetParent(hwnd); parent && !IsTopLevel_sys()) {
        POINT topLeft{r.left, r.top};
        ScreenToClient(parent, &topLeft);
        frame.MoveToXY(topLeft.x, topLeft.y);
    }
    return frame;
}

bool WindowsWindow::IsFullScreen_sys() const
{
    if (!IsTopLevel_sys())
        return false;
    const PlatformScreen* screen = GetScreen();
    if (!screen)
        return false;
    const Fields& f = m_data.m_frameMargins;
    // Takes the frame off and asks for an exact match with the screen, so a maximised window with
    // a title bar does not qualify: its client area is shorter than the screen.
    const IntRect client = FrameGeometry_sys().Inflated(f.GetLeft(), f.GetTop(), -f.GetRight(), -f.GetBottom());
    return client == screen->geometry();
}

void WindowsWindow::OnHandleGeometryChange()
{
    if (CheckFlag(kIgnoreGeometryChange) || !m_data.m_hwnd)
        return;
    const Fields& f = m_data.m_frameMargins;
    const IntRect geometry = FrameGeometry_sys().Inflated(f.GetLeft(), f.GetTop(), -f.GetRight(), -f.GetBottom());
    // Read before it is overwritten, because the shrink and move tests below compare against it.
    const IntRect old = m_data.m_geometry;
    m_data.m_geometry = geometry;
    PlatformWindow::SetGeometry(geometry);
    Window* window = GetWindow();
    WindowSystemInterface::HandleGeometryChange(window, geometry);

    const bool resized = geometry.GetSize() != old.GetSize();
    // Growing in one direction is enough to leave the expose to the system: 800 by 600 to 700 by
    // 650 counts as grown, to 700 by 600 as shrunk.
    const bool grew = geometry.GetWidth() > old.GetWidth() || geometry.GetHeight() > old.GetHeight();
    if (!CheckFlag(kNoShrinkExpose) && IsExposed() && resized && !grew) {
        // The native system exposes nothing when a window shrinks; the library still needs to redraw.
        SetFlag(kExposed);
        WindowSystemInterface::HandleExposeEvent(window, Region(0, 0, geometry.GetWidth(), geometry.GetHeight()));
    }
    // The screen is looked up again only when the top left corner moved; a resize from the right
    // or bottom edge never reports a new one.
    if (geometry.GetTopLeft() != old.GetTopLeft()) {
        PlatformScreen* screen = GetScreenForGeometry(geometry);
        if (screen && screen != GetScreen())
            WindowSystemInterface::HandleWindowScreenChanged(window, screen->screen());
    }
    if (CheckFlag(kDeliverOnGeometryChange))
        WindowSystemInterface::FlushWindowSystemEvents(kExcludeUserInput);
}

void WindowsWindow::OnHandleResized(int sizeType)
{
    switch (sizeType) {
    case SIZE_RESTORED:
        // SIZE_RESTORED also arrives for an ordinary resize, so the normal state is announced only
        // when the window was in another one. The state goes out before the geometry.
        if (IsFullScreen_sys())
            OnHandleWindowStateChange(WindowFullScreen);
        else if (m_windowState != WindowNormal && !CheckFlag(kKeepStateOnRestore))
            OnHandleWindowStateChange(WindowNormal);
        OnHandleGeometryChange();
        break;
    case SIZE_MINIMIZED:
        // Only the state is handled here; the stored geometry stays as it was before minimising.
        OnHandleWindowStateChange(WindowMinimized);
        break;
    case SIZE_MAXIMIZED:
        OnHandleWindowStateChange(WindowMaximized);
        OnHandleGeometryChange();
        break;
    default:
        break;
    }
}

void WindowsWindow::OnHandleWindowStateChange(WindowState state)
{
    m_windowState = state;
    SetFlag(kStateChanged);
    Window* window = GetWindow();
    WindowSystemInterface::HandleWindowStateChanged(window, state);
    // A minimised window shows nothing, so it is reported as hidden and delivered at once.
    if (state == WindowMinimized) {
        OnHandleHidden();
        WindowSystemInterface::FlushWindowSystemEvents(kExcludeUserInput);
        return;
    }
    if (state != WindowNormal && state != WindowMaximized && state != WindowFullScreen)
        return;
    // Layered windows get no WM_PAINT: expose them whole.
    bool queued = false;
    // The flag follows the region, so IsExposed() agrees with the event: a window with no area is
    // marked as not exposed. queued lets one flush at the end serve every window handled.
    const auto exposeWhole = [&queued](WindowsWindow* native) {
        const IntRect g = native->GetGeometry();
        const Region region(0, 0, g.GetWidth(), g.GetHeight());
        if (region.IsEmpty())
            native->ClearFlag(kExposed);
        else
            native->SetFlag(kExposed);
        WindowSystemInterface::HandleExposeEvent(native->GetWindow(), region);
        queued = true;
    };
    if (IsLayered())
        exposeWhole(this);
    for (Window* other : WinApplication::GetAllWindows()) {
        // The window itself was dealt with above, and a hidden one has nothing to redraw.
        if (other == window || !other->IsVisible())
            continue;
        WindowsWindow* native = GetWindowsWindowOf(other);
        if (native && native->IsLayered())
            exposeWhole(native);
    }
    if (queued)
        WindowSystemInterface::FlushWindowSystemEvents(kExcludeUserInput);
}

// An empty region is how the loss of exposure is announced. The flag is cleared first, so
// IsExposed() is already false when the event is handled.
void WindowsWindow::OnHandleHidden()
{
    ClearFlag(kExposed);
    WindowSystemInterface::HandleExposeEvent(GetWindow(), Region());
}

// force marks the window as exposed even for an empty region, which would otherwise clear the
// flag.
void WindowsWindow::FireExpose(const Region& region, bool force)
{
    if (!region.IsEmpty() || force)
        SetFlag(kExposed);
    else
        ClearFlag(kExposed);
    WindowSystemInterface::HandleExposeEvent(GetWindow(), region);
}

// Null covers a missing window, the desktop and foreign types, and a window whose platform handle
// is absent or of another class, so test the result before using it.
WindowsWindow* WindowsWindow::GetWindowsWindowOf(const Window* window)
{
    if (!window || window->GetType() == kTypeDesktop || window->GetType() == kTypeForeign)
        return nullptr;
    return dynamic_cast<WindowsWindow*>(window->GetHandle());
}

String WindowsWindow::FormatTitleText(const String& title)
{
    return PlatformWindow::FormatTitleText(title, " - ");
}

PlatformScreen* WindowsWindow::ScreenForGeometry(const IntRect& rect) const
{
    return GetScreenForGeometry(rect);
}

} // namespace LYR
