/*
 * Finds the surface for a frame-graph leaf by walking from it towards the root, and packs it with
 * the renderer and its node managers into a render view. The second job just calls the function it
 * was given.
 */
#include "render/internal/lyr_renderviewjobs.h"

#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_renderer.h"

#include <set>

namespace LYR {

RenderViewInitializerJob::RenderViewInitializerJob() = default;

RenderViewInitializerJob::~RenderViewInitializerJob() = default;

void RenderViewInitializerJob::Run()
{
    auto view = std::make_unique<RenderView>();
    view->m_pRenderer = m_pRenderer;
    view->m_pNodeManagers = m_pRenderer ? m_pRenderer->GetNodeManagers() : nullptr;
    // A parent chain that loops back (a broken tree) ends the walk instead of spinning.
    std::set<const FrameGraphNodeImpl*> seen;
    for (FrameGraphNodeImpl* node = m_pLeaf; node && !view->m_pSurface && seen.insert(node).second;
         node = node->GetParent()) {
        // The type check must come before the cast. A selector without a surface does not end the
        // walk, so one further up can still supply it.
        if (node->IsEnabled() && node->GetNodeType() == FrameGraphNodeImpl::SurfaceSelectorType)
            view->m_pSurface = static_cast<RenderSurfaceSelectorImpl*>(node)->GetSurface();
    }
    // A view of an earlier run that was not taken is deleted here.
    m_renderView = std::move(view);
}

GenericLambdaJob::GenericLambdaJob(std::function<void()> function) : m_function(std::move(function)) {}

GenericLambdaJob::~GenericLambdaJob() = default;

void GenericLambdaJob::Run()
{
    if (m_function)
        m_function();
}

} // namespace LYR
