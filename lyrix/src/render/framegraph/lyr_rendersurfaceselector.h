#pragma once

// The frame-graph node that names the surface a frame is drawn on. A surface is an Object
// that is also a RenderingArea (an off-screen area; windows join with the platform layer).

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "render/framegraph/lyr_framegraphnode.h"

namespace LYR {

class RenderingArea;
class RenderSurfaceSelectorPrivate;

class LYR_API RenderSurfaceSelector : public FrameGraphNode
{
    LYR_OBJECT(RenderSurfaceSelector, FrameGraphNode)
    LYR_PROPERTY("surface", GetSurface, SetSurface, SurfaceChanged)
    LYR_PROPERTY_READ_NOTIFY("externalRenderTargetSize", GetExternalRenderTargetSize,
                             ExternalRenderTargetSizeChanged)
    LYR_PROPERTY("surfacePixelRatio", GetSurfacePixelRatio, SetSurfacePixelRatio, SurfacePixelRatioChanged)

public:
    LYR_SLOT("void SetSurface(Object* surfaceObject)", SetSurface)
    LYR_SLOT("void SetSurfacePixelRatio(float ratio)", SetSurfacePixelRatio)
    LYR_SIGNAL("void SurfaceChanged(Object* surface)", SurfaceChanged)
    LYR_SIGNAL("void ExternalRenderTargetSizeChanged(const Size& size)", ExternalRenderTargetSizeChanged)
    LYR_SIGNAL("void SurfacePixelRatioChanged(float ratio)", SurfacePixelRatioChanged)

public:
    explicit RenderSurfaceSelector(Node* parent = nullptr);
    ~RenderSurfaceSelector() override;

    // The object last accepted (null when none).
    [[nodiscard]] Object* GetSurface() const;
    [[nodiscard]] RenderingArea* GetRenderingArea() const;
    // Null clears the surface. An object that is no rendering area fails lyr_Assert "surface"
    // and changes nothing. SurfaceChanged follows only a change of the area.
    void SetSurface(Object* surfaceObject);
    [[nodiscard]] Size GetExternalRenderTargetSize() const;
    [[nodiscard]] float GetSurfacePixelRatio() const;
    // Emits SurfacePixelRatioChanged when the value changes.
    void SetSurfacePixelRatio(float ratio);

    void SurfaceChanged(Object* surface);
    void ExternalRenderTargetSizeChanged(const Size& size);
    void SurfacePixelRatioChanged(float ratio);

    [[nodiscard]] RenderSurfaceSelectorPrivate& lyr_d();
    [[nodiscard]] const RenderSurfaceSelectorPrivate& lyr_d() const;
};

} // namespace LYR
