#pragma once

// The factory through which platform-neutral classes get their operating-system counterparts.
// One integration per process; the application installs it and removes it before deleting it.

#include "corelib/lyr_export.h"

namespace LYR {

class AbsEventDispatcher;
class OffRenderingArea;
class OpenGLContext;
class PlatformOffscreenSurface;
class PlatformOpenGLContext;
class PlatformScreen;
class PlatformWindow;
class Screen;
class Window;

class LYR_API PlatformIntegration
{
public:
    PlatformIntegration() = default;
    virtual ~PlatformIntegration();
    PlatformIntegration(const PlatformIntegration&) = delete;
    PlatformIntegration& operator=(const PlatformIntegration&) = delete;

    virtual PlatformWindow* CreatePlatformWindow(Window* window) const = 0;
    // The platform context for the context's requested format and share context; null when none
    // can be made. The default reports that it has none.
    virtual PlatformOpenGLContext* CreatePlatformOpenGLContext(OpenGLContext* context) const;
    virtual PlatformOffscreenSurface* CreatePlatformOffscreenSurface(OffRenderingArea* area) const;
    virtual AbsEventDispatcher* CreateEventDispatcher() const = 0;
    virtual void Initialize();
    virtual void Destroy();

    // Takes every entry equal to `screen` out of the application's screen list; deletes nothing.
    static void RemoveScreen(Screen* screen);

protected:
    // Creates the Screen of a platform screen and lists it, first when `primary`.
    void ScreenAdded(PlatformScreen* screen, bool primary);
    // Unlists and deletes the platform screen's Screen, then deletes the platform screen.
    void DestroyScreen(PlatformScreen* screen);
    // Not supported: always a failed assertion.
    [[noreturn]] void SetFirstScreen(PlatformScreen* screen);
};

// The process's integration (not owned), null while none is installed.
[[nodiscard]] LYR_API PlatformIntegration* lyr_GetPlatformIntegration();
LYR_API void lyr_SetPlatformIntegration(PlatformIntegration* integration);

} // namespace LYR
