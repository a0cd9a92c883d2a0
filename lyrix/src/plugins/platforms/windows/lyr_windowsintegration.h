#pragma once

// The platform integration of Windows: the factory of native windows and of the application
// thread's GUI dispatcher, and the announcer of the monitors as screens. The static OpenGL context
// (WGL or EGL) comes later: until then contexts answer null.

#include "corelib/lyr_export.h"
#include "viewer/lyr_platformintegration.h"

#include <memory>

namespace LYR {

class WindowsIntegrationPrivate;
class WindowsStaticOpenGLContext;
class WindowsWindow;
struct WindowData;

class LYR_API WindowsIntegration : public PlatformIntegration
{
public:
    // Registers the blacklist resource, becomes the instance, lists and announces the screens.
    WindowsIntegration();
    // Destroys the screens; clears the instance.
    ~WindowsIntegration() override;

    // The live integration, or null.
    [[nodiscard]] static WindowsIntegration* GetInstance();

    // The native window of `window` (its flags, geometry and title); null when none can be made.
    // Top-level windows get their default hints stored back into the window.
    [[nodiscard]] PlatformWindow* CreatePlatformWindow(Window* window) const override;
    // Wraps already created window data in a new native window.
    [[nodiscard]] WindowsWindow* CreatePlatformWindowHelper(Window* window, const WindowData& data) const;
    [[nodiscard]] PlatformOpenGLContext* CreatePlatformOpenGLContext(OpenGLContext* context) const override;
    // A new parentless WindowsGuiEventDispatcher.
    [[nodiscard]] AbsEventDispatcher* CreateEventDispatcher() const override;

    // The process's static OpenGL context; none is made before the WGL and EGL contexts exist.
    [[nodiscard]] static WindowsStaticOpenGLContext* GetStaticOpenGLContext();

    void emitScreenAdded(PlatformScreen* screen, bool primary);
    void emitDestroyScreen(PlatformScreen* screen);

private:
    std::unique_ptr<WindowsIntegrationPrivate> m_d;
};

} // namespace LYR
