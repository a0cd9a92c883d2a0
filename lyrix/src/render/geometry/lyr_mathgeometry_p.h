#pragma once

#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "render/geometry/lyr_kernelmeshconversion_p.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_meshbuilder.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "render/geometry/lyr_vertexsdata_p.h"

#include <zyn/refcount.h>

#include <memory>

namespace LYR {

class LYR_API MathGeometryPrivate : public MeshGeometryPrivate
{
public:
    MathGeometryPrivate();
    ~MathGeometryPrivate() override;

    [[nodiscard]] MathGeometry& lyr_p() const { return static_cast<MathGeometry&>(NodePrivate::lyr_p()); }

    // The geometry's default material for grids without a colour of their own: a head
    // material set by the user stays; the placeholder gives way to the mesh's attributes.
    [[nodiscard]] Material* ChooseDefaultMaterial(const MbMesh& mesh);
    // The walk's material for these attributes (made and stored on the first use), or null
    // without a hash or a plain colour to share by.
    [[nodiscard]] Material* SharedMaterial(const MbAttributeContainer& attributes);
    void Rebuild(const MbMesh& mesh);

    double m_visualSag;
    KernelPrimitiveMaps m_maps;
    // Shared with the data generators; closed in the geometry's destructor.
    std::shared_ptr<PendingMeshSlot> m_pendingMesh;
    SPtr<const MbItem> m_item;
    // Arrays made elsewhere for the pending mesh, adopted by the next rebuild from it.
    std::shared_ptr<KernelMeshArrays> m_prepared;
    std::shared_ptr<GeometryHash> m_hash;
    std::unique_ptr<VertexsData> m_points;
    GeometryBuffer* m_pDataBuffer = nullptr;
    GeometryTraits* m_pPositionTraits = nullptr;
};

} // namespace LYR
