/*
 * Holds the surface a frame is drawn on together with its pixel ratio, and copies both into the
 * node's created record. SetSurface checks the object, takes over a window's ratio, swaps the
 * area, points the surface filter at it and emits SurfaceChanged last, so that listeners already
 * see the new state. The filter lives from the constructor to the destructor, and SetSurface
 * relies on that.
 */
#include "render/framegraph/lyr_rendersurfaceselector.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/framegraph/lyr_framegraphnode_p.h"
#include "render/framegraph/lyr_platformsurfacefilter.h"
#include "viewer/lyr_renderingarea.h"
#include "viewer/lyr_window.h"

namespace LYR {

class RenderSurfaceSelectorPrivate : public FrameGraphNodePrivate
{
public:
    Object* m_surfaceObject = nullptr;
    RenderingArea* m_area = nullptr;
    Size m_externalRenderTargetSize{-1, -1};
    std::unique_ptr<PlatformSurfaceFilter> m_surfaceFilter;
    float m_surfacePixelRatio = 1.0f;
};

RenderSurfaceSelector::RenderSurfaceSelector(Node* parent)
    : FrameGraphNode(*new RenderSurfaceSelectorPrivate, parent)
{
    // Created before the node joins, because SetSurface uses the filter without a null test. It
    // has no parent object; the unique_ptr is its sole owner.
    lyr_d().m_surfaceFilter = std::make_unique<PlatformSurfaceFilter>(nullptr);
    lyr_d().JoinOnConstruction();
}

// The filter goes here, not with the private part: the object base holds its locks then.
RenderSurfaceSelector::~RenderSurfaceSelector()
{
    lyr_d().m_surfaceFilter.reset();
}

PlatformSurfaceFilter* RenderSurfaceSelector::GetSurfaceFilter() const
{
    return lyr_d().m_surfaceFilter.get();
}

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
        // A rendering area is a window (class 0) or an off-screen area (class 1).
        area = dynamic_cast<RenderingArea*>(surfaceObject);
        // Tested before the first write, so a refused object leaves area, ratio and filter as they
        // were.
        if (!area)
            lyr_Assert_X("surface", "src/render/framegraph/lyr_rendersurfaceselector", 193, "surfaceObject",
                         "is not a valid RenderingArea object");
        // Runs before the test for an unchanged area: setting the same window again, now with
        // ratio 2, stores 2 and emits SurfacePixelRatioChanged(2) but no SurfaceChanged. An
        // off-screen area keeps the ratio stored before.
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
    // An area of another class is stored and announced but not watched; the filter is then set to
    // null and so leaves the previous object.
    const bool watched = area && (area->GetRenderingAreaClass() == RenderingArea::AreaWindow ||
                                  area->GetRenderingAreaClass() == RenderingArea::AreaOffscreen);
    d.m_surfaceFilter->SetSurface(watched ? surfaceObject : nullptr);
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
    lyr_d().m_surfacePixelRatio = ratio;
    SurfacePixelRatioChanged(ratio);
}

// A signal is an ordinary method that passes its own member pointer to lyr_Emit as the signal's
// identity, so calling it emits it.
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

std::shared_ptr<NCreatedModificationBasic> RenderSurfaceSelector::CreateNodeModification() const
{
    auto record =
        std::make_shared<NCreatedModification<RenderSurfaceSelectorData>>(const_cast<RenderSurfaceSelector*>(this));
    const RenderSurfaceSelectorPrivate& d = lyr_d();
    // The same class test as in SetSurface: an area of another class goes into the record as a
    // null surface, while size and ratio are still copied.
    const bool owned = d.m_area && (d.m_area->GetRenderingAreaClass() == RenderingArea::AreaWindow ||
                                    d.m_area->GetRenderingAreaClass() == RenderingArea::AreaOffscreen);
    record->m_data.m_surfaceObject = owned ? d.m_surfaceObject : nullptr;
    record->m_data.m_externalRenderTargetSize = d.m_externalRenderTargetSize;
    record->m_data.m_surfacePixelRatio = d.m_surfacePixelRatio;
    return record;
}

LYR_OBJECT_IMPL(RenderSurfaceSelector)

} // namespace LYR
