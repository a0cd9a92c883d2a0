#pragma once

// An off-screen surface tied to a screen, on which OpenGL contexts can be made current without a
// visible window: a hidden 1 x 1 window that is not one of the application's windows. The object
// may be made on any thread; Create must run on the application thread.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "viewer/lyr_renderingarea.h"

namespace LYR {

class OffRenderingAreaPrivate;
class PlatformOffscreenSurface;
class Screen;

class LYR_API OffRenderingArea : public Object, public RenderingArea
{
    LYR_OBJECT(OffRenderingArea, Object)
    LYR_SIGNAL("void ScreenModified(Screen* screen)", ScreenModified)
    LYR_PRIVATE_SLOT("void ScreenDestroyed(Object* object)", ScreenDestroyed)

public:
    // On `screen`, or the application's first screen when null; without any fails lyr_Assert
    // ("d.m_pScreen").
    explicit OffRenderingArea(Screen* screen = nullptr);
    // Destroys the area.
    ~OffRenderingArea() override;

    // Nothing when the area exists. Off the application thread throws BugcheckException and makes
    // nothing. Sends a PlatformRenderingAreaEvent "created" to this object.
    void Create();
    // Sends a PlatformRenderingAreaEvent "about to be destroyed" (also when nothing exists), then
    // deletes what Create made.
    void Destroy();
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] Screen* GetScreen() const;
    // Null stands for the first screen; a change re-creates an existing area there and emits
    // ScreenModified.
    void SetScreen(Screen* screen);
    // Takes effect at the next Create.
    void SetFormat(const RenderingAreaFormat& format);
    [[nodiscard]] RenderingAreaFormat GetRequestedFormat() const;
    [[nodiscard]] PlatformOffscreenSurface* GetHandle() const;

    // RenderingArea
    [[nodiscard]] RenderingAreaFormat GetFormat() const override;
    [[nodiscard]] PlatformRenderingArea* GetRenderingAreaHandle() const override;
    [[nodiscard]] RenderingAreaType GetRenderingAreaType() const override;
    [[nodiscard]] Size GetSize() const override;
    void Update() override;
    void UpdateSelectionGL() override;

    // Signal.
    void ScreenModified(Screen* screen);

    OffRenderingAreaPrivate& lyr_d();
    const OffRenderingAreaPrivate& lyr_d() const;

private:
    void ScreenDestroyed(Object* object);
};

} // namespace LYR
