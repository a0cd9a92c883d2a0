#pragma once

#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace LYR {

class MeshData;

// The index lists of one kind within a primitive group.
struct PrimitiveGroupPart {
    std::vector<unsigned> m_pending;
    std::vector<unsigned> m_counts;
    std::vector<unsigned> m_drawOffsets;
    std::vector<unsigned> m_startOffsets;
    std::vector<unsigned> m_ids;
};

// The lists of one level of detail and one material: triangles, strips, fans.
class LYR_API PrimitiveGroup
{
public:
    explicit PrimitiveGroup(NodeKey material) : m_materialKey(material) {}

    [[nodiscard]] bool HasKind(TypeTriangulation type) const { return m_totals[type] > 0; }
    [[nodiscard]] bool HasTrianglesGroupId() const { return !m_parts[Triangles].m_ids.empty(); }
    [[nodiscard]] bool HasTrianglesStripGroupId() const { return !m_parts[TriangleStrip].m_ids.empty(); }
    [[nodiscard]] bool HasTrianglesFanGroupId() const { return !m_parts[TriangleFan].m_ids.empty(); }

    // Expects a non-empty list; an id of 0 means none (then no list of the kind has one).
    void Add(TypeTriangulation type, const unsigned* indices, std::size_t count, unsigned id);
    // The same, taking the list over when it is the part's first (a large list is not copied).
    void Add(TypeTriangulation type, std::vector<unsigned>&& indices, unsigned id);
    // Appends the pending lists to `levelIndices` and makes the offsets absolute. Closing
    // twice fails lyr_Assert "!m_isCloseGroup".
    void Close(std::vector<unsigned>& levelIndices);

    NodeKey m_materialKey;
    std::array<PrimitiveGroupPart, 3> m_parts;
    std::array<unsigned, 3> m_totals{0, 0, 0};
    bool m_isCloseGroup = false;
};

using PrimitiveGroups = std::map<NodeKey, PrimitiveGroup>;

class LYR_API MeshGeometryPrivate : public WireframeGeometryPrivate
{
public:
    MeshGeometryPrivate();

    [[nodiscard]] MeshGeometry& lyr_p() const { return static_cast<MeshGeometry&>(NodePrivate::lyr_p()); }

    // The group of (lod, material), created (with its level) when new.
    PrimitiveGroup& GroupFor(int lod, Material* material, double accuracy);
    // AddTriangles of a list of triangles at level 0, taken over rather than copied when it can be.
    unsigned AddTriangleList(Material* material, std::vector<unsigned>&& indices);
    [[nodiscard]] const PrimitiveGroup* FindGroup(int lod, NodeKey material) const;
    // Room for `more` further indices of one kind in an existing group (none: nothing).
    void ReserveIndices(int lod, NodeKey material, TypeTriangulation type, std::size_t more);

    unsigned m_nextLocalId = 1;
    std::unordered_map<int, PrimitiveGroups> m_triGroupsMap;
    NodeKey m_defaultMaterialKey;
    unsigned m_vertexCount = 0;
    unsigned m_normalCount = 0;
    bool m_activeColorVertex = false;
    MeshData* m_pMeshData = nullptr;
    unsigned m_currentLod = 0;
};

// Strip and fan conversion into separate triangles (lists under three indices give none).
LYR_API void lyr_AppendStripTriangles(const unsigned* strip, std::size_t n, std::list<unsigned>& out);
LYR_API void lyr_AppendFanTriangles(const unsigned* fan, std::size_t n, std::list<unsigned>& out);

} // namespace LYR
