#pragma once

// The library's platform-neutral window: geometry, title, flags, state, requested format,
// screen, visibility and exposure. It owns the platform window that the platform integration
// makes for it between Create and Destroy, and dispatches window-system events to one virtual
// handler each. A window belongs to the application (GUI) thread.

#include "corelib/kernel/lyr_flags.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_namespace.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "viewer/lyr_renderingarea.h"

namespace LYR {

class ExposeEvent;
class MouseEvent;
class OpenGLContextInterface;
class PlatformWindow;
class ResizeEvent;
class Screen;
class ShowEvent;
class WindowPrivate;

// The low byte of window flags is the type; the other bits are hints.
enum WindowType : int {
    TypeWindow = 0x1,
    TypeDialog = 0x3,
    TypeSheet = 0x5,
    TypePopup = 0x9,
    TypeTool = 0xB,
    TypeToolTip = 0xD,
    TypeSplashScreen = 0xF,
    TypeDesktop = 0x11,
    TypeForeignWindow = 0x21,
    TypeMask = 0xFF,
};

class LYR_API Window : public Object, public RenderingArea
{
    LYR_OBJECT(Window, Object)

public:
    enum VisibilityState : int {
        VisibilityHidden = 0,
        VisibilityWindowed = 2,
        VisibilityMinimized = 3,
        VisibilityMaximized = 4,
        VisibilityFullScreen = 5,
    };
    LYR_ENUM("VisibilityState", VisibilityState)

    LYR_SIGNAL("void WindowStateModified(WindowState windowState)", WindowStateModified)
    LYR_SIGNAL("void VisibilityModified(Window::VisibilityState visibility)", VisibilityModified)
    LYR_SIGNAL("void WindowTitleModified(const String& title)", WindowTitleModified)

    static constexpr int kMaximumExtent = 16777215;

    // Child of `parent` (object and window parent); without one, the application's first screen.
    explicit Window(Window* parent = nullptr);
    // A top-level window on `screen` (the first screen when null).
    explicit Window(Screen* screen);
    // Destroys the platform window (a wrapper over a foreign handle is deleted, the foreign
    // window left alive) and leaves the application's window list.
    ~Window() override;

    // Makes the platform window through the platform integration, the parent's first. A null
    // answer fails lyr_Assert ("m_pPlatformWindow").
    void Create();
    // Wraps an existing native window for the OpenGL context `context` belongs to (may be null).
    void Create(void* nativeHandle, OpenGLContextInterface* context);
    // Deletes the platform window; the last visible top-level window may quit the application.
    void Destroy();

    [[nodiscard]] PlatformWindow* GetHandle() const;
    [[nodiscard]] Window* GetParent() const;
    [[nodiscard]] bool IsTopLevel() const;
    // The screen of the top-level ancestor.
    [[nodiscard]] Screen* GetScreen() const;
    // The platform window's, else the stored one.
    [[nodiscard]] IntRect GetGeometry() const;
    [[nodiscard]] IntPoint GetPosition() const;
    [[nodiscard]] int GetWidth() const;
    [[nodiscard]] int GetHeight() const;
    [[nodiscard]] Size GetMinimumSize() const;
    [[nodiscard]] int GetMinimumWidth() const;
    [[nodiscard]] int GetMinimumHeight() const;
    [[nodiscard]] Size GetMaximumSize() const;
    [[nodiscard]] int GetMaximumWidth() const;
    [[nodiscard]] int GetMaximumHeight() const;
    [[nodiscard]] String GetTitleText() const;
    [[nodiscard]] Flags<WindowType> GetFlags() const;
    [[nodiscard]] WindowType GetType() const;
    [[nodiscard]] WindowState GetWindowState() const;
    [[nodiscard]] bool IsVisible() const;
    [[nodiscard]] bool IsExposed() const;
    [[nodiscard]] RenderingAreaFormat GetQueriedFormat() const;
    [[nodiscard]] double GetDevicePixelRatio() const;
    // Not supported: always fails lyr_Assert ("false"); use GetHandle.
    [[noreturn]] void* GetHWND() const;

    void SetGeometry(const IntRect& rect);
    void SetGeometry(int x, int y, int width, int height);
    void SetPosition(const IntPoint& position);
    void SetPosition(int x, int y);
    void SetSize(const Size& size);
    void SetSize(int width, int height);
    void SetTitleText(const String& title);
    // An existing platform window is not told.
    void SetFlags(Flags<WindowType> flags);
    void SetWindowState(WindowState state);
    void SetVisible(bool visible);
    void SetFormat(const RenderingAreaFormat& format);
    void SetRenderingAreaType(RenderingArea::RenderingAreaType type);
    // Does nothing.
    void SetScreen(Screen* screen);
    // An update request (type 30) arrives a few milliseconds later; requests coalesce. Only on the
    // application thread (lyr_Assert_X otherwise).
    void InquiryUpdate();

    // RenderingArea
    [[nodiscard]] RenderingAreaFormat GetFormat() const override;
    [[nodiscard]] PlatformRenderingArea* GetRenderingAreaHandle() const override;
    [[nodiscard]] RenderingAreaType GetRenderingAreaType() const override;
    [[nodiscard]] Size GetSize() const override;
    void Update() override;
    void UpdateSelectionGL() override;

    bool OnEvent(ProcessEvent* event) override;

    // Signals.
    void WindowStateModified(WindowState windowState);
    void VisibilityModified(Window::VisibilityState visibility);
    void WindowTitleModified(const String& title);

    WindowPrivate& lyr_d();
    const WindowPrivate& lyr_d() const;

protected:
    Window(WindowPrivate& d, Window* parent);

    // Each default marks the event rejected.
    virtual void OnMouseLButtonDownEvent(MouseEvent* event);
    virtual void OnMouseLButtonUpEvent(MouseEvent* event);
    virtual void OnMouseRButtonDownEvent(MouseEvent* event);
    virtual void OnMouseRButtonUpEvent(MouseEvent* event);
    virtual void OnMouseMButtonDownEvent(MouseEvent* event);
    virtual void OnMouseMButtonUpEvent(MouseEvent* event);
    virtual void OnMouseMoveEvent(MouseEvent* event);
    virtual void OnShowEvent(ShowEvent* event);
    virtual void OnResizeEvent(ResizeEvent* event);
    virtual void OnExposeEvent(ExposeEvent* event);

public:
    // Asked first by the native window procedure with `eventType` "windows_generic_MSG",
    // `message` the native message record; true when handled, `*result` the answer. False.
    virtual bool OnNativeEvent(const String& eventType, void* message, long* result);
};

} // namespace LYR
