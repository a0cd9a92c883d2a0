/*
 * Holds a B-rep shape with its numbered faces, edges and vertices, and derives meshes and bounding
 * boxes from it. Mesh runs BRepMesh, which stores triangulations on the shape itself, then copies
 * them out as face grids, edge polylines and vertex points. Box reads the same stored
 * triangulations, so its answer changes from the fast bound to the node box once the shape is
 * meshed. The boxes are cached, and one recursive mutex covers both the caches and the
 * triangulations. TransformShape stands apart and builds a new shape from a matrix.
 */
#include "occ/shape_data.h"
#include "occ/occ_common.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Poly_Polygon3D.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <cmath>

namespace zyn::detail {

namespace {

// Radians, about 29 degrees between neighbouring segments. Face meshing and the direct sampling of
// edge curves share it, so both are equally fine.
const double kAngularDeflection = 0.5;

// Sags this small would explode the triangle count; huge ones are harmless.
double SaneSag(double sag)
{
    // NaN, infinity, zero and negatives become 0.1, the default of MeshRequest; a positive 1e-9 is
    // raised to 1e-6.
    if (!std::isfinite(sag) || sag <= 0.0)
        return 0.1;
    return std::max(sag, 1e-6);
}

// Takes each node's normal from the surface derivatives where it can and from the surrounding
// triangles where it can't. The grid's points and triangles must already be filled, and with this
// face alone, since the fallback indexes them by node number.
void FillNormals(const TopoDS_Face& face, const Handle(Poly_Triangulation) & tri, const gp_Trsf& trsf,
                 bool reversed, FaceGrid& grid)
{
    const int n = tri->NbNodes();
    grid.normals.assign(static_cast<size_t>(n) * 3, 0.0f);
    std::vector<bool> done(static_cast<size_t>(n), false);

    BRepAdaptor_Surface surf(face, Standard_False);
    const bool planar = surf.GetType() == GeomAbs_Plane;
    gp_Dir planeNormal;
    bool havePlane = false;
    if (planar) {
        gp_Pnt p;
        gp_Vec du, dv;
        // The derivatives of a plane are the same everywhere, so one evaluation at any parameter
        // serves all nodes.
        surf.D1(surf.FirstUParameter(), surf.FirstVParameter(), p, du, dv);
        gp_Vec nv = du.Crossed(dv);
        if (nv.Magnitude() > 1e-12) {
            planeNormal = gp_Dir(nv);
            havePlane = true;
        }
    }
    const bool uv = tri->HasUVNodes();
    for (int i = 1; i <= n; ++i) {
        // Stays zero when there is neither a plane normal nor a UV node, which sends the node to
        // the triangle fallback by the length test below.
        gp_Vec nv;
        if (havePlane) {
            nv = gp_Vec(planeNormal);
        } else if (uv) {
            const gp_Pnt2d p2 = tri->UVNode(i);
            gp_Pnt p;
            gp_Vec du, dv;
            surf.D1(p2.X(), p2.Y(), p, du, dv);
            nv = du.Crossed(dv);
        }
        if (nv.Magnitude() <= 1e-12)
            continue; // singular point (apex, pole): averaged from the triangles below
        nv.Normalize();
        nv.Transform(trsf);
        // AppendFaceTriangles turns the winding of a reversed face, and the normals have to follow
        // it.
        if (reversed)
            nv.Reverse();
        grid.normals[(i - 1) * 3 + 0] = static_cast<float>(nv.X());
        grid.normals[(i - 1) * 3 + 1] = static_cast<float>(nv.Y());
        grid.normals[(i - 1) * 3 + 2] = static_cast<float>(nv.Z());
        done[i - 1] = true;
    }

    // Fallback: area-weighted triangle normals for nodes the surface could not answer.
    bool missing = false;
    for (bool d : done)
        missing = missing || !d;
    if (!missing)
        return;
    std::vector<double> acc(static_cast<size_t>(n) * 3, 0.0);
    const auto& P = grid.points;
    const auto& T = grid.triangles;
    // The cross product is left unnormalised because its length is twice the triangle's area,
    // which gives the weighting for free: legs of 2 and 3 at a right angle add a vector of length
    // 6. The triangles are already turned for a reversed face, so the sum needs no reversal of its
    // own.
    for (size_t t = 0; t + 2 < T.size(); t += 3) {
        const float* a = &P[T[t] * 3];
        const float* b = &P[T[t + 1] * 3];
        const float* c = &P[T[t + 2] * 3];
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        for (int k = 0; k < 3; ++k) {
            acc[T[t + k] * 3 + 0] += nx;
            acc[T[t + k] * 3 + 1] += ny;
            acc[T[t + k] * 3 + 2] += nz;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (done[i])
            continue;
        const double len =
            std::sqrt(acc[i * 3] * acc[i * 3] + acc[i * 3 + 1] * acc[i * 3 + 1] + acc[i * 3 + 2] * acc[i * 3 + 2]);
        // A node that no triangle uses, or whose triangles cancel out, keeps a zero normal;
        // dividing would give NaN.
        if (len <= 0.0)
            continue;
        for (int k = 0; k < 3; ++k)
            grid.normals[i * 3 + k] = static_cast<float>(acc[i * 3 + k] / len);
    }
}

} // namespace

void RunBRepMesh(const TopoDS_Shape& shape, double sag, bool parallel)
{
    // The constructor does the meshing and leaves the result on the shape's faces. Standard_False
    // makes the sag an absolute distance instead of a fraction of the edge size.
    BRepMesh_IncrementalMesh mesher(shape, SaneSag(sag), Standard_False, kAngularDeflection, parallel);
    (void)mesher;
}

ShapeData::ShapeData(const TopoDS_Shape& shape) : m_shape(shape)
{
    if (shape.IsNull())
        return;
    // The maps number sub-shapes from 1 in the order they are met and ignore orientation, so a
    // face or edge shared by several parents has one entry. The topology ids are built from these
    // numbers, so a change in the mapping changes the ids.
    TopExp::MapShapes(shape, TopAbs_FACE, m_faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, m_edges);
    TopExp::MapShapes(shape, TopAbs_VERTEX, m_vertices);
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, m_edgeFaces);
}

int ShapeData::IndexOf(const TopoDS_Shape& sub) const
{
    if (sub.IsNull())
        return 0;
    switch (sub.ShapeType()) {
    case TopAbs_FACE:
        return m_faces.FindIndex(sub);
    case TopAbs_EDGE:
        return m_edges.FindIndex(sub);
    case TopAbs_VERTEX:
        return m_vertices.FindIndex(sub);
    // Solids, shells, wires and the like are not numbered.
    default:
        return 0;
    }
}

Bnd_Box ShapeData::Box()
{
    // FastBound takes the same lock again below, which is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Bnd_Box box;
    try {
        if (MeshedBoxLocked(box))
            return box;
    } catch (const Standard_Failure&) {
    }
    return FastBound();
}

Bnd_Box ShapeData::FastBound()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_fastBoundValid) {
        m_fastBound.SetVoid();
        if (!m_shape.IsNull()) {
            try {
                // Standard_False ignores triangulations, so the cached bound does not depend on
                // whether the shape was meshed before the first call.
                BRepBndLib::Add(m_shape, m_fastBound, Standard_False);
            } catch (const Standard_Failure&) {
                m_fastBound.SetVoid();
            }
        }
        // Set after a failure too: the void box is kept and the computation is not tried again.
        m_fastBoundValid = true;
    }
    return m_fastBound;
}

// The caller holds the lock. The key is one triangulation address per face; while it matches the
// stored key the cached box is returned without walking the nodes.
bool ShapeData::MeshedBoxLocked(Bnd_Box& box)
{
    const int faces = m_faces.Extent();
    if (faces == 0)
        return false;
    // Which triangulations the faces carry now: meshing here, or in a copy sharing the shape,
    // replaces them.
    std::vector<const void*> key(static_cast<std::size_t>(faces), nullptr);
    bool all = true;
    for (int f = 1; f <= faces; ++f) {
        TopLoc_Location loc;
        const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(TopoDS::Face(m_faces(f)), loc);
        // A triangulation without nodes counts as none, as it would add nothing to the box.
        if (!tri.IsNull() && tri->NbNodes() > 0)
            key[static_cast<std::size_t>(f - 1)] = tri.get();
        else
            all = false;
    }
    // A face the mesher could not triangulate keeps the shape's own box usable: it adds its fast
    // bound below. Without any triangulation the shape is not meshed.
    if (!all && m_lastSag <= 0.0)
        return false;
    if (m_meshBoxValid && key == m_meshBoxKey) {
        box = m_meshBox;
        return true;
    }
    Bnd_Box nodes;
    for (int f = 1; f <= faces; ++f) {
        const TopoDS_Face& face = TopoDS::Face(m_faces(f));
        if (!key[static_cast<std::size_t>(f - 1)]) {
            BRepBndLib::Add(face, nodes, Standard_False);
            continue;
        }
        TopLoc_Location loc;
        const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
        const gp_Trsf& trsf = loc.Transformation();
        const bool identity = loc.IsIdentity();
        // Nodes are stored in the face's own frame and need its location; the identity test spares
        // a transform per node for faces that have none.
        for (int i = 1; i <= tri->NbNodes(); ++i)
            nodes.Add(identity ? tri->Node(i) : tri->Node(i).Transformed(trsf));
    }
    // Edges outside every face have no triangulation to speak for them.
    for (int e = 1; e <= m_edges.Extent(); ++e) {
        const TopTools_ListOfShape* owners = m_edgeFaces.Seek(m_edges(e));
        if (!owners || owners->IsEmpty())
            BRepBndLib::Add(m_edges(e), nodes, Standard_True);
    }
    // Key and box are stored together, after the walk, so an exception on the way leaves the
    // earlier pair intact.
    m_meshBoxKey = std::move(key);
    m_meshBox = nodes;
    m_meshBoxValid = true;
    box = nodes;
    return true;
}

Bnd_Box ShapeData::OptimalBox()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_optimalBoxValid) {
        m_optimalBox.SetVoid();
        if (!m_shape.IsNull()) {
            try {
                // The two flags leave out the triangulation and the shape tolerances, so the box
                // follows the geometry alone.
                BRepBndLib::AddOptimal(m_shape, m_optimalBox, Standard_False, Standard_False);
            } catch (const Standard_Failure&) {
                // The looser bound is then cached as the optimal box, and later calls get it
                // without another try.
                m_optimalBox = FastBound();
            }
        }
        m_optimalBoxValid = true;
    }
    return m_optimalBox;
}

// The output is cleared on entry and again on failure, so a caller never sees a half-filled mesh.
// A null shape counts as success with an empty mesh.
bool ShapeData::Mesh(const MeshRequest& request, ShapeMesh& out)
{
    EnsureInit(); // a solid read from a native stream may reach here first
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    out = ShapeMesh();
    if (m_shape.IsNull())
        return true;
    try {
        MeshLocked(request, out);
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("meshing failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("meshing failed: ") + e.what());
    }
    out = ShapeMesh();
    return false;
}

void ShapeData::MeshLocked(const MeshRequest& request, ShapeMesh& out)
{
    const double sag = SaneSag(request.sag);
    // Wires alone need the mesher too, because edge polylines are read from the polygons it leaves
    // on the faces.
    if (request.grids || request.wires) {
        // BRepMesh never coarsens an existing triangulation: clean it when the sag changes.
        if (m_lastSag > 0.0 && m_lastSag != sag)
            BRepTools::Clean(m_shape);
        RunBRepMesh(m_shape, sag, request.parallel);
        m_lastSag = sag;
        // New triangulations may sit where freed ones were: the key alone cannot tell.
        m_meshBoxValid = false;
    }

    if (request.grids) {
        out.grids.reserve(static_cast<size_t>(m_faces.Extent()));
        for (int f = 1; f <= m_faces.Extent(); ++f) {
            const TopoDS_Face& face = TopoDS::Face(m_faces(f));
            TopLoc_Location loc;
            const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
            // Such a face gets no grid, so a position in out.grids is not a face number; use the
            // grid's face field or id.
            if (tri.IsNull() || tri->NbTriangles() == 0)
                continue;
            FaceGrid grid;
            // Face 5 gets (3 << 29) | 5 = 0x60000005, while edge 5 gets 0x40000005.
            grid.id = TopologyHash(kFaceKind, f);
            grid.face = f;
            const gp_Trsf& trsf = loc.Transformation();
            // Points and triangles come before FillNormals, which reads both. Each grid starts
            // empty, so the 0-based triangle indices match its points.
            AppendFaceNodes(*tri, trsf, grid.points);
            const bool reversed = face.Orientation() == TopAbs_REVERSED;
            AppendFaceTriangles(*tri, reversed, grid.triangles);
            FillNormals(face, tri, trsf, reversed, grid);
            out.grids.push_back(std::move(grid));
        }
    }

    if (request.wires) {
        out.polylines.reserve(static_cast<size_t>(m_edges.Extent()));
        for (int e = 1; e <= m_edges.Extent(); ++e) {
            const TopoDS_Edge& edge = TopoDS::Edge(m_edges(e));
            // A degenerated edge, such as the one at a cone's apex, has shrunk to a point and has
            // no curve to draw.
            if (BRep_Tool::Degenerated(edge))
                continue;
            EdgePolyline poly;
            poly.id = TopologyHash(kEdgeKind, e);
            poly.edge = e;
            bool found = false;
            const TopTools_ListOfShape* faces = m_edgeFaces.Seek(edge);
            if (faces) {
                // The first face with a polygon for this edge supplies the points. They are that
                // face's own mesh nodes, so the line follows the border of its triangles instead
                // of cutting through them.
                for (TopTools_ListIteratorOfListOfShape it(*faces); it.More() && !found; it.Next()) {
                    const TopoDS_Face& face = TopoDS::Face(it.Value());
                    TopLoc_Location loc;
                    const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
                    if (tri.IsNull())
                        continue;
                    // The location filled in for the face is passed on, because the polygon is
                    // looked up by triangulation and location together.
                    const Handle(Poly_PolygonOnTriangulation) pot =
                        BRep_Tool::PolygonOnTriangulation(edge, tri, loc);
                    if (pot.IsNull())
                        continue;
                    const TColStd_Array1OfInteger& nodes = pot->Nodes();
                    const gp_Trsf& trsf = loc.Transformation();
                    for (int i = nodes.Lower(); i <= nodes.Upper(); ++i) {
                        const int k = nodes(i);
                        if (k < 1 || k > tri->NbNodes())
                            continue;
                        gp_Pnt p = tri->Node(k);
                        p.Transform(trsf);
                        poly.points.insert(poly.points.end(), {p.X(), p.Y(), p.Z()});
                    }
                    found = true;
                }
                // A separate pass, since the loop above stops at the first face that has a
                // polygon. An edge is closed on a face when it joins the face to itself, like the
                // seam of a cylinder.
                for (TopTools_ListIteratorOfListOfShape it(*faces); it.More(); it.Next())
                    if (BRep_Tool::IsClosed(edge, TopoDS::Face(it.Value())))
                        poly.seam = true;
            }
            if (!found) {
                TopLoc_Location loc;
                // Next choice: a 3D polygon stored on the edge itself, which needs no face.
                const Handle(Poly_Polygon3D)& p3 = BRep_Tool::Polygon3D(edge, loc);
                if (!p3.IsNull()) {
                    const gp_Trsf& trsf = loc.Transformation();
                    for (int i = 1; i <= p3->NbNodes(); ++i) {
                        gp_Pnt p = p3->Nodes()(i);
                        p.Transform(trsf);
                        poly.points.insert(poly.points.end(), {p.X(), p.Y(), p.Z()});
                    }
                    found = true;
                }
            }
            // Last choice: sample the curve with the same sag and angle as the mesh. The adaptor
            // already applies the edge's location, so the points need no transform here.
            if (!found && BRep_Tool::IsGeometric(edge)) {
                BRepAdaptor_Curve curve(edge);
                GCPnts_TangentialDeflection pts(curve, kAngularDeflection, sag);
                for (int i = 1; i <= pts.NbPoints(); ++i) {
                    const gp_Pnt p = pts.Value(i);
                    poly.points.insert(poly.points.end(), {p.X(), p.Y(), p.Z()});
                }
            }
            // Six coordinates are two points, the least that makes a line.
            if (poly.points.size() >= 6)
                out.polylines.push_back(std::move(poly));
        }
        out.apexes.reserve(static_cast<size_t>(m_vertices.Extent()));
        for (int v = 1; v <= m_vertices.Extent(); ++v) {
            VertexApex apex;
            apex.id = TopologyHash(kVertexKind, v);
            apex.vertex = v;
            // Pnt includes the vertex's location. No vertex is skipped, so vertex v is at
            // out.apexes[v - 1].
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(m_vertices(v)));
            apex.point[0] = p.X();
            apex.point[1] = p.Y();
            apex.point[2] = p.Z();
            out.apexes.push_back(apex);
        }
    }
}

} // namespace zyn::detail

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <gp_GTrsf.hxx>

namespace zyn::detail {

TopoDS_Shape TransformShape(const TopoDS_Shape& shape, const double m[16])
{
    if (shape.IsNull())
        return shape;
    try {
        gp_Trsf trsf;
        // Standard_True copies the geometry, so the result is a shape of its own and not the
        // source under another location.
        if (RowsToTrsf(m, trsf))
            return BRepBuilderAPI_Transform(shape, trsf, Standard_True).Shape();
        gp_GTrsf g;
        for (int r = 1; r <= 3; ++r) {
            // m holds row vectors, so the indices are swapped: row 1, column 2 comes from m[4],
            // and the translation of row 3 from m[14]. gp_GTrsf can carry an uneven scale or a
            // shear, which gp_Trsf can't.
            for (int c = 1; c <= 3; ++c)
                g.SetValue(r, c, m[(c - 1) * 4 + (r - 1)]);
            g.SetValue(r, 4, m[12 + (r - 1)]);
        }
        return BRepBuilderAPI_GTransform(shape, g, Standard_True).Shape();
    } catch (const Standard_Failure& e) {
        Log(2, std::string("transform failed: ") + e.GetMessageString());
    }
    return TopoDS_Shape();
}

} // namespace zyn::detail
