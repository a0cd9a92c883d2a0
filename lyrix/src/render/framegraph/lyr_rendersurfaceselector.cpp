#include "render/framegraph/lyr_rendersurfaceselector.h"

#include "corelib/lyr_global.h"
#include "render/framegraph/lyr_framegraphnode_p.h"
#include "viewer/lyr_renderingarea.h"
#include "viewer/lyr_window.h"

namespace LYR {

class RenderSurfaceSelectorPrivate : public FrameGraphNodePrivate
{
public:
    Object* m_surfaceObject = nullptr;
    RenderingArea* m_area = nullptr;
    Size m_externalRenderTargetSize;
    float m_surfacePixelRatio = 1.0f;
};

RenderSurfaceSelector::RenderSurfaceSelector(Node* parent)
    : FrameGraphNode(*new RenderSurfaceSelectorPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

RenderSurfaceSelector::~RenderSurfaceSelector() = default;

Object* RenderSurfaceSelector::GetSurface() const
{
    return lyr_d().m_surfaceObject;
}

RenderingArea* RenderSurfaceSelector::GetRenderingArea() const
{
    return lyr_d().m_area;
}

void RenderSurfaceSelector::SetSurface(Object* surfaceObject)
{
    RenderingArea* area = nullptr;
    if (surfaceObject) {
        area = dynamic_cast<RenderingArea*>(surfaceObject);
        if (!area)
            lyr_Assert_X("surface", "src/render/framegraph/lyr_rendersurfaceselector", 193, "surfaceObject",
                         "is not a valid RenderingArea object");
        if (const auto* window = dynamic_cast<const Window*>(surfaceObject)) {
            const float ratio = static_cast<float>(window->GetDevicePixelRatio());
            lyr_d().m_surfacePixelRatio = ratio;
            SurfacePixelRatioChanged(ratio);
        }
    }
    RenderSurfaceSelectorPrivate& d = lyr_d();
    if (area == d.m_area)
        return;
    d.m_area = area;
    d.m_surfaceObject = surfaceObject;
    SurfaceChanged(surfaceObject);
}

Size RenderSurfaceSelector::GetExternalRenderTargetSize() const
{
    return lyr_d().m_externalRenderTargetSize;
}

float RenderSurfaceSelector::GetSurfacePixelRatio() const
{
    return lyr_d().m_surfacePixelRatio;
}

void RenderSurfaceSelector::SetSurfacePixelRatio(float ratio)
{
    if (ratio == lyr_d().m_surfacePixelRatio)
        return;
    lyr_d().m_surfacePixelRatio = ratio;
    SurfacePixelRatioChanged(ratio);
}

void RenderSurfaceSelector::SurfaceChanged(Object* surface)
{
    lyr_Emit(&RenderSurfaceSelector::SurfaceChanged, surface);
}

void RenderSurfaceSelector::ExternalRenderTargetSizeChanged(const Size& size)
{
    lyr_Emit(&RenderSurfaceSelector::ExternalRenderTargetSizeChanged, size);
}

void RenderSurfaceSelector::SurfacePixelRatioChanged(float ratio)
{
    lyr_Emit(&RenderSurfaceSelector::SurfacePixelRatioChanged, ratio);
}

RenderSurfaceSelectorPrivate& RenderSurfaceSelector::lyr_d()
{
    return static_cast<RenderSurfaceSelectorPrivate&>(FrameGraphNode::lyr_d());
}

const RenderSurfaceSelectorPrivate& RenderSurfaceSelector::lyr_d() const
{
    return static_cast<const RenderSurfaceSelectorPrivate&>(FrameGraphNode::lyr_d());
}

LYR_OBJECT_IMPL(RenderSurfaceSelector)

} // namespace LYR
