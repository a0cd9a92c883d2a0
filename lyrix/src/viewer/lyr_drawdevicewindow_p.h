#pragma once

// Private part of LYR::DrawDeviceWindow. Internal to the library and its tests; subclasses
// extend it.

#include "corelib/kernel/lyr_region.h"
#include "viewer/lyr_drawdevicewindow.h"
#include "viewer/lyr_window_p.h"

namespace LYR {

class LYR_API DrawDeviceWindowPrivate : public WindowPrivate
{
public:
    DrawDeviceWindowPrivate();
    ~DrawDeviceWindowPrivate() override;

    // Around the draw event of one part; nothing here.
    virtual void BeginDraw(const Region& region);
    virtual void EndDraw();
    // Shows what was drawn of `region`; nothing here.
    virtual void Flush(const Region& region);

    // Draws the part of `region` that is dirty, taking it out of the dirty region first (so a draw
    // handler may ask for another update); false when nothing of it is dirty.
    bool DoDraw(const Region& region);
    // DoDraw, then Flush of the drawn part.
    void DrawAndFlush(const Region& region);

    [[nodiscard]] DrawDeviceWindow* GetWindow() const { return static_cast<DrawDeviceWindow*>(m_pObject); }

    Region m_dirtyRegion;
};

} // namespace LYR
