#pragma once

// Walks the triangles of one essence's geometry as the back end holds it: positions in any of
// eight component types, optionally through an index buffer in any of seven index types, as
// triangles, a strip or a fan. Every element read is checked against the copied buffer; a
// triangle that reaches outside it is skipped and the walk goes on.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/values3d.h>

namespace LYR {

class InternalGeometryRep;
class NodeManagers;

class LYR_API PolygonsVisitor
{
public:
    // The managers are not owned.
    explicit PolygonsVisitor(NodeManagers* managers);
    virtual ~PolygonsVisitor();
    PolygonsVisitor(const PolygonsVisitor&) = delete;
    PolygonsVisitor& operator=(const PolygonsVisitor&) = delete;

    // Calls Visit once per triangle of the representation's geometry. A missing node, an
    // instance count other than 1, an unknown primitive type or component type gives nothing.
    void Apply(const InternalGeometryRep* rep, NodeKey entityKey);

    // The corners come last first; each index is the vertex number times the stride.
    virtual void Visit(unsigned ia, const MbCartPoint3D& a, unsigned ib, const MbCartPoint3D& b, unsigned ic,
                       const MbCartPoint3D& c) = 0;

protected:
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_managers; }
    [[nodiscard]] NodeKey GetEntityKey() const { return m_entityKey; }

private:
    NodeManagers* m_managers = nullptr;
    NodeKey m_entityKey;
};

} // namespace LYR
