#pragma once

// Anything an OpenGL context can draw into: an on-screen window or an off-screen area.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "viewer/lyr_renderingareaformat.h"

namespace LYR {

class PlatformRenderingArea;

class LYR_API RenderingArea
{
public:
    enum RenderingAreaClass : int { AreaWindow = 0, AreaOffscreen = 1 };
    // Any other value marks an area without OpenGL.
    enum RenderingAreaType : int { OpenGLArea = 0, DefaultArea = 1 };

    // A context still current on this thread over this area is made not current.
    virtual ~RenderingArea();
    // The format in use, or the requested one while there is no platform counterpart.
    [[nodiscard]] virtual RenderingAreaFormat GetFormat() const = 0;
    // The platform counterpart; null before creation.
    [[nodiscard]] virtual PlatformRenderingArea* GetRenderingAreaHandle() const = 0;
    [[nodiscard]] virtual RenderingAreaType GetRenderingAreaType() const = 0;
    [[nodiscard]] virtual Size GetSize() const = 0;
    virtual void Update() = 0;
    virtual void UpdateSelectionGL() = 0;

    [[nodiscard]] RenderingAreaClass GetRenderingAreaClass() const { return m_class; }
    [[nodiscard]] bool IsSupportsOpenGL() const;

protected:
    explicit RenderingArea(RenderingAreaClass areaClass) : m_class(areaClass) {}

private:
    const RenderingAreaClass m_class;
};

} // namespace LYR
