#pragma once

#include "corelib/nodes/lyr_node_p.h"
#include "render/geometry/lyr_geometry.h"

namespace LYR {

class LYR_API GeometryPrivate : public NodePrivate
{
public:
    GeometryPrivate() = default;
    explicit GeometryPrivate(NodeKey key) : NodePrivate(key) {}

    std::vector<GeometryTraits*> m_attributes;
    // No operation of the base sets it; subclasses may.
    GeometryTraits* m_pBoundingSizePosAttr = nullptr;
};

} // namespace LYR
