#pragma once

// The frame-graph node that names the surface a frame is drawn on: a window or an off-screen
// area. Its surface filter keeps the surface in the registry of valid surfaces while the
// surface exists.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "render/framegraph/lyr_framegraphnode.h"

namespace LYR {

class PlatformSurfaceFilter;
class RenderingArea;
class RenderSurfaceSelectorPrivate;

// The data of a surface selector's created record.
struct RenderSurfaceSelectorData {
    // The window or off-screen area that owns the surface; null without one.
    Object* m_surfaceObject = nullptr;
    Size m_externalRenderTargetSize{-1, -1};
    float m_surfacePixelRatio = 1.0f;
};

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
    // Null clears the surface. An object that is no rendering area (a window or an off-screen
    // area) fails lyr_Assert "surface" and changes nothing. A window sets the pixel ratio to its own.
    // SurfaceChanged follows only a change of the area.
    void SetSurface(Object* surfaceObject);
    // (-1, -1) until a program renders to a target of its own size.
    [[nodiscard]] Size GetExternalRenderTargetSize() const;
    [[nodiscard]] float GetSurfacePixelRatio() const;
    // Emits SurfacePixelRatioChanged, also with the value it had.
    void SetSurfacePixelRatio(float ratio);
    [[nodiscard]] PlatformSurfaceFilter* GetSurfaceFilter() const;

    void SurfaceChanged(Object* surface);
    void ExternalRenderTargetSizeChanged(const Size& size);
    void SurfacePixelRatioChanged(float ratio);

    [[nodiscard]] RenderSurfaceSelectorPrivate& lyr_d();
    [[nodiscard]] const RenderSurfaceSelectorPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
