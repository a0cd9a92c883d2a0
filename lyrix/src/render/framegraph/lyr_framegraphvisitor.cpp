#include "render/framegraph/lyr_framegraphvisitor.h"

#include "corelib/lyr_global.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_renderer.h"
#include "render/internal/lyr_renderviewjobs.h"

namespace LYR {

namespace {

// Deeper than any frame graph a program builds; a tree whose keys loop back ends here.
constexpr int kMaxFrameGraphDepth = 256;

} // namespace

FrameGraphVisitor::FrameGraphVisitor(Renderer* renderer, FrameGraphManager* manager)
    : m_renderer(renderer), m_pManager(manager)
{
}

void FrameGraphVisitor::Traverse(FrameGraphNodeImpl* root, std::vector<std::shared_ptr<LyrixWork>>* jobs)
{
    m_jobs = jobs;
    if (!m_renderer)
        lyr_Assert("m_renderer", "src/render/framegraph/lyr_framegraphvisitor", __LINE__);
    if (!m_jobs)
        lyr_Assert("m_jobs", "src/render/framegraph/lyr_framegraphvisitor", __LINE__);
    if (!root)
        lyr_Assert_X("root", "src/render/framegraph/lyr_framegraphvisitor", __LINE__, "FrameGraphVisitor::Traverse",
                     "Указатель FrameGraphRoot имеет значение null");
    m_leafCount = 0;
    Visit(root, 0);
}

void FrameGraphVisitor::Visit(FrameGraphNodeImpl* node, int depth)
{
    if (depth > kMaxFrameGraphDepth)
        return;
    const std::vector<NodeKey> children = node->GetChildKeys();
    for (const NodeKey& key : children) {
        FrameGraphNodeImpl* child = m_pManager ? m_pManager->LookupNode(key) : nullptr;
        if (child)
            Visit(child, depth + 1);
    }
    if (!children.empty())
        return;

    const int submitOrder = m_leafCount++;
    auto initializer = std::make_shared<RenderViewInitializerJob>();
    initializer->SetRenderer(m_renderer);
    initializer->SetFrameGraphLeaf(node);
    initializer->SetSubmitOrder(submitOrder);

    auto enqueue = std::make_shared<GenericLambdaJob>();
    enqueue->SetInitializer(initializer);
    enqueue->SetRenderer(m_renderer);
    enqueue->SetSubmitOrder(submitOrder);
    // Raw pointers: the job is held by the tick that runs it and the function is its own.
    Renderer* renderer = m_renderer;
    RenderViewInitializerJob* source = initializer.get();
    enqueue->SetFunction([renderer, source, submitOrder] {
        // Always enqueued, a missing view too: the frame completes only when every place is.
        renderer->EnqueueRenderView(source->TakeRenderView(), submitOrder);
    });
    enqueue->AddDependency(initializer);

    m_jobs->push_back(initializer);
    m_jobs->push_back(enqueue);
}

} // namespace LYR
