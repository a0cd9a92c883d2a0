#pragma once
// Turning a kernel mesh into a triangle-mesh geometry: grids become triangle groups,
// polygons polylines and apexes points, with maps between the ids on both sides.
#include "corelib/lyr_export.h"

#include <cstdint>
#include <ostream>
#include <unordered_map>

class MbAttributeContainer;
class MbMesh;

namespace LYR {

class Material;
class MeshGeometry;
class VertexsData;

// A primitive on one side of the maps. Kinds: 1 apex point, 2 polyline, 3 triangle group;
// kind 0 with kNoPrimitive is "none".
struct MeshPrimitiveInfo {
    static constexpr unsigned kNoPrimitive = 0xFFFFFFFFu;
    int kind = 0;
    unsigned id = kNoPrimitive;

    friend bool operator==(const MeshPrimitiveInfo& a, const MeshPrimitiveInfo& b)
    {
        return a.kind == b.kind && a.id == b.id;
    }
    friend bool operator!=(const MeshPrimitiveInfo& a, const MeshPrimitiveInfo& b) { return !(a == b); }
    friend void PrintTo(const MeshPrimitiveInfo& info, std::ostream* os)
    {
        *os << "{kind " << info.kind << ", id 0x" << std::hex << info.id << std::dec << "}";
    }
};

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
// the arrays stay aligned. Does not call CloseMesh. The mesh is only read.
LYR_API void lyr_ConvertKernelMesh(const MbMesh& mesh, MeshGeometry& geometry, Material* defaultMaterial,
                                   VertexsData& points, KernelPrimitiveMaps& maps);

} // namespace LYR
