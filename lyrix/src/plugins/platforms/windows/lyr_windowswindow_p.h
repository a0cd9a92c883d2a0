#pragma once

// Native windows of library windows: the style computation (window flags to Win32 window and
// extended styles, with the default hints of top-level windows, and the frame margins of a style),
// the creation of the native window, and WindowsWindow, which owns it.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_namespace.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "viewer/lyr_platformwindow.h"

#include <w32/windef.h>
#include <w32/winuser.h>

namespace LYR {

class OpenGLContext;
class WindowsGLContext;

// The style computation for one creation.
struct WindowMakerData {
    unsigned m_flags = 0;          // the flags after the top-level defaults
    HWND m_parentHandle = nullptr; // the parent's native window, for a child
    int m_type = 0;                // low byte of the flags
    unsigned m_style = 0;
    unsigned m_exStyle = 0;
    bool m_topLevel = false;
    bool m_popup = false;
    bool m_dialog = false;
    bool m_tool = false;
    bool m_embedded = false;
};

// Styles for a window with `flags`; `topLevel` as Window::IsTopLevel; `maximumSize` the window's
// maximum size (a maximise box needs it unbounded, 16777215 x 16777215, or the customise hint).
[[nodiscard]] LYR_API WindowMakerData lyr_MakeWindowStyle(unsigned flags, bool topLevel, const Size& maximumSize);

// The frame margins of a style: AdjustWindowRectEx on an empty rectangle, as positive widths. A
// refused call fails lyr_Assert ("AdjustWindowRectEx").
[[nodiscard]] LYR_API Fields lyr_FrameMargins(unsigned style, unsigned exStyle);

class Window;

// What the window procedure needs of a native window: its state flags, the library window's
// native-event hook and the paint and size handlers. WindowsWindow is the real one; the handlers
// are virtual so that the procedure can be exercised on its own.
class LYR_API WindowsBaseWindow
{
public:
    // State flag: every message after the native-event hook goes to DefWindowProcW.
    static constexpr unsigned kDefaultProcedureOnly = 0x2000;

    WindowsBaseWindow() = default;
    virtual ~WindowsBaseWindow() = default;
    WindowsBaseWindow(const WindowsBaseWindow&) = delete;
    WindowsBaseWindow& operator=(const WindowsBaseWindow&) = delete;

    [[nodiscard]] unsigned GetStateFlags() const { return m_stateFlags; }
    void SetFlag(unsigned flag) { m_stateFlags |= flag; }
    void ClearFlag(unsigned flag) { m_stateFlags &= ~flag; }
    [[nodiscard]] bool CheckFlag(unsigned flag) const { return (m_stateFlags & flag) == flag; }

    [[nodiscard]] virtual HWND GetHWND() const { return nullptr; }
    // The native parent is none or the desktop.
    [[nodiscard]] bool IsTopLevel_sys() const;
    // The library window the records of this native window name; null when none.
    [[nodiscard]] virtual Window* GetLibraryWindow() const { return nullptr; }

    // The window's own native-event hook; true when it handled the message, `*result` its answer.
    virtual bool OnNativeEvent(const MSG& message, LRESULT* result) = 0;
    // WM_PAINT and WM_ERASEBKGND; true when handled.
    virtual bool OnHandleWmPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // WM_SIZE with its size type.
    virtual void OnHandleResized(int sizeType) = 0;

protected:
    unsigned m_stateFlags = 0x20000;
};

// What creating a native window produces and the native window keeps.
struct WindowData {
    unsigned m_flags = 0;
    IntRect m_geometry;    // client area in screen coordinates
    Fields m_frameMargins; // widths of the native frame
    Fields m_customMargins;
    HWND m_hwnd = nullptr; // null when creation failed
    bool m_embedded = false;
};

// The native window of a library window: one HWND, its geometry and frame, showing, and the
// paint, size and window-state handlers the window procedure calls.
class LYR_API WindowsWindow : public WindowsBaseWindow, public PlatformWindow
{
public:
    // State flag bits with an effect.
    static constexpr unsigned kResetClipA = 0x10;
    static constexpr unsigned kNoShrinkExpose = 0x20;
    static constexpr unsigned kResetClipB = 0x40;
    static constexpr unsigned kDeliverOnGeometryChange = 0x800;
    static constexpr unsigned kIgnoreGeometryChange = 0x1000;
    static constexpr unsigned kExposed = 0x10000;
    static constexpr unsigned kKeepStateOnRestore = 0x80000;

    // Takes the data and registers the handle with the WindowsContext.
    WindowsWindow(Window* window, const WindowData& data);
    // Destroys the native window and forgets its handle.
    ~WindowsWindow() override;

    // Forgets the handle without destroying the native window (a window that is not ours).
    void ReleaseHandle();
    // Records the context's platform context when it is a WGL one and gives the context the
    // global share context.
    void Initialize(OpenGLContext* context);
    [[nodiscard]] OpenGLContext* GetContext() const;
    // The drawing surface of this window for an EGL config, made by the static context on first
    // use; null (and `*error` set by the static context) when none can be made.
    [[nodiscard]] void* GetSurface(void* nativeConfig, int* error);

    // PlatformRenderingArea / PlatformWindow
    [[nodiscard]] void* GetWindowId() const override;
    [[nodiscard]] RenderingAreaFormat GetFormat() const override;
    void InvalidateRenderingArea() override;
    // Shows with SW_SHOWNORMAL whatever the state; hides with SW_HIDE.
    void SetVisible(bool visible) override;
    [[nodiscard]] bool IsEmbedded(const PlatformWindow* parent) const override;
    [[nodiscard]] bool IsExposed() const override;
    // A minimised (or hidden maximised) window keeps it as its restored rectangle.
    void SetGeometry(const IntRect& rect) override;
    [[nodiscard]] Fields GetFrameFields() const override;

    // WindowsBaseWindow
    [[nodiscard]] HWND GetHWND() const override { return m_data.m_hwnd; }
    [[nodiscard]] Window* GetLibraryWindow() const override { return GetWindow(); }
    // Asks the library window's OnNativeEvent with "windows_generic_MSG".
    bool OnNativeEvent(const MSG& message, LRESULT* result) override;
    bool OnHandleWmPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHandleResized(int sizeType) override;

    void OnHandleGeometryChange();
    void OnHandleWindowStateChange(WindowState state);
    void OnHandleHidden();
    void FireExpose(const Region& region, bool force);

    [[nodiscard]] bool IsLayered() const;
    [[nodiscard]] bool hasMouseCapture() const;
    void AboutToMakeCurrent() {}
    [[nodiscard]] WindowState GetNativeWindowState() const { return m_windowState; }
    [[nodiscard]] const WindowData& GetWindowData() const { return m_data; }

    // Null for a null window or one of type 17 or 33, else its platform window.
    [[nodiscard]] static WindowsWindow* GetWindowsWindowOf(const Window* window);
    [[nodiscard]] static String FormatTitleText(const String& title);
    // The screen a native window with that geometry belongs on (PlatformWindow's choice).
    [[nodiscard]] PlatformScreen* ScreenForGeometry(const IntRect& rect) const;

private:
    void DestroyWindow();
    // Full screen: a top-level window whose frame less its margins is its screen's geometry.
    [[nodiscard]] bool IsFullScreen_sys() const;
    [[nodiscard]] IntRect FrameGeometry_sys() const;

    WindowData m_data;
    WindowState m_windowState = WindowNormal;
    WindowsGLContext* m_glContext = nullptr;
    void* m_surface = nullptr;
};

// Creates the native window of `window` from the requested data (flags, geometry) and the
// formatted title: styles from the flags, the window's class, the frame around the requested
// client area. The result has no handle when CreateWindowExW fails.
[[nodiscard]] LYR_API WindowData lyr_CreateNativeWindow(Window* window, const WindowData& requested,
                                                        const String& title);

} // namespace LYR
