#pragma once

// The platform integration of Windows: the factory of native windows and of the application
// thread's GUI dispatcher, and the announcer of the monitors as screens; the owner of the static
// OpenGL context (WGL or EGL), through which platform OpenGL contexts are made.

#include "corelib/lyr_export.h"
#include "viewer/lyr_platformintegration.h"

// The module handle, as the platform layer declares it (HMODULE).
struct HINSTANCE__;

#include <memory>

namespace LYR {

class OpenGLContext;
class PlatformOpenGLContext;
class WindowsIntegrationPrivate;
class WindowsWindow;
struct WindowData;

// The process-wide object that makes the platform OpenGL contexts of one implementation (WGL over
// desktop or software OpenGL, or EGL).
class LYR_API WindowsStaticOpenGLContext
{
public:
    WindowsStaticOpenGLContext() = default;
    virtual ~WindowsStaticOpenGLContext() = default;
    WindowsStaticOpenGLContext(const WindowsStaticOpenGLContext&) = delete;
    WindowsStaticOpenGLContext& operator=(const WindowsStaticOpenGLContext&) = delete;

    // A new platform context for `context`; the library context owns it.
    [[nodiscard]] virtual PlatformOpenGLContext* CreateContext(OpenGLContext* context) = 0;
    // The module (HMODULE) of the OpenGL library in use.
    [[nodiscard]] virtual HINSTANCE__* GetModuleHandle() const = 0;
    // 0 desktop OpenGL, 1 OpenGL ES.
    [[nodiscard]] virtual int GetModuleType() const = 0;
    [[nodiscard]] virtual bool SupportsThreadedOpenGL() const { return false; }
    // The drawing surface of a native window (EGL); null here.
    [[nodiscard]] virtual void* CreateWindowSurface(void* nativeWindow, void* nativeConfig, int* error)
    {
        (void)nativeWindow;
        (void)nativeConfig;
        (void)error;
        return nullptr;
    }
    virtual void DestroyWindowSurface(void* surface) { (void)surface; }
};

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
    // The static context's new platform context for `context`; null for a null context or without
    // a static context.
    [[nodiscard]] PlatformOpenGLContext* CreatePlatformOpenGLContext(OpenGLContext* context) const override;
    // A new parentless WindowsGuiEventDispatcher.
    [[nodiscard]] AbsEventDispatcher* CreateEventDispatcher() const override;

    // The process's static OpenGL context, chosen from the request and the supported set and
    // made on the first call; null without an integration or when no implementation gives one
    // (the choice is made again at the next call then).
    [[nodiscard]] static WindowsStaticOpenGLContext* GetStaticOpenGLContext();

    void emitScreenAdded(PlatformScreen* screen, bool primary);
    void emitDestroyScreen(PlatformScreen* screen);

private:
    std::unique_ptr<WindowsIntegrationPrivate> m_d;
};

} // namespace LYR
