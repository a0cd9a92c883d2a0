/*
 * Private part of a frame-graph node, extended by subclasses with their own state.
 */
#pragma once

#include "corelib/nodes/lyr_node_p.h"
#include "render/framegraph/lyr_framegraphnode.h"

#include <vector>

namespace LYR {

class LYR_API FrameGraphNodePrivate : public NodePrivate
{
public:
    std::vector<FrameGraphNode*> m_childFrameGraphNodes;
};

} // namespace LYR
