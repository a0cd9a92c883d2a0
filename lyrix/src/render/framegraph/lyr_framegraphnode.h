#pragma once

// A front-end node of a frame graph: the tree that tells the render back end how a frame is
// drawn. The render back end keeps a plain frame-graph twin for every class below this one
// that has no twin of its own.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

namespace LYR {

class FrameGraphNodePrivate;

class LYR_API FrameGraphNode : public Node
{
    LYR_OBJECT(FrameGraphNode, Node)

public:
    explicit FrameGraphNode(Node* parent = nullptr);
    ~FrameGraphNode() override;

    [[nodiscard]] FrameGraphNodePrivate& lyr_d();
    [[nodiscard]] const FrameGraphNodePrivate& lyr_d() const;

protected:
    FrameGraphNode(FrameGraphNodePrivate& d, Node* parent);
};

} // namespace LYR
