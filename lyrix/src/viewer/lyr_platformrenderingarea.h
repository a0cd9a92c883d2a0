#pragma once

// The platform counterpart of a rendering area (a native window or an off-screen surface), on
// which platform OpenGL contexts are made current.

#include "corelib/lyr_export.h"

namespace LYR {

class RenderingArea;

class LYR_API PlatformRenderingArea
{
public:
    explicit PlatformRenderingArea(RenderingArea* area) : m_area(area) {}
    virtual ~PlatformRenderingArea();
    PlatformRenderingArea(const PlatformRenderingArea&) = delete;
    PlatformRenderingArea& operator=(const PlatformRenderingArea&) = delete;

    [[nodiscard]] RenderingArea* GetRenderingArea() const { return m_area; }

private:
    RenderingArea* m_area;
};

} // namespace LYR
