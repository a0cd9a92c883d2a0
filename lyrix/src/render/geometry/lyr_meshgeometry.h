#pragma once

// The triangle-mesh geometry: vertex arrays in a MeshData child, index lists of three kinds
// grouped per level of detail and material, each list of level 0 with a primitive id.
// Fill with AddVertices, AddNormals (AddTexels, AddColors), AddTriangles, then CloseMesh once.
// A mesh is used by one thread at a time; it takes no lock.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometrybuilder.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <cstddef>
#include <list>
#include <set>
#include <vector>

class MbMesh;

namespace LYR {

class MeshData;
class MeshGeometryPrivate;

class LYR_API MeshGeometry : public WireframeGeometry
{
    LYR_OBJECT(MeshGeometry, WireframeGeometry)

public:
    static constexpr unsigned kNoId = 0xFFFFFFFFu;

    explicit MeshGeometry(Node* parent = nullptr);
    ~MeshGeometry() override;

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] unsigned GetFaceCount(unsigned lod = 0) override;
    [[nodiscard]] unsigned GetVertexCount() override;
    [[nodiscard]] double GetVolume() override;
    void TransformVerticesByMatrix(const MbMatrix3D& matrix) override;
    void Clear() override;
    void ReplaceMainMaterial(Material* material) override;
    void SetLevelDetail(int percent) override;
    void ReleaseVertexBufferClientSide(bool update) override;
    void SetUseVertexBufferObjects(bool use) override;
    // Does nothing here.
    virtual void UpdateMesh(MbMesh* mesh);
    virtual void DuplicateVertexBufferToClientSide();

    void AddVertices(const std::vector<float>& xyz);
    void AddNormals(const std::vector<float>& xyz);
    // The same; an empty mesh takes the array over instead of copying it.
    void AddVertices(std::vector<float>&& xyz);
    void AddNormals(std::vector<float>&& xyz);
    void AddTexels(const std::vector<float>& st);
    void AddColors(const std::vector<float>& rgba);
    // One index list for (lod, material); null material: the mesh's default material. Returns
    // the list's id (a new process-wide id on level 0, else 0), or kNoId for another type.
    // Expects a non-empty list (lyr_Assert "!indexList.empty()").
    unsigned AddTriangles(TypeTriangulation type, Material* material, const std::list<unsigned>& indexList, int lod,
                          double accuracy);
    // The same from a contiguous range.
    unsigned AddTriangles(TypeTriangulation type, Material* material, const unsigned* indices, std::size_t count,
                          int lod, double accuracy);
    // Once after the last AddTriangles (again: lyr_Assert "!m_isCloseGroup"); a mesh without
    // index lists is cleared.
    void CloseMesh();
    void SetNextLocalId(unsigned id);
    [[nodiscard]] unsigned GetNextPrimitiveId() const;
    void SetActiveColorVertex(bool on);
    [[nodiscard]] bool IsActiveColorVertex() const;
    // Empties the mesh part; the materials stay.
    void ClearMeshGeometry();

    [[nodiscard]] unsigned GetNormalCount() const;
    [[nodiscard]] std::vector<float> GetPositions() const;
    [[nodiscard]] std::vector<float> GetNormals() const;
    [[nodiscard]] std::vector<float> GetTexels() const;
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] unsigned GetLevelsDetail() const;
    [[nodiscard]] bool IsExistLevelOfDetail(int lod) const;
    [[nodiscard]] double GetAccuracyLevelOfDetail(int lod) const;
    [[nodiscard]] unsigned GetCurrentLevelDetail() const;
    [[nodiscard]] bool LevelOfDetailIncludesMaterial(int lod, NodeKey material) const;
    [[nodiscard]] bool IsExistTriangles(int lod, NodeKey material) const;
    [[nodiscard]] bool IsExistStrips(int lod, NodeKey material) const;
    [[nodiscard]] bool IsExistFans(int lod, NodeKey material) const;
    [[nodiscard]] unsigned GetTriangleCount(int lod, NodeKey material) const;
    [[nodiscard]] int GetTriStripCount(int lod, NodeKey material) const;
    [[nodiscard]] int GetTriFansCount(int lod, NodeKey material) const;
    [[nodiscard]] std::vector<unsigned> GetTriIndices(int lod, NodeKey material) const;
    [[nodiscard]] std::vector<std::vector<unsigned>> GetTriStripsIndex(int lod, NodeKey material) const;
    [[nodiscard]] std::vector<std::vector<unsigned>> GetTriFansIndex(int lod, NodeKey material) const;
    // Everything of the group as separate triangles; strips and fans under three indices
    // give none.
    [[nodiscard]] std::list<unsigned> GetSimilarTriStripsFansIndex(int lod, NodeKey material);
    [[nodiscard]] std::set<unsigned> GetArrayIDsPrimitives() const;
    [[nodiscard]] Material* GetMaterialPrimitiveById(unsigned id, int lod) const;
    // Start and draw offsets of one kind of a group (after closing: absolute, and times 4).
    [[nodiscard]] std::vector<unsigned> GetStartOffsets(int lod, NodeKey material, TypeTriangulation type) const;
    [[nodiscard]] std::vector<unsigned> GetDrawOffsets(int lod, NodeKey material, TypeTriangulation type) const;
    [[nodiscard]] MeshData* GetMeshData() const;

    void ReplaceMaterial(NodeKey oldId, Material* material);
    // With buffers in use the normals go back to their buffer when it exists.
    void ReverseNormals();
    // Only assigns: the colour does not count towards the transparency.
    void SetWireframeColor(const Color& color);

    // New parentless meshes owned by the caller: level lod as level 0, or levels lod, lod+1 ...
    [[nodiscard]] MeshGeometry* CreateMeshByIndexLod(int lod);
    [[nodiscard]] MeshGeometry* CreateMeshFromByIndexLod(int lod);

    [[nodiscard]] MeshGeometryPrivate& lyr_d();
    [[nodiscard]] const MeshGeometryPrivate& lyr_d() const;

protected:
    MeshGeometry(MeshGeometryPrivate& d, Node* parent);

    // Draws the faces of the current level for the state's pass, then the edges in the
    // modes that show them. Expects a closed mesh and a current context.
    void OpenGLDraw(const RenderState& state) override;
    // The polylines in the wireframe colour, lighting off (restored afterwards).
    void RenderWireframe(const RenderState& state);
};

} // namespace LYR
