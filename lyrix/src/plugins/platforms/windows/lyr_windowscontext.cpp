/*
 * Registers the window classes of library windows, keeps the map from native handles to platform
 * windows, and turns native messages into window-system records. A message enters at
 * windowsWndProc, which reaches the context through one process-wide pointer, looks the handle up
 * and passes it to ProcessMessage; what that leaves unhandled goes to DefWindowProcW. Records
 * leave through a replaceable queue, by default the library's own. A handle must be added to the
 * map before its messages reach the library, and removed before its window object dies, because
 * the map holds plain pointers.
 */
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"

#include "plugins/platforms/windows/lyr_windowswindow_p.h"

#include "corelib/lyr_global.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <w32/libloader.h>
#include <w32/wingdi.h>

#include <atomic>
#include <cstdint>

namespace LYR {

namespace {

// Read by the window procedure, which has no other way to the context and must cope with null
// before the first context and after the last.
std::atomic<WindowsContext*> g_context{nullptr};

// Whether another procedure already holds the class names: decided once per process, at the first
// registration (0 undecided, 1 free, 2 taken).
std::atomic<int> g_namesTaken{0};

// Window types and hints the class choice looks at.
constexpr int kClassTypeDialog = 3;
constexpr int kClassTypePopup = 9;
constexpr int kClassTypeTool = 11;
constexpr int kClassTypeToolTip = 13;
// Hints are tested on the whole flags value; they lie above the low byte, which holds the type.
constexpr unsigned kClassOwnDcHint = 0x200;
constexpr unsigned kClassSystemMenuHint = 0x2000;

constexpr int kShiftModifier = 0x2000000;
constexpr int kControlModifier = 0x4000000;
constexpr int kAltModifier = 0x8000000;
constexpr int kMetaModifier = 0x10000000;
// The reason an activated-window record gives for a focus change.
constexpr int kActivatedByFocus = 7;

// Client-area mouse messages, the wheel excepted: their lParam is a client position.
bool lyr_IsClientMouseMessage(UINT message)
{
    // Two ranges are needed because the wheel lies between them: 0x200 to 0x209 are move and the
    // first three buttons, 0x20A is WM_MOUSEWHEEL, 0x20B to 0x20D are the X buttons.
    return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) ||
           (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK);
}

// Wheel, non-client mouse and hit-test messages carry a screen position in lParam.
bool lyr_HasScreenPointInLParam(UINT message)
{
    return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL || message == WM_NCHITTEST ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// Records go to the window-system queue, naming the native window's library window.
class SystemRecordQueue : public WindowSystemRecordQueue
{
public:
    // A null window is passed on as a null library window instead of being dropped.
    void HandleMouseEvent(WindowsBaseWindow* window, const IntPoint& local, const IntPoint& global, int buttons,
                          int modifiers, int source) override
    {
        WindowSystemInterface::HandleMouseEvent(window ? window->GetLibraryWindow() : nullptr, local, global,
                                                buttons, modifiers, source);
    }
    void HandleCloseEvent(WindowsBaseWindow* window) override
    {
        WindowSystemInterface::HandleCloseEvent(window ? window->GetLibraryWindow() : nullptr);
    }
    void HandleActivatedWindow(WindowsBaseWindow* window, int reason) override
    {
        WindowSystemInterface::HandleActivatedWindow(window ? window->GetLibraryWindow() : nullptr, reason);
    }
    bool FlushWindowSystemEvents(int flags) override
    {
        return WindowSystemInterface::FlushWindowSystemEvents(flags);
    }
};

WindowSystemRecordQueue* lyr_SystemRecordQueue()
{
    static SystemRecordQueue* queue = new SystemRecordQueue; // stateless; used until the process ends
    return queue;
}

} // namespace

bool WindowsBaseWindow::IsTopLevel_sys() const
{
    // A window parented directly to the desktop counts as top-level too, not just one without a
    // parent.
    const HWND parent = GetParent(GetHWND());
    return !parent || parent == GetDesktopWindow();
}

// The name spells out everything that distinguishes one class from another, since registration
// later recognises a class by name alone. A popup (9) without hints gives
// TypeWindowTypePopupSaveBits, a tool window (11) with OpenGL gives
// TypeWindowTypeToolSaveBitsOwnDC, and an ordinary window gives TypeWindowIcon. A new trait must
// therefore add its own part to the name.
WindowClassTraits lyr_WindowClassFor(int type, unsigned flags, bool openGL)
{
    WindowClassTraits traits;
    traits.m_style = CS_DBLCLKS;
    if (openGL || (flags & kClassOwnDcHint))
        traits.m_style |= CS_OWNDC;
    traits.m_icon = true;
    // CS_SAVEBITS lets the system keep the screen image under the window and restore it
    // afterwards, which suits small windows shown briefly.
    if (type == kClassTypePopup || type == kClassTypeTool || type == kClassTypeToolTip) {
        traits.m_style |= CS_SAVEBITS;
        traits.m_icon = false;
    } else if (type == kClassTypeDialog) {
        traits.m_icon = (flags & kClassSystemMenuHint) != 0;
    }
    traits.m_name = "TypeWindow";
    if (type == kClassTypePopup)
        traits.m_name += "TypePopup";
    else if (type == kClassTypeTool)
        traits.m_name += "TypeTool";
    else if (type == kClassTypeToolTip)
        traits.m_name += "TypeToolTip";
    if (traits.m_style & CS_SAVEBITS)
        traits.m_name += "SaveBits";
    if (traits.m_style & CS_OWNDC)
        traits.m_name += "OwnDC";
    if (traits.m_icon)
        traits.m_name += "Icon";
    return traits;
}

WindowsContextPrivate::WindowsContextPrivate() : m_records(lyr_SystemRecordQueue())
{
    m_displayContext = GetDC(nullptr);
    // Without a device context the DPI keeps its default of 96.
    if (m_displayContext)
        m_dpiY = GetDeviceCaps(m_displayContext, LOGPIXELSY);
}

WindowsContextPrivate::~WindowsContextPrivate()
{
    // Windows refuses to unregister a class while a window of it still exists, so windows should
    // be gone by now.
    const HINSTANCE module = GetModuleHandleW(nullptr);
    for (const String& name : m_classes)
        UnregisterClassW(WString(name).c_str(), module); // failures are of no consequence here
    if (m_displayContext)
        ReleaseDC(nullptr, m_displayContext);
}

String WindowsContextPrivate::RegisterWindowClass(String name, WNDPROC proc, unsigned style, HBRUSH brush,
                                                  bool icon)
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    // The first name registered decides for the whole process, whether it belongs to a library
    // window or a dummy window. The exchange succeeds only from 0, so when two threads get here
    // together the first decision stands and both read the same value below.
    if (g_namesTaken.load() == 0) {
        WNDCLASSW existing{};
        const bool taken = GetClassInfoW(module, WString(name).c_str(), &existing) && existing.lpfnWndProc != proc;
        int undecided = 0;
        g_namesTaken.compare_exchange_strong(undecided, taken ? 2 : 1);
    }
    // The suffix must be added before the lookup, because m_classes holds final names. With the
    // procedure at 0x1000, TypeWindowIcon becomes TypeWindowIcon4096.
    if (g_namesTaken.load() == 2)
        name += static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(proc));
    // Style, brush, icon and procedure are not compared with the earlier registration, so callers
    // must not reuse a name for a different class.
    if (m_classes.count(name))
        return name;

    // Held in a local because lpszClassName points into it until RegisterClassExW has run.
    const WString wideName(name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = wideName.c_str();
    // The module's own icon resource is preferred. When it is absent the shared system application
    // icon is used and hIconSm stays null, which leaves the small icon to the system.
    if (icon) {
        wc.hIcon = static_cast<HICON>(
            LoadImageW(module, u"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_DEFAULTCOLOR));
        if (wc.hIcon) {
            wc.hIconSm =
                static_cast<HICON>(LoadImageW(module, u"IDI_ICON1", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        } else {
            wc.hIcon = static_cast<HICON>(
                LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        }
    }
    if (!RegisterClassExW(&wc))
        lyr_Assert("atom", __FILE__, __LINE__);
    m_classes.insert(name);
    return name;
}

String WindowsContextPrivate::RegisterWindowClass(const WindowClassTraits& traits)
{
    return RegisterWindowClass(traits.m_name, &windowsWndProc, traits.m_style, GetSysColorBrush(COLOR_WINDOW),
                               traits.m_icon);
}

String WindowsContextPrivate::RegisterWindowClass(const Window* window)
{
    if (!window)
        lyr_Assert("window", __FILE__, __LINE__);
    // The low byte is the type and the full value still carries the hints: flags 0x2003 mean a
    // dialog (3) with the system-menu hint 0x2000, so its class gets an icon.
    const int flags = window->GetFlags();
    return RegisterWindowClass(lyr_WindowClassFor(flags & 0xFF, static_cast<unsigned>(flags),
                                                  window->GetRenderingAreaType() == RenderingArea::OpenGLArea));
}

void WindowsContextPrivate::SetRecordQueue(WindowSystemRecordQueue* queue)
{
    // Null selects the default queue, so m_records is never null and is used unchecked.
    m_records = queue ? queue : lyr_SystemRecordQueue();
}

HWND WindowsContextPrivate::CreateDummyWindow(const String& className, const char16_t* windowName, WNDPROC proc,
                                              unsigned style)
{
    // The returned name must be used for creation, as it may carry the procedure's address as a
    // suffix.
    const String name = RegisterWindowClass(className, proc ? proc : &DefWindowProcW, 0, nullptr, false);
    return CreateWindowExW(0, WString(name).c_str(), windowName, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void WindowsContextPrivate::AddWindow(HWND hwnd, WindowsBaseWindow* window)
{
    // Adding a handle again replaces its earlier window.
    m_windows[hwnd] = window;
}

void WindowsContextPrivate::RemoveWindow(HWND hwnd)
{
    // Removing an unknown handle does nothing.
    const auto it = m_windows.find(hwnd);
    if (it == m_windows.end())
        return;
    if (m_activeWindow == it->second)
        m_activeWindow = nullptr; // never keep a window that is gone
    m_windows.erase(it);
}

WindowsBaseWindow* WindowsContextPrivate::FindWindow(HWND hwnd) const
{
    const auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second;
}

WindowsBaseWindow* WindowsContextPrivate::FindClosestPlatformWindow(HWND hwnd) const
{
    // The handle may be a native child control that has no entry of its own. GetParent also yields
    // the owner of an owned popup, so the walk can cross from a popup to its owner.
    for (HWND h = hwnd; h; h = GetParent(h))
        if (WindowsBaseWindow* window = FindWindow(h))
            return window;
    return nullptr;
}

int lyr_QueryKeyboardModifiers()
{
    // The sign bit of GetKeyState means the key is down, as of the message being handled and not
    // of this instant. Control with Shift gives 0x6000000.
    const auto down = [](int key) { return GetKeyState(key) < 0; };
    int modifiers = 0;
    if (down(VK_SHIFT))
        modifiers |= kShiftModifier;
    if (down(VK_CONTROL))
        modifiers |= kControlModifier;
    if (down(VK_MENU))
        modifiers |= kAltModifier;
    if (down(VK_LWIN) || down(VK_RWIN))
        modifiers |= kMetaModifier;
    return modifiers;
}

bool WindowsContextPrivate::ProcessMessage(WindowsBaseWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam, LRESULT* result)
{
    *result = 0;
    // The hook expects a full MSG, but a window procedure is not given the point, so it is rebuilt
    // here in screen coordinates.
    MSG native{hwnd, message, wParam, lParam, 0, {}};
    if (lyr_IsClientMouseMessage(message)) {
        // The GET_ macros sign-extend, which matters for points left of or above the origin: a low
        // word of 0xFFF6 is -10, not 65526.
        native.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &native.pt);
    } else if (lyr_HasScreenPointInLParam(message)) {
        native.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    } else {
        GetCursorPos(&native.pt);
    }
    // The hook runs before the state flag is tested, so even a window that leaves everything to
    // the default procedure can intercept messages.
    if (window->OnNativeEvent(native, result))
        return true;
    if (window->GetStateFlags() & WindowsBaseWindow::kDefaultProcedureOnly)
        return false;

    switch (message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        return window->OnHandleWmPaint(hwnd, message, wParam, lParam);
    case WM_MOUSEWHEEL:
        return true; // library windows take no wheel
    case WM_CLOSE:
        m_records->HandleCloseEvent(window);
        return true; // the native window stays; the library window decides
    case WM_SIZE:
        window->OnHandleResized(static_cast<int>(wParam));
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        HandleFocus(window, message);
        return true;
    default:
        break;
    }
    // WM_MOUSELEAVE lies outside the client ranges and has to be named separately.
    if (lyr_IsClientMouseMessage(message) || message == WM_MOUSELEAVE) {
        *result = TranslateMouseEvent(window, hwnd, message, wParam, lParam);
        return true;
    }
    return false;
}

LRESULT WindowsContextPrivate::TranslateMouseEvent(WindowsBaseWindow* window, HWND hwnd, UINT message,
                                                   WPARAM wParam, LPARAM lParam)
{
    const IntPoint local(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    POINT global{local.GetX(), local.GetY()};
    ClientToScreen(hwnd, &global);
    int buttons = 0;
    // The wParam bits show the buttons held after the event, so a release no longer includes its
    // own button. Left and right together give 3. Its Shift and Control bits are ignored, since
    // modifiers come from the key state.
    if (wParam & MK_LBUTTON)
        buttons |= 1;
    if (wParam & MK_RBUTTON)
        buttons |= 2;
    if (wParam & MK_MBUTTON)
        buttons |= 4;
    if (wParam & MK_XBUTTON1)
        buttons |= 8;
    if (wParam & MK_XBUTTON2)
        buttons |= 16;
    m_records->HandleMouseEvent(window, local, IntPoint(global.x, global.y), buttons, lyr_QueryKeyboardModifiers(),
                                0);
    // Windows expects a nonzero answer for a handled X-button message, so the queue is flushed at
    // once to learn the result.
    if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK)
        return m_records->FlushWindowSystemEvents(0) ? 1 : 0;
    return 0;
}

void WindowsContextPrivate::HandleFocus(WindowsBaseWindow* window, UINT message)
{
    WindowsBaseWindow* active = window;
    if (message == WM_KILLFOCUS) {
        // During WM_KILLFOCUS the focus already names the gaining window (null for another program).
        WindowsBaseWindow* gaining = FindClosestPlatformWindow(GetFocus());
        active = gaining != window ? gaining : nullptr;
    }
    // Moving the focus from library window A to B yields one record: A's WM_KILLFOCUS already
    // reports B, and B's WM_SETFOCUS then finds B active and stops here.
    if (active == m_activeWindow)
        return;
    // Stored before the record is queued, so a focus message arriving during that call is compared
    // with the new state.
    m_activeWindow = active;
    m_records->HandleActivatedWindow(active, kActivatedByFocus);
}

LRESULT CALLBACK windowsWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowsContext* context = WindowsContext::GetInstance();
    if (context) {
        WindowsContextPrivate& d = context->lyr_d();
        // Handles not yet added, or already removed, fall through to the default procedure.
        if (WindowsBaseWindow* window = d.FindWindow(hwnd)) {
            LRESULT result = 0;
            if (d.ProcessMessage(window, hwnd, message, wParam, lParam, &result))
                return result;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

WindowsContext::WindowsContext() : m_d(new WindowsContextPrivate)
{
    // Published only once the private part exists, since the window procedure dereferences it
    // straight away.
    g_context.store(this);
}

WindowsContext::~WindowsContext()
{
    // The screens go first, while the private part and its device context still exist.
    m_screenManager.ClearScreens();
    m_d.reset();
    WindowsContext* self = this;
    // Clears the pointer only if it still names this object, so a context created later stays
    // registered.
    g_context.compare_exchange_strong(self, nullptr);
}

WindowsContext* WindowsContext::GetInstance()
{
    return g_context.load();
}

WindowsContextPrivate& WindowsContext::lyr_d()
{
    return *m_d;
}

const WindowsContextPrivate& WindowsContext::lyr_d() const
{
    return *m_d;
}

} // namespace LYR
