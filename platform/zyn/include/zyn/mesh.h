// Tessellations: a mesh item holding grids (triangles of faces), polygons (edges, wires) and
// apexes (vertices). Each primitive carries a 32-bit identifier (the name hash of the face,
// edge or vertex it was made from) and its own attributes (colour 103, visibility 108).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zyn/box.h"
#include "zyn/item.h"

// Common part of grids, polygons and apexes.
class ZYN_API MbPrimitive : public MbAttributeContainer
{
public:
    MbPrimitive() = default;
    MbPrimitive(const MbPrimitive&) = default;
    MbPrimitive& operator=(const MbPrimitive&) = default;
    ~MbPrimitive() override;

    SimpleName GetPrimitiveName() const { return m_name; }
    void SetPrimitiveName(SimpleName name) { m_name = name; }

private:
    SimpleName m_name = 0;
};

// Points with normals and the triangles (and quadrangles) over them; indices are local.
class ZYN_API MbGrid : public MbPrimitive
{
public:
    MbGrid() = default;

    std::size_t PointsCount() const { return m_points.size(); }
    std::size_t NormalsCount() const { return m_normals.size(); }
    std::size_t TrianglesCount() const { return m_triangles.size() / 3; }
    std::size_t QuadranglesCount() const { return m_quads.size() / 4; }
    bool IsEmpty() const { return m_points.empty(); }

    // Out-of-range indices answer false and leave the output alone.
    bool GetPoint(std::size_t i, MbFloatPoint3D& p) const;
    bool GetPoint(std::size_t i, MbCartPoint3D& p) const;
    bool GetNormal(std::size_t i, MbFloatVector3D& n) const;
    bool GetNormal(std::size_t i, MbFloatPoint3D& n) const;
    bool GetNormal(std::size_t i, MbVector3D& n) const;
    // False when t is out of range or the triangle refers to a missing point.
    bool GetTriangleIndex(std::size_t t, std::uint32_t& i0, std::uint32_t& i1, std::uint32_t& i2) const;
    bool GetQuadrangleIndex(std::size_t q, std::uint32_t& i0, std::uint32_t& i1, std::uint32_t& i2,
                            std::uint32_t& i3) const;

    // Answers the index of the new point.
    std::uint32_t AddPoint(const MbFloatPoint3D& p, const MbFloatVector3D& n);
    std::uint32_t AddPoint(const MbCartPoint3D& p, const MbVector3D& n);
    void AddTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2);
    void AddQuadrangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t i3);
    void Reserve(std::size_t points, std::size_t triangles);

    // Splits every quadrangle into two triangles.
    void ConvertAllToTriangles();
    // Releases spare capacity once the grid is complete.
    void DecreaseMemory();
    void Flush();

    void AddYourGabaritTo(MbCube& cube) const;
    void Transform(const MbMatrix3D& m);

    const std::vector<MbFloatPoint3D>& Points() const { return m_points; }
    const std::vector<MbFloatVector3D>& Normals() const { return m_normals; }
    const std::vector<std::uint32_t>& TriangleIndices() const { return m_triangles; }

private:
    friend class MbMesh;
    std::vector<MbFloatPoint3D> m_points;
    std::vector<MbFloatVector3D> m_normals;
    std::vector<std::uint32_t> m_triangles; // three per triangle
    std::vector<std::uint32_t> m_quads;     // four per quadrangle
};

// A polyline in order.
class ZYN_API MbPolygon3D : public MbPrimitive
{
public:
    MbPolygon3D() = default;

    std::size_t Count() const { return m_points.size(); }
    bool GetPoint(std::size_t i, MbCartPoint3D& p) const;
    bool GetPoint(std::size_t i, MbFloatPoint3D& p) const;
    void AddPoint(const MbCartPoint3D& p) { m_points.push_back(p); }
    void Reserve(std::size_t n) { m_points.reserve(n); }
    void Flush() { m_points.clear(); }
    const std::vector<MbCartPoint3D>& Points() const { return m_points; }

    void AddYourGabaritTo(MbCube& cube) const;
    void Transform(const MbMatrix3D& m);

private:
    friend class MbMesh;
    std::vector<MbCartPoint3D> m_points;
};

// A single point.
class ZYN_API MbApex3D : public MbPrimitive
{
public:
    MbApex3D() = default;
    explicit MbApex3D(const MbCartPoint3D& p) : m_point(p) {}

    void GetPoint(MbCartPoint3D& p) const { p = m_point; }
    const MbCartPoint3D& GetPoint() const { return m_point; }
    void SetPoint(const MbCartPoint3D& p) { m_point = p; }

private:
    MbCartPoint3D m_point;
};

// The tessellation of an item (IsA 508). Grids, polygons and apexes keep the order in which
// they were added. The mesh may name the item it was made from (not owned, not stored).
class ZYN_API MbMesh : public MbItem
{
public:
    explicit MbMesh(bool doExact = false);
    explicit MbMesh(TapeInit);
    MbMesh(const MbMesh& other, MbRegDuplicate* reg = nullptr);
    MbMesh& operator=(const MbMesh&) = delete;
    ~MbMesh() override;

    MbeSpaceType IsA() const override { return st_Mesh; }

    std::size_t GridsCount() const { return m_grids.size(); }
    const MbGrid* GetGrid(std::size_t i) const { return i < m_grids.size() ? m_grids[i].get() : nullptr; }
    MbGrid* SetGrid(std::size_t i) { return i < m_grids.size() ? m_grids[i].get() : nullptr; }
    MbGrid& AddGrid();
    std::size_t PolygonsCount() const { return m_polygons.size(); }
    const MbPolygon3D* GetPolygon(std::size_t i) const
    {
        return i < m_polygons.size() ? m_polygons[i].get() : nullptr;
    }
    MbPolygon3D* SetPolygon(std::size_t i) { return i < m_polygons.size() ? m_polygons[i].get() : nullptr; }
    MbPolygon3D& AddPolygon();
    std::size_t ApexCount() const { return m_apexes.size(); }
    const MbApex3D* GetApex(std::size_t i) const { return i < m_apexes.size() ? m_apexes[i].get() : nullptr; }
    MbApex3D* SetApex(std::size_t i) { return i < m_apexes.size() ? m_apexes[i].get() : nullptr; }
    MbApex3D* AddApex(const MbCartPoint3D& p);
    bool IsEmpty() const { return m_grids.empty() && m_polygons.empty() && m_apexes.empty(); }
    void Flush();

    bool IsExact() const { return m_exact; }
    // The item this mesh was made from; the mesh does not own it.
    const MbItem* GetRefItem() const { return m_refItem; }
    void SetRefItem(const MbItem* item) { m_refItem = item; }
    int GetMeshType() const { return m_meshType; }
    void SetMeshType(int type) { m_meshType = type; }

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    MbMesh* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& p) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    // A mesh is its own tessellation: copies the primitives the note asks for.
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;
    void CalculateWire(const MbStepData& step, MbMesh& mesh) const override;

    static void Read(reader& in, MbMesh* mesh);
    static void Write(writer& out, const MbMesh* mesh);

private:
    std::vector<std::unique_ptr<MbGrid>> m_grids;
    std::vector<std::unique_ptr<MbPolygon3D>> m_polygons;
    std::vector<std::unique_ptr<MbApex3D>> m_apexes;
    const MbItem* m_refItem = nullptr;
    int m_meshType = 0;
    bool m_exact = false;
};
