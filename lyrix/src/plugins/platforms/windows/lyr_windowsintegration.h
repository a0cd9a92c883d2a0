#pragma once

// The platform integration of Windows: the factory of the application thread's GUI dispatcher
// and the announcer of the monitors as screens. Native windows and the static OpenGL context (WGL
// or EGL) come later: until then windows and contexts answer null.

#include "corelib/lyr_export.h"
#include "viewer/lyr_platformintegration.h"

#include <memory>

namespace LYR {

class WindowsIntegrationPrivate;
class WindowsStaticOpenGLContext;

class LYR_API WindowsIntegration : public PlatformIntegration
{
public:
    // Registers the blacklist resource, becomes the instance, lists and announces the screens.
    WindowsIntegration();
    // Destroys the screens; clears the instance.
    ~WindowsIntegration() override;

    // The live integration, or null.
    [[nodiscard]] static WindowsIntegration* GetInstance();

    [[nodiscard]] PlatformWindow* CreatePlatformWindow(Window* window) const override;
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
