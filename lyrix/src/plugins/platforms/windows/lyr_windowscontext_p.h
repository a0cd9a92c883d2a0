#pragma once

// The native side of the WindowsContext: window classes, message-only windows, the HWND map and
// the screen's device context.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_string.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"

#include <w32/windef.h>
#include <w32/winuser.h>

#include <map>
#include <set>

namespace LYR {

class Window;
class WindowsBaseWindow;

// A native rectangle (right and bottom exclusive) as the library's rectangle.
inline IntRect lyr_FromRect(const RECT& r)
{
    IntRect rect;
    rect.InitCoords(r.left, r.top, r.right, r.bottom);
    return rect;
}

// Where the window procedure queues window-system records: by default the window-system queue
// (records name the native window's library window); tests put their own in.
class LYR_API WindowSystemRecordQueue
{
public:
    virtual ~WindowSystemRecordQueue() = default;
    virtual void HandleMouseEvent(WindowsBaseWindow* window, const IntPoint& local, const IntPoint& global,
                                  int buttons, int modifiers, int source) = 0;
    virtual void HandleCloseEvent(WindowsBaseWindow* window) = 0;
    // `window` null: no library window is active.
    virtual void HandleActivatedWindow(WindowsBaseWindow* window, int reason) = 0;
    virtual bool FlushWindowSystemEvents(int flags) = 0;
};

// Keyboard modifiers from GetKeyState: Shift 0x2000000, Control 0x4000000, Alt 0x8000000, either
// Windows key 0x10000000.
[[nodiscard]] LYR_API int lyr_QueryKeyboardModifiers();

// The window procedure of every class registered for library windows.
LRESULT CALLBACK windowsWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// What the class of a window is made of: its name, class style and whether it has an icon.
struct WindowClassTraits {
    String m_name;
    unsigned m_style = 0;
    bool m_icon = false;
};

// The class for a window of type `type` (low byte of the flags) with window flags `flags`; `openGL`
// when the window's rendering-area type is OpenGL.
[[nodiscard]] LYR_API WindowClassTraits lyr_WindowClassFor(int type, unsigned flags, bool openGL);

class LYR_API WindowsContextPrivate
{
public:
    // Takes the screen's device context and its vertical DPI.
    WindowsContextPrivate();
    // Unregisters every class registered here (failures ignored); releases the device context.
    ~WindowsContextPrivate();
    WindowsContextPrivate(const WindowsContextPrivate&) = delete;
    WindowsContextPrivate& operator=(const WindowsContextPrivate&) = delete;

    [[nodiscard]] HDC GetDisplayContext() const { return m_displayContext; }
    [[nodiscard]] int GetDisplayDpiY() const { return m_dpiY; }

    // Registers (once) a class of the process's module. Whether the names are taken by another
    // procedure is decided at the first registration of the process; when they are, every name gets
    // the decimal address of `proc` appended. Returns the name registered. A refused registration
    // fails lyr_Assert ("atom").
    String RegisterWindowClass(String name, WNDPROC proc, unsigned style, HBRUSH brush, bool icon);
    // Registers the class of `traits` with windowsWndProc and the window-colour brush.
    String RegisterWindowClass(const WindowClassTraits& traits);
    // A message-only window of a class registered with `proc` (DefWindowProcW when null), class
    // style 0, no brush and no icon.
    HWND CreateDummyWindow(const String& className, const char16_t* windowName, WNDPROC proc, unsigned style);

    void AddWindow(HWND hwnd, WindowsBaseWindow* window);
    void RemoveWindow(HWND hwnd);
    [[nodiscard]] WindowsBaseWindow* FindWindow(HWND hwnd) const;
    // The window of the handle, else of its nearest ancestor that has one, else null.
    [[nodiscard]] WindowsBaseWindow* FindClosestPlatformWindow(HWND hwnd) const;

    [[nodiscard]] const std::set<String>& GetRegisteredClasses() const { return m_classes; }

    // The queue records go to; null for the window-system queue. Not owned.
    void SetRecordQueue(WindowSystemRecordQueue* queue);
    // The library window's class (a null window fails lyr_Assert): CS_OWNDC for an OpenGL window
    // or the own-DC hint, icons and save-bits by type.
    String RegisterWindowClass(const Window* window);

    // The window procedure's work for a known window: the native-event hook, then (unless the
    // window leaves everything to DefWindowProcW) paint, mouse, close, size and focus. Returns
    // whether the message was handled; `*result` is its answer then.
    bool ProcessMessage(WindowsBaseWindow* window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT* result);
    // The window that last became active through focus messages, or null.
    [[nodiscard]] WindowsBaseWindow* GetActiveWindow() const { return m_activeWindow; }

private:
    // Queues a mouse record; for the X-button messages flushes the queue and returns its answer.
    LRESULT TranslateMouseEvent(WindowsBaseWindow* window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void HandleFocus(WindowsBaseWindow* window, UINT message);

    std::set<String> m_classes;
    std::map<HWND, WindowsBaseWindow*> m_windows;
    WindowSystemRecordQueue* m_records;
    WindowsBaseWindow* m_activeWindow = nullptr;
    HDC m_displayContext = nullptr;
    int m_dpiY = 96;
};

} // namespace LYR
