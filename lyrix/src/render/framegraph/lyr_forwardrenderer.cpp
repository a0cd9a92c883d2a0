/*
 * Bundles a surface selector and a viewport into one frame graph node and forwards camera, clear
 * colour and surface calls to them. The constructor links the selector's surface signal to the
 * renderer's own and parents the selector before joining; the destructor deletes the viewport
 * itself.
 */
#include "render/framegraph/lyr_forwardrenderer.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_viewport.h"
#include "render/framegraph/lyr_forwardrenderer_p.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"

namespace LYR {

ForwardRendererPrivate::ForwardRendererPrivate()
    : m_surfaceSelector(new RenderSurfaceSelector), m_viewport(new Viewport)
{
}

ForwardRendererPrivate::~ForwardRendererPrivate() = default;

ForwardRenderer::ForwardRenderer() : FrameGraphNode(*new ForwardRendererPrivate, nullptr)
{
    ForwardRendererPrivate& d = lyr_d();
    // Signal to signal: each surface change of the selector is the renderer's too.
    if (!Object::Connect(d.m_surfaceSelector, "SurfaceChanged(Object*)", this, "SurfaceChanged(Object*)"))
        lyr_Assert("connection", __FILE__, __LINE__);
    d.m_surfaceSelector->SetParent(this);
    d.JoinOnConstruction();
}

ForwardRenderer::~ForwardRenderer()
{
    // Not from the private part's destructor: the object base holds its own locks then.
    delete lyr_d().m_viewport;
    // Cleared so that the base destructors, which run next, find no dangling pointer.
    lyr_d().m_viewport = nullptr;
}

Camera* ForwardRenderer::GetCamera() const
{
    return lyr_d().m_viewport->GetCamera();
}

void ForwardRenderer::SetClearColor(const Color& colour)
{
    lyr_d().m_viewport->SetBackgroundColour(colour);
}

Object* ForwardRenderer::GetSurface() const
{
    return lyr_d().m_surface;
}

void ForwardRenderer::SetSurface(Object* surfaceObject)
{
    // Stored before the selector is told, so a listener reached through its signal already gets
    // the new surface from GetSurface.
    lyr_d().m_surface = surfaceObject;
    lyr_d().m_surfaceSelector->SetSurface(surfaceObject);
}

void ForwardRenderer::SurfaceChanged(Object* surface)
{
    lyr_Emit(&ForwardRenderer::SurfaceChanged, surface);
}

// The scene is ignored.
void ForwardRenderer::SetScene(SceneContent*) {}

ForwardRendererPrivate& ForwardRenderer::lyr_d()
{
    // The unchecked cast holds because the constructor hands the base a ForwardRendererPrivate.
    return static_cast<ForwardRendererPrivate&>(FrameGraphNode::lyr_d());
}

const ForwardRendererPrivate& ForwardRenderer::lyr_d() const
{
    return static_cast<const ForwardRendererPrivate&>(FrameGraphNode::lyr_d());
}

LYR_OBJECT_IMPL(ForwardRenderer)

} // namespace LYR
