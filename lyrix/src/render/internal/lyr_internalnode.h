#pragma once

// The render back end's node base: a back-end twin that tells its renderer what changed.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_internalnodebasic.h"

namespace LYR {

class AbsRenderer;

class LYR_API InternalNode : public InternalNodeBasic
{
public:
    explicit InternalNode(AccessMode mode = ReadOnly);
    ~InternalNode() override;

    [[nodiscard]] AbsRenderer* GetRenderer() const { return m_pRenderer; }
    // Set by the functor that creates the node; not owned.
    void SetRenderer(AbsRenderer* renderer) { m_pRenderer = renderer; }

    // Hands the bits and the node to the renderer's dirty marking. Expects a renderer
    // (lyr_Assert "m_pRenderer != nullptr").
    void MarkDirty(unsigned bits);

protected:
    explicit InternalNode(InternalNodeBasicPrivate& d);

private:
    AbsRenderer* m_pRenderer = nullptr;
};

} // namespace LYR
