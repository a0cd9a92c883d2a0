// The B-rep behind a solid or a free face, with stable topology indices and meshing (private).
#pragma once

#include <Bnd_Box.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <mutex>
#include <vector>

namespace zyn::detail {

// Topology kinds in name hashes.
enum : std::uint32_t { kVertexKind = 1, kEdgeKind = 2, kFaceKind = 3 };

// (kind << 29) | 1-based index: unique within a shape across kinds, never 0xFFFFFFFF.
inline std::uint32_t TopologyHash(std::uint32_t kind, int index)
{
    return (kind << 29) | (static_cast<std::uint32_t>(index) & 0x1FFFFFFFu);
}

struct FaceGrid {
    std::uint32_t id = 0;
    int face = 0;                         // 1-based index in the face map
    std::vector<float> points;            // xyz
    std::vector<float> normals;           // xyz, unit, outward
    std::vector<std::uint32_t> triangles; // 0-based, counter-clockwise seen from outside
};

struct EdgePolyline {
    std::uint32_t id = 0;
    int edge = 0;
    bool seam = false;
    std::vector<double> points; // xyz
};

struct VertexApex {
    std::uint32_t id = 0;
    int vertex = 0;
    double point[3] = {0, 0, 0};
};

struct ShapeMesh {
    std::vector<FaceGrid> grids;
    std::vector<EdgePolyline> polylines;
    std::vector<VertexApex> apexes;
};

struct MeshRequest {
    double sag = 0.1;
    bool grids = true;
    bool wires = true;     // polylines and apexes
    bool parallel = false; // let BRepMesh use its own threads
};

// Owns a shape and its indexed maps. Every OCCT query that may touch the shape's
// triangulation takes `lock`, because BRepMesh writes into the shared TShape.
class ShapeData
{
public:
    explicit ShapeData(const TopoDS_Shape& shape);

    const TopoDS_Shape& Shape() const { return m_shape; }
    const TopTools_IndexedMapOfShape& Faces() const { return m_faces; }
    const TopTools_IndexedMapOfShape& Edges() const { return m_edges; }
    const TopTools_IndexedMapOfShape& Vertices() const { return m_vertices; }

    // 1-based index of a face, edge or vertex (any orientation), 0 when absent.
    int IndexOf(const TopoDS_Shape& sub) const;

    // The box every caller receives. Once the shape is meshed, the box of its triangulation's
    // nodes: tight to within the sag, cheap, and the same after a native round trip and the same
    // meshing. Before, the fast bound. Void for a void shape.
    Bnd_Box Box();
    // A quick bound of the exact geometry, for use before meshing where a bound is enough (the
    // sag): spline faces are bounded by their control points, so it may be tens of percent
    // loose. Milliseconds where the tight box costs as much as the import. Cached.
    Bnd_Box FastBound();
    // The tight box of the exact geometry, for comparisons and measurements; computed on the
    // first call and cached.
    Bnd_Box OptimalBox();

    // Tessellates under the lock. False when OCCT failed.
    bool Mesh(const MeshRequest& request, ShapeMesh& out);

    std::recursive_mutex& Lock() { return m_lock; }

private:
    void MeshLocked(const MeshRequest& request, ShapeMesh& out);

    TopoDS_Shape m_shape;
    TopTools_IndexedMapOfShape m_faces, m_edges, m_vertices;
    TopTools_IndexedDataMapOfShapeListOfShape m_edgeFaces;
    std::recursive_mutex m_lock;
    double m_lastSag = -1.0;
    // The triangulation box, when the shape is meshed (every face has a triangulation, or this
    // shape meshed it); false otherwise.
    bool MeshedBoxLocked(Bnd_Box& box);

    bool m_fastBoundValid = false;
    Bnd_Box m_fastBound;
    // The triangulations, one per face (null for none), the mesh box was taken from.
    std::vector<const void*> m_meshBoxKey;
    bool m_meshBoxValid = false;
    Bnd_Box m_meshBox;
    bool m_optimalBoxValid = false;
    Bnd_Box m_optimalBox;
};

// Mesh a shape with BRepMesh as a plain OCCT program would (used by the benchmark floor too).
void RunBRepMesh(const TopoDS_Shape& shape, double sag, bool parallel);

} // namespace zyn::detail

namespace zyn::detail {
// The shape carried by a row-vector matrix (a copy; null on failure).
TopoDS_Shape TransformShape(const TopoDS_Shape& shape, const double m[16]);
} // namespace zyn::detail
