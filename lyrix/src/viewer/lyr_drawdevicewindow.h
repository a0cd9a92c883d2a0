#pragma once

// A window that is also a draw device and keeps a dirty region: update requests, exposes and
// explicit updates become draw events for exactly the dirty part. Application thread only.

#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_export.h"
#include "viewer/lyr_drawdevice.h"
#include "viewer/lyr_window.h"

namespace LYR {

class DrawDeviceWindowPrivate;
class DrawEvent;

class LYR_API DrawDeviceWindow : public Window, public DrawDevice
{
    LYR_OBJECT(DrawDeviceWindow, Window)
    LYR_SLOT("void UpdateWindow()", UpdateWindow)

public:
    ~DrawDeviceWindow() override;

    // Both bases answer these alike; the window's answers are the ones taken.
    using Window::GetDevicePixelRatio;
    using Window::GetHeight;
    using Window::GetWidth;

    // Add the whole window, a rectangle or a region to the dirty region; an exposed window then
    // asks for an update (a draw follows a few milliseconds later, requests coalesce).
    void UpdateWindow();
    void UpdateWindowRect(const IntRect& rect);
    void UpdateWindowRegion(const Region& region);
    // The part still to be drawn.
    [[nodiscard]] Region GetDirtyRegion() const;

    // DrawDevice
    [[nodiscard]] DrawEngine* GetDrawEngine() const override;
    [[nodiscard]] int GetMetric(DrawDeviceMetric metric) const override;

    bool OnEvent(ProcessEvent* event) override;

    DrawDeviceWindowPrivate& lyr_d();
    const DrawDeviceWindowPrivate& lyr_d() const;

protected:
    DrawDeviceWindow(DrawDeviceWindowPrivate& d, Window* parent);

    void OnExposeEvent(ExposeEvent* event) override;
    // Draws the event's region; nothing by default.
    virtual void OnDrawEvent(DrawEvent* event);

    friend class DrawDeviceWindowPrivate;
};

} // namespace LYR
