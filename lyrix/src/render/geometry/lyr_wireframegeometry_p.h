#pragma once

#include "render/geometry/lyr_geometry_p.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "render/geometry/lyr_wireframeprivate_p.h"

#include <atomic>
#include <map>
#include <memory>

namespace LYR {

class LYR_API WireframeGeometryPrivate : public GeometryPrivate
{
public:
    WireframeGeometryPrivate() = default;

    [[nodiscard]] WireframeGeometry& lyr_p() const { return static_cast<WireframeGeometry&>(NodePrivate::lyr_p()); }

    // Expects the key (lyr_Assert "p.HasMaterialById(key)"): detaches the material, uncounts
    // it when transparent and destroys it when no one uses it any more.
    void RemoveMaterialById(NodeKey key);
    // Detaches and, when unused, destroys every material; empties the map.
    void DetachAllMaterials();
    // Box dropped, polylines reset, not valid; materials stay. A geometry built elsewhere is
    // no longer ready to draw.
    void ResetDrawingState();

    // Read by the drawing thread once per draw, without a lock.
    [[nodiscard]] bool IsReadyToDraw() const { return m_readyToDraw.load(std::memory_order_acquire); }

    bool m_bIsGeomValid = false;
    std::map<NodeKey, Material*> m_materialHash;
    bool m_bColorEachVertex = false;
    bool m_bSelected = false;
    Wireframe m_wireframe;
    Color m_wireframeColor{0, 0, 0, 255};
    double m_lineWidth = 1.0;
    bool m_bUseGlobalIdentifier = false;
    std::unique_ptr<MbCube> m_pBoundingBox;
    // The number of groups the cached box was made from, for geometries whose box follows every
    // added group (point clouds); -1 before the first.
    int m_boxedGroupCount = -1;
    bool m_bIsWireframe = false;
    int m_transparentCount = 0;
    bool m_bUseVertexBufferObjects = false;
    bool m_bIgnorePixelCulling = false;
    // Geometries whose mesh a worker thread builds (the parametric primitives) start not ready;
    // their build publishes the mesh by setting the flag (release) and only then may the
    // drawing thread touch it. Everything else is always ready.
    bool m_builtElsewhere = false;
    std::atomic<bool> m_readyToDraw{true};
};

} // namespace LYR
