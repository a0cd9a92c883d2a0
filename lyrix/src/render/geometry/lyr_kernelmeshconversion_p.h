#pragma once
// Turning a kernel mesh into a triangle-mesh geometry: grids become triangle groups,
// polygons polylines and apexes points, with maps between the ids on both sides.
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshprimitiveinfo.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class MbAttributeContainer;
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

// Appends the mesh to `geometry` (which must be open: CloseMesh not yet called) and `points`,
// and records the ids in `maps`. Grids without a colour use `defaultMaterial` (null: the
// mesh's own default), which is taken over: kept by the geometry when used or already held,
// deleted otherwise. Rejected triangles are left out and missing normals become zero, so
// the arrays stay aligned. Does not call CloseMesh. The mesh is only read. A material someone
// else has registered with (an object id) is never deleted here. `gridMaterial`, when given, is
// asked first for the material of each coloured grid (null: a new one from its attributes).
LYR_API void lyr_ConvertKernelMesh(const MbMesh& mesh, MeshGeometry& geometry, Material* defaultMaterial,
                                   VertexsData& points, KernelPrimitiveMaps& maps,
                                   const std::function<Material*(const MbAttributeContainer&)>& gridMaterial = {});

} // namespace LYR
