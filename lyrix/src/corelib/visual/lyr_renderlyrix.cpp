/*
 * Ties a Renderer to the life of an engine component. OnInstalled creates the renderer and
 * registers the functors that build back-end nodes for it, OnEngineStarting gives it the scene
 * root, and WorksToExecute asks it for jobs on each tick. OnUninstalled undoes the registration
 * and deletes the renderer. Node managers, surface, container and frame-advance service live in
 * RenderLyrixPrivate instead, so they survive a re-installation and are there for the next
 * renderer.
 */
#include "corelib/visual/lyr_renderlyrix.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/services/lyr_vsyncframeadvanceservice.h"
#include "corelib/visual/lyr_renderlyrix_p.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/framegraph/lyr_framegraphnode.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "render/frontend/lyr_rendersettings.h"

namespace LYR {

LYR_OBJECT_IMPL(RenderLyrix)

RenderLyrix::RenderLyrix(Object* parent) : AbsLyrixComponent(*new RenderLyrixPrivate, parent) {}

// The engine uninstalls a component before it deletes it; a component deleted uninstalled
// still stops its renderer here.
RenderLyrix::~RenderLyrix() = default;

// The checks run in a fixed order: a renderer that is stopped or not ready returns at once without
// touching the frame, one that lacks a surface, settings or frame graph drops it, and one with
// nothing due skips it. Only a tick that passes all of them returns jobs.
std::vector<std::shared_ptr<LyrixWork>> RenderLyrix::WorksToExecute(std::int64_t time)
{
    Renderer* renderer = lyr_d().m_renderer.get();
    if (!renderer)
        return {};
    renderer->SetTime(time);
    // The engine's stop lets one last tick through while a frame may still wait for the
    // render thread: that tick builds nothing.
    if (!renderer->IsRunning() || !renderer->IsReadyForFrame())
        return {};
    // A tick that cannot render still ends its frame, or the engine would wait for ever.
    if (!renderer->GetSurface() || !renderer->GetRenderSettings() || !renderer->GetFrameGraphRoot()) {
        renderer->DropFrame();
        return {};
    }
    if (!renderer->ShouldRender()) {
        renderer->SkipFrame();
        return {};
    }
    renderer->SetRenderContainer(lyr_d().m_renderContainer);
    return renderer->GetRenderJobs();
}

void RenderLyrix::OnInstalled()
{
    RenderLyrixPrivate& d = lyr_d();
    // Made once and kept, because the service registered at the first installation must be the one
    // that later renderers use too.
    if (!d.m_frameAdvance)
        d.m_frameAdvance = std::make_shared<VSyncFrameAdvanceService>();
    d.m_renderer = std::make_unique<Renderer>(d.m_frameAdvance);
    Renderer* renderer = d.m_renderer.get();
    renderer->SetNodeManagers(d.m_nodeManagers.get());
    // Hands over an area set before installation, when SetRenderingArea had no renderer to pass it
    // to.
    renderer->SetSurface(d.m_pRenderingArea);

    FrameGraphManager* frameGraphs = d.m_nodeManagers->GetFrameGraphManager();
    // The functors keep a raw pointer to this renderer, which is why OnUninstalled has to remove
    // all four kinds before it deletes it.
    InstallInternalKind(Essence::GetStaticMetaObject(),
                        std::make_shared<RenderEntityFunctor>(renderer, d.m_nodeManagers.get()));
    InstallInternalKind(RenderSettings::GetStaticMetaObject(), std::make_shared<RenderSettingsFunctor>(renderer));
    InstallInternalKind(FrameGraphNode::GetStaticMetaObject(),
                        std::make_shared<FrameGraphNodeFunctor<FrameGraphNodeImpl>>(frameGraphs, renderer));
    // The surface selector has its own back-end class, so it is registered apart from the general
    // frame-graph node kind.
    InstallInternalKind(RenderSurfaceSelector::GetStaticMetaObject(),
                        std::make_shared<FrameGraphNodeFunctor<RenderSurfaceSelectorImpl>>(frameGraphs, renderer));

    ServiceLocator* locator = GetServiceLocator();
    if (!d.m_installed && locator && renderer->GetFrameAdvanceService())
        locator->RegisterService(ServiceLocator::FrameAdvanceService, renderer->GetFrameAdvanceService());
    // Every renderer gets the locator, a re-installed one included.
    renderer->SetServiceLocator(locator);
    // OnUninstalled leaves this set, which keeps a second installation from registering the
    // service again.
    d.m_installed = true;
}

void RenderLyrix::OnUninstalled()
{
    RenderLyrixPrivate& d = lyr_d();
    // The kinds go first: maps kept across a re-installation would hand new twins the
    // deleted renderer.
    UninstallInternalKind(Essence::GetStaticMetaObject());
    UninstallInternalKind(RenderSettings::GetStaticMetaObject());
    UninstallInternalKind(FrameGraphNode::GetStaticMetaObject());
    UninstallInternalKind(RenderSurfaceSelector::GetStaticMetaObject());
    // The pointer is null from here on, so WorksToExecute returns no works and the getters that go
    // through the renderer return null.
    d.m_renderer.reset();
}

void RenderLyrix::OnEngineStarting()
{
    RenderLyrixPrivate& d = lyr_d();
    // The back-end twin of the top essence is looked up by key; it has to exist before the engine
    // starts, as the renderer takes it as its scene root.
    InternalEssence* pRootAnything = d.m_nodeManagers->GetEntityManager()->LookupResource(GetTopEssenceKey());
    if (!pRootAnything)
        lyr_Assert("pRootAnything", __FILE__, __LINE__);
    if (d.m_renderer)
        d.m_renderer->SetSceneRoot(&d, pRootAnything);
}

void RenderLyrix::SetRenderingArea(RenderingArea* area)
{
    RenderLyrixPrivate& d = lyr_d();
    // Remembered even without a renderer, since OnInstalled reads it for the next one.
    d.m_pRenderingArea = area;
    if (d.m_renderer)
        d.m_renderer->SetSurface(area);
}

RenderingArea* RenderLyrix::GetRenderingArea() const
{
    return lyr_d().m_pRenderingArea;
}

void RenderLyrix::SetRenderContainer(std::shared_ptr<RenderContainer> container)
{
    // Only stored here: the renderer gets it in WorksToExecute, so a new container takes effect
    // with the next frame that builds jobs.
    lyr_d().m_renderContainer = std::move(container);
}

void RenderLyrix::SetSize(const Size& size, Viewport* viewport)
{
    // Unlike the rendering area, the size is not remembered: a call before installation has no
    // effect on the renderer made later.
    if (Renderer* renderer = lyr_d().m_renderer.get())
        renderer->SetSurfaceSize(size, viewport);
}

OpenGLContext* RenderLyrix::GetOpenGLContext() const
{
    const Renderer* renderer = lyr_d().m_renderer.get();
    return renderer ? renderer->GetOpenGLContext() : nullptr;
}

Renderer* RenderLyrix::GetRenderer() const
{
    return lyr_d().m_renderer.get();
}

NodeManagers* RenderLyrix::GetNodeManagers() const
{
    return lyr_d().m_nodeManagers.get();
}

RenderLyrixPrivate& RenderLyrix::lyr_d()
{
    // The downcast holds because the constructor passes a RenderLyrixPrivate to the base class.
    return static_cast<RenderLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

const RenderLyrixPrivate& RenderLyrix::lyr_d() const
{
    return static_cast<const RenderLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

// The node managers exist from construction on, so OnInstalled can use them without a check.
RenderLyrixPrivate::RenderLyrixPrivate() : m_nodeManagers(std::make_unique<NodeManagers>()) {}

// The renderer first: its thread may still hold the node managers.
RenderLyrixPrivate::~RenderLyrixPrivate()
{
    m_renderer.reset();
    m_nodeManagers.reset();
}

} // namespace LYR
