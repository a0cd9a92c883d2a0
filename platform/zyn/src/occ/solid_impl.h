// What stands behind an MbSolid: the shape and its topology objects (private).
#pragma once

#include "occ/shape_data.h"
#include "zyn/solid.h"

#include <TopoDS_Shape.hxx>

#include <memory>
#include <mutex>
#include <vector>

class MbCurve3D;
class MbSurface;

namespace zyn::detail {

struct SolidImpl {
    SolidImpl();
    ~SolidImpl();

    // Replaces the shape. The topology objects (and their attributes) stay when the
    // new shape has the same topology, as after a rigid transform.
    void SetShape(const TopoDS_Shape& shape);

    const TopoDS_Shape& Shape() const { return m_data->Shape(); }

    std::unique_ptr<ShapeData> m_data;
    std::vector<MbFace*> m_faces; // one reference each
    std::vector<MbEdge*> m_edges;
    std::vector<MbVertex*> m_vertices;
    MbShell* m_shell = nullptr;

    // Bounded copies made on first request, index-aligned with faces/edges.
    std::mutex m_geometryLock;
    std::vector<std::shared_ptr<MbSurface>> m_surfaces;
    std::vector<std::shared_ptr<MbCurve3D>> m_curves;

private:
    void Clear();
};

// A solid over a shape (a solid, an open shell, or a compound of them).
ZYN_API MbSolid* MakeSolid(const TopoDS_Shape& shape);

} // namespace zyn::detail

class MbMesh;

namespace zyn::detail {
// Adds grids, polygons and apexes; grids of faces that carry attributes get copies of them.
void AppendShapeMesh(const ShapeMesh& src, const std::vector<MbFace*>* faces, MbMesh& mesh);
} // namespace zyn::detail
