/*
 * Builds the common base of frame-graph nodes over a private part that the Node base stores and
 * lyr_d() casts back.
 */
#include "render/framegraph/lyr_framegraphnode.h"

#include "render/framegraph/lyr_framegraphnode_p.h"

namespace LYR {

FrameGraphNode::FrameGraphNode(Node* parent) : FrameGraphNode(*new FrameGraphNodePrivate, parent)
{
    // The protected constructor leaves this call to the subclass, as RenderSurfaceSelector does.
    lyr_d().JoinOnConstruction();
}

FrameGraphNode::FrameGraphNode(FrameGraphNodePrivate& d, Node* parent) : Node(d, parent) {}

FrameGraphNode::~FrameGraphNode() = default;

FrameGraphNodePrivate& FrameGraphNode::lyr_d()
{
    return static_cast<FrameGraphNodePrivate&>(Node::lyr_d());
}

const FrameGraphNodePrivate& FrameGraphNode::lyr_d() const
{
    return static_cast<const FrameGraphNodePrivate&>(Node::lyr_d());
}

LYR_OBJECT_IMPL(FrameGraphNode)

} // namespace LYR
