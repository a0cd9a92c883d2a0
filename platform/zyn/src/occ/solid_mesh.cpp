// Tessellation of solids into meshes.
#include "occ/solid_impl.h"

#include "zyn/constants.h"
#include "zyn/mesh.h"
#include "zyn/values3d.h"

namespace zyn::detail {

void AppendShapeMesh(const ShapeMesh& src, const std::vector<MbFace*>* faces, MbMesh& mesh)
{
    for (const FaceGrid& g : src.grids) {
        MbGrid& grid = mesh.AddGrid();
        grid.SetPrimitiveName(g.id);
        // Coordinates come as flat triples: 24 floats make 8 vertices. The normals are read with
        // the same index, so that array must be at least as long as the points.
        const std::size_t n = g.points.size() / 3;
        grid.Reserve(n, g.triangles.size() / 3);
        for (std::size_t i = 0; i < n; ++i)
            grid.AddPoint(MbFloatPoint3D(g.points[i * 3], g.points[i * 3 + 1], g.points[i * 3 + 2]),
                          MbFloatVector3D(g.normals[i * 3], g.normals[i * 3 + 1], g.normals[i * 3 + 2]));
        // Stops before an incomplete triple, so three indices are there to read on each pass.
        for (std::size_t t = 0; t + 2 < g.triangles.size(); t += 3)
            grid.AddTriangle(g.triangles[t], g.triangles[t + 1], g.triangles[t + 2]);
        // FaceGrid numbers faces from 1, so face 3 takes its attributes from (*faces)[2]. A null
        // list or a number out of range leaves the grid without attributes.
        if (faces && g.face >= 1 && static_cast<std::size_t>(g.face) <= faces->size()) {
            const MbFace* face = (*faces)[g.face - 1];
            if (face->AttributesCount() > 0)
                grid.AttributesAssign(*face);
        }
    }
    for (const EdgePolyline& p : src.polylines) {
        MbPolygon3D& poly = mesh.AddPolygon();
        poly.SetPrimitiveName(p.id);
        poly.Reserve(p.points.size() / 3);
        for (std::size_t i = 0; i + 2 < p.points.size(); i += 3)
            poly.AddPoint(MbCartPoint3D(p.points[i], p.points[i + 1], p.points[i + 2]));
        if (p.seam)
            poly.SetVisible(false); // a closed face's seam is not a feature line
    }
    for (const VertexApex& a : src.apexes) {
        MbApex3D* apex = mesh.AddApex(MbCartPoint3D(a.point[0], a.point[1], a.point[2]));
        if (apex)
            apex->SetPrimitiveName(a.id);
    }
}

} // namespace zyn::detail

void MbSolid::CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const
{
    zyn::detail::MeshRequest request;
    request.sag = step.GetSag();
    // Wire() overrides Grid(): a note with both on asks for lines alone. Lines also come along
    // with the grids when Seam() is on.
    request.grids = note.Grid() && !note.Wire();
    request.wires = note.Seam() || note.Wire();
    request.parallel = Math::MultithreadedMode() >= mtm_SmartSafety;
    // The mesher fills this local first, so a failure leaves the caller's mesh as it was.
    zyn::detail::ShapeMesh out;
    if (!m_impl->m_data->Mesh(request, out))
        return;
    zyn::detail::AppendShapeMesh(out, &m_impl->m_faces, mesh);
}

void MbSolid::CalculateWire(const MbStepData& step, MbMesh& mesh) const
{
    CalculateMesh(step, MbFormNote(true, true, false, true), mesh);
}
