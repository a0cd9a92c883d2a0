#pragma once

// The platform counterpart of a rendering area (a native window or an off-screen surface), on
// which platform OpenGL contexts are made current.

#include "corelib/lyr_export.h"
#include "viewer/lyr_renderingareaformat.h"

namespace LYR {

class RenderingArea;

class LYR_API PlatformRenderingArea
{
public:
    virtual ~PlatformRenderingArea();
    PlatformRenderingArea(const PlatformRenderingArea&) = delete;
    PlatformRenderingArea& operator=(const PlatformRenderingArea&) = delete;

    // The native handle; none by default.
    [[nodiscard]] virtual void* GetWindowId() const;
    // Platform classes answer their own; the base gives a default format.
    [[nodiscard]] virtual RenderingAreaFormat GetFormat() const;
    // Drops what was made for drawing into the area (a surface); nothing by default.
    virtual void InvalidateRenderingArea();

    [[nodiscard]] RenderingArea* GetRenderingArea() const { return m_area; }

protected:
    explicit PlatformRenderingArea(RenderingArea* area) : m_area(area) {}

private:
    RenderingArea* m_area;
};

} // namespace LYR
