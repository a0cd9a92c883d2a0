#pragma once
// Turning a kernel mesh into a triangle-mesh geometry: grids become triangle groups,
// polygons polylines and apexes points, with maps between the ids on both sides.
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshprimitiveinfo.h"

#include <zyn/refcount.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class MbAttributeContainer;
class MbItem;
class MbMesh;

namespace LYR {

class Material;
class MeshGeometry;
class VertexsData;

struct KernelPrimitiveMaps {
    std::unordered_map<unsigned, MeshPrimitiveInfo> geometryToKernel;
    std::unordered_map<unsigned, MeshPrimitiveInfo> kernelToGeometry;

    [[nodiscard]] MeshPrimitiveInfo QueryGeometry(unsigned kernelId) const;
    [[nodiscard]] MeshPrimitiveInfo QueryKernel(unsigned geometryId) const;
    void Clear();
};

// A new material from colour 103 and visual properties 106 (null when neither is there and
// `noneWithoutAttributes` is set, else a default material). Colour components times the
// factors of 106 are truncated toward zero and kept in 0..255.
[[nodiscard]] LYR_API Material* lyr_MaterialFromAttributes(const MbAttributeContainer& attributes,
                                                           bool noneWithoutAttributes);

// The large arrays of a kernel mesh's conversion, made where the mesh was made (on an engine
// thread) so that the thread that adopts them only moves them: every grid's points and normals
// in grid order, and each grid's triangle indices (empty for a missing grid).
struct KernelMeshArrays {
    // The mesh they were made from (identity only) and, when they travel, a reference on it.
    const MbMesh* source = nullptr;
    SPtr<const MbItem> keep;
    std::size_t gridCount = 0;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::vector<unsigned>> gridIndices;
};

// The arrays of `mesh` (which must stay unchanged until they are adopted); null when `stopped`,
// asked now and then, answered true.
[[nodiscard]] LYR_API std::shared_ptr<KernelMeshArrays>
lyr_PrepareKernelMesh(const MbMesh& mesh, const std::function<bool()>& stopped = {});

// Appends the mesh to `geometry` (which must be open: CloseMesh not yet called) and `points`,
// and records the ids in `maps`. Grids without a colour use `defaultMaterial` (null: the
// mesh's own default), which is taken over: kept by the geometry when used or already held,
// deleted otherwise. Rejected triangles are left out and missing normals become zero, so
// the arrays stay aligned. Does not call CloseMesh. The mesh is only read. A material someone
// else has registered with (an object id) is never deleted here. `gridMaterial`, when given, is
// asked first for the material of each coloured grid (null: a new one from its attributes).
// `prepared`, when made from this mesh, gives up its arrays instead of their being made here.
LYR_API void lyr_ConvertKernelMesh(const MbMesh& mesh, MeshGeometry& geometry, Material* defaultMaterial,
                                   VertexsData& points, KernelPrimitiveMaps& maps,
                                   const std::function<Material*(const MbAttributeContainer&)>& gridMaterial = {},
                                   KernelMeshArrays* prepared = nullptr);

} // namespace LYR
