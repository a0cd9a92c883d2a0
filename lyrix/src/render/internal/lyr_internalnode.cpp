/*
 * Forwards change bits, together with the node itself, to the renderer given earlier through
 * SetRenderer; MarkDirty asserts that there is one.
 */
#include "render/internal/lyr_internalnode.h"

#include "corelib/lyr_global.h"
#include "rendering/lyr_absrenderer.h"

namespace LYR {

InternalNode::InternalNode(AccessMode mode) : InternalNodeBasic(mode) {}

InternalNode::InternalNode(InternalNodeBasicPrivate& d) : InternalNodeBasic(d) {}

InternalNode::~InternalNode() = default;

void InternalNode::MarkDirty(unsigned bits)
{
    LYR_ASSERT(m_pRenderer != nullptr);
    m_pRenderer->MarkDirty(bits, this);
}

} // namespace LYR
