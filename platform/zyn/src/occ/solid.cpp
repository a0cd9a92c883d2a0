// MbSolid and its topology over an OpenCASCADE shape.
#include "occ/occ_common.h"
#include "occ/solid_impl.h"

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn/values3d.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <sstream>

using zyn::detail::SolidImpl;

namespace zyn::detail {

// Starts from a null TopoDS_Shape rather than a null pointer, so m_data can be dereferenced from
// the first moment. There is no shell yet, and SetShape relies on that to build the topology
// objects on its first call, even for a shape without faces.
SolidImpl::SolidImpl() : m_data(std::make_unique<ShapeData>(TopoDS_Shape())) {}

SolidImpl::~SolidImpl()
{
    Clear();
}

void SolidImpl::Clear()
{
    for (MbFace* f : m_faces)
        f->Release();
    for (MbEdge* e : m_edges)
        e->Release();
    for (MbVertex* v : m_vertices)
        v->Release();
    m_faces.clear();
    m_edges.clear();
    m_vertices.clear();
    if (m_shell)
        m_shell->Release();
    m_shell = nullptr;
}

void SolidImpl::SetShape(const TopoDS_Shape& shape)
{
    // The new data is built before anything is dropped: if this throws, the old shape, items and
    // cached geometry are all still in place.
    auto next = std::make_unique<ShapeData>(shape);
    {
        // The cached surfaces and curves are copies of the old geometry, so they go even when the
        // items stay.
        std::lock_guard<std::mutex> g(m_geometryLock);
        m_surfaces.clear();
        m_curves.clear();
    }
    // Topology counts as the same when the numbers of faces, edges and vertices agree and a shell
    // exists. With 6 faces, 12 edges and 8 vertices on both sides, as for a moved box, the items
    // and their attributes stay and find the new geometry by index; one more face and all are
    // rebuilt.
    const bool sameTopology = next->Faces().Extent() == static_cast<int>(m_faces.size()) &&
                              next->Edges().Extent() == static_cast<int>(m_edges.size()) &&
                              next->Vertices().Extent() == static_cast<int>(m_vertices.size()) && m_shell;
    m_data = std::move(next);
    if (sameTopology)
        return;
    Clear();
    m_shell = new MbShell(*this);
    m_shell->AddRef();
    // OpenCASCADE's indexed maps count from 1, and the item takes that number as its name index,
    // so face 1 sits at m_faces[0]. Geometry queries hand GetIndex() straight back to the map.
    for (int i = 1; i <= m_data->Faces().Extent(); ++i) {
        m_faces.push_back(new MbFace(*this, static_cast<std::size_t>(i)));
        m_faces.back()->AddRef();
    }
    for (int i = 1; i <= m_data->Edges().Extent(); ++i) {
        m_edges.push_back(new MbEdge(*this, static_cast<std::size_t>(i)));
        m_edges.back()->AddRef();
    }
    for (int i = 1; i <= m_data->Vertices().Extent(); ++i) {
        m_vertices.push_back(new MbVertex(*this, static_cast<std::size_t>(i)));
        m_vertices.back()->AddRef();
    }
}

MbSolid* MakeSolid(const TopoDS_Shape& shape)
{
    EnsureInit();
    MbSolid* solid = new MbSolid();
    solid->Impl().SetShape(shape);
    return solid;
}

} // namespace zyn::detail

namespace {

gp_Pnt ToPnt(const MbCartPoint3D& p)
{
    return gp_Pnt(p.x, p.y, p.z);
}

// Maps each edge to the faces around it and rejects the shape at the first free border. A null
// shape, or one with no edges, is not closed. A box passes with 12 edges of two faces each; with
// its lid removed, four edges have one face left and the answer is false.
bool IsClosedShape(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return false;
    // Closed when every non-degenerate edge borders exactly two faces (a seam counts twice).
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    if (edgeFaces.IsEmpty())
        return false;
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(edgeFaces.FindKey(i));
        // A degenerate edge, such as the pole of a sphere, has no length and lies on one face, so
        // counting it could make a closed sphere look open.
        if (BRep_Tool::Degenerated(e))
            continue;
        const TopTools_ListOfShape& fl = edgeFaces(i);
        if (fl.Extent() == 1 && !BRep_Tool::IsClosed(e, TopoDS::Face(fl.First())))
            return false;
        // An edge that belongs to no face is still in the map, with an empty list: a loose wire
        // makes the shape open.
        if (fl.Extent() == 0)
            return false;
    }
    return true;
}

} // namespace

// ---- topology ----

MbTopologyItem::~MbTopologyItem() = default;

MbVertex::MbVertex(SolidImpl& owner, std::size_t index)
    : MbTopologyItem(owner, MbName(zyn::detail::kVertexKind, SimpleName(index)))
{
}

void MbVertex::GetPoint(MbCartPoint3D& point) const
{
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(m_owner->m_data->Vertices()(static_cast<int>(GetIndex()))));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

MbCartPoint3D MbVertex::GetCartPoint() const
{
    MbCartPoint3D p;
    GetPoint(p);
    return p;
}

MbEdge::MbEdge(SolidImpl& owner, std::size_t index)
    : MbTopologyItem(owner, MbName(zyn::detail::kEdgeKind, SimpleName(index)))
{
}

bool MbEdge::IsDegenerate() const
{
    return BRep_Tool::Degenerated(TopoDS::Edge(m_owner->m_data->Edges()(static_cast<int>(GetIndex()))));
}

// An edge is a seam when it lies twice on one face, as where a cylinder's side closes on itself.
// Faces are tried in turn, so the cost grows with the number of faces.
bool MbEdge::IsSeam() const
{
    const TopoDS_Edge& e = TopoDS::Edge(m_owner->m_data->Edges()(static_cast<int>(GetIndex())));
    for (TopExp_Explorer ex(m_owner->Shape(), TopAbs_FACE); ex.More(); ex.Next())
        if (BRep_Tool::IsClosed(e, TopoDS::Face(ex.Current())))
            return true;
    return false;
}

void MbEdge::GetBegVertex(MbCartPoint3D& point) const
{
    const TopoDS_Edge& e = TopoDS::Edge(m_owner->m_data->Edges()(static_cast<int>(GetIndex())));
    // Standard_True makes the edge's orientation count: on a reversed edge the begin point is the
    // one with the higher curve parameter. GetEndVertex uses the same flag, so the two stay a
    // matching pair; on a closed edge both give the same point.
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(e, Standard_True));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

void MbEdge::GetEndVertex(MbCartPoint3D& point) const
{
    const TopoDS_Edge& e = TopoDS::Edge(m_owner->m_data->Edges()(static_cast<int>(GetIndex())));
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::LastVertex(e, Standard_True));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

MbFace::MbFace(SolidImpl& owner, std::size_t index)
    : MbTopologyItem(owner, MbName(zyn::detail::kFaceKind, SimpleName(index)))
{
}

bool MbFace::IsSameSense() const
{
    return m_owner->m_data->Faces()(static_cast<int>(GetIndex())).Orientation() != TopAbs_REVERSED;
}

bool MbFace::IsPlanar() const
{
    BRepAdaptor_Surface s(TopoDS::Face(m_owner->m_data->Faces()(static_cast<int>(GetIndex()))), Standard_False);
    return s.GetType() == GeomAbs_Plane;
}

// False means the face is not planar and leaves the placement alone. A null pointer is allowed and
// turns the call into a plain test.
bool MbFace::GetPlacement(MbPlacement3D* placement) const
{
    const TopoDS_Face& face = TopoDS::Face(m_owner->m_data->Faces()(static_cast<int>(GetIndex())));
    BRepAdaptor_Surface s(face, Standard_True);
    if (s.GetType() != GeomAbs_Plane)
        return false;
    if (placement) {
        const gp_Ax3 ax = s.Plane().Position();
        gp_Dir z = ax.Direction();
        gp_Dir x = ax.XDirection();
        // A reversed face points against its surface: a plane with Z (0,0,1) and X (1,0,0) gives Z
        // (0,0,-1) and X (-1,0,0), and their cross product keeps Y at (0,1,0).
        if (face.Orientation() == TopAbs_REVERSED) {
            z.Reverse();
            x.Reverse(); // keep the frame right-handed with the outward Z
        }
        const gp_Pnt o = ax.Location();
        *placement = MbPlacement3D(MbCartPoint3D(o.X(), o.Y(), o.Z()), MbVector3D(z.X(), z.Y(), z.Z()),
                                   MbVector3D(x.X(), x.Y(), x.Z()));
    }
    return true;
}

std::size_t MbShell::GetFacesCount() const
{
    return m_owner->m_faces.size();
}
MbFace* MbShell::GetFace(std::size_t index) const
{
    return index < m_owner->m_faces.size() ? m_owner->m_faces[index] : nullptr;
}
void MbShell::GetFaces(RPArray<MbFace>& faces) const
{
    for (MbFace* f : m_owner->m_faces)
        faces.Add(f);
}
bool MbShell::IsClosed() const
{
    return IsClosedShape(m_owner->Shape());
}

// ---- solid ----

MbSolid::MbSolid() : m_impl(std::make_unique<SolidImpl>()) {}

MbSolid::MbSolid(TapeInit) : MbItem(tapeInit), m_impl(std::make_unique<SolidImpl>()) {}

MbSolid::MbSolid(const MbSolid& other, MbRegDuplicate* reg)
    : MbItem(other, reg), m_impl(std::make_unique<SolidImpl>())
{
    // A deep copy: sharing the TShape would let two solids mesh into it at once.
    TopoDS_Shape copy;
    {
        std::lock_guard<std::recursive_mutex> g(other.m_impl->m_data->Lock());
        // The flags copy the geometry as well and leave the triangulation behind, so the duplicate
        // has to be meshed anew.
        if (!other.m_impl->Shape().IsNull())
            copy = BRepBuilderAPI_Copy(other.m_impl->Shape(), Standard_True, Standard_False).Shape();
    }
    m_impl->SetShape(copy);
    // Attributes are paired by index, face 1 to face 1, which relies on the copy listing its faces
    // in the source's order.
    for (std::size_t i = 0; i < m_impl->m_faces.size() && i < other.m_impl->m_faces.size(); ++i)
        m_impl->m_faces[i]->AttributesAssign(*other.m_impl->m_faces[i]);
}

MbSolid::~MbSolid() = default;

MbSolid* MbSolid::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbSolid(*this, reg); });
}

void MbSolid::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    if (m_impl->Shape().IsNull())
        return;
    const TopoDS_Shape moved = zyn::detail::TransformShape(m_impl->Shape(), matrix.GetData());
    // SetShape keeps the topology objects when the counts agree, so face pointers held by callers
    // and the attributes on them survive the move.
    if (!moved.IsNull())
        m_impl->SetShape(moved);
    AttributesTransform(matrix, reg);
}

// Goes from cheap tests to costly ones: type, shared shape, counts, then boxes. Surfaces
// themselves are not compared. With corners (0,0,0) and (0.003,0.004,0) the distance is 0.005,
// which passes at an accuracy of 0.01 and fails at 0.001.
bool MbSolid::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbSolid* o = dynamic_cast<const MbSolid*>(&other);
    if (!o)
        return false;
    if (o == this || m_impl->Shape().IsSame(o->m_impl->Shape()))
        return true;
    if (GetFacesCount() != o->GetFacesCount() || GetEdgesCount() != o->GetEdgesCount() ||
        GetVerticesCount() != o->GetVerticesCount())
        return false;
    // Tight boxes: display boxes of equal shapes may differ by how they were meshed.
    const Bnd_Box a = m_impl->m_data->OptimalBox();
    const Bnd_Box b = o->m_impl->m_data->OptimalBox();
    if (a.IsVoid() || b.IsVoid())
        return a.IsVoid() == b.IsVoid();
    return a.CornerMin().Distance(b.CornerMin()) <= accuracy && a.CornerMax().Distance(b.CornerMax()) <= accuracy;
}

double MbSolid::DistanceToPoint(const MbCartPoint3D& point) const
{
    // The same lock the copy constructor takes on its source, held until the distance is known.
    // HUGE_VAL stands for no answer: a null shape, an unfinished search or an OpenCASCADE failure.
    std::lock_guard<std::recursive_mutex> g(m_impl->m_data->Lock());
    if (m_impl->Shape().IsNull())
        return HUGE_VAL;
    try {
        BRepExtrema_DistShapeShape dist(m_impl->Shape(), BRepBuilderAPI_MakeVertex(ToPnt(point)).Vertex());
        if (dist.IsDone())
            return dist.Value();
    } catch (const Standard_Failure&) {
    }
    return HUGE_VAL;
}

void MbSolid::AddYourGabaritTo(MbCube& cube) const
{
    const Bnd_Box box = m_impl->m_data->Box();
    // A void box has no bounds to read, and Get() would throw on one, so an empty solid leaves the
    // cube as it was.
    if (box.IsVoid())
        return;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    cube |= MbCube(MbCartPoint3D(x0, y0, z0), MbCartPoint3D(x1, y1, z1));
}

std::size_t MbSolid::GetFacesCount() const
{
    return m_impl->m_faces.size();
}
std::size_t MbSolid::GetEdgesCount() const
{
    return m_impl->m_edges.size();
}
std::size_t MbSolid::GetVerticesCount() const
{
    return m_impl->m_vertices.size();
}
MbFace* MbSolid::GetFace(std::size_t i) const
{
    return i < m_impl->m_faces.size() ? m_impl->m_faces[i] : nullptr;
}
MbEdge* MbSolid::GetEdge(std::size_t i) const
{
    return i < m_impl->m_edges.size() ? m_impl->m_edges[i] : nullptr;
}
MbVertex* MbSolid::GetVertex(std::size_t i) const
{
    return i < m_impl->m_vertices.size() ? m_impl->m_vertices[i] : nullptr;
}

void MbSolid::GetFaces(RPArray<MbFace>& faces) const
{
    for (MbFace* f : m_impl->m_faces)
        faces.Add(f);
}

void MbSolid::GetEdges(RPArray<MbEdge>& edges) const
{
    for (MbEdge* e : m_impl->m_edges)
        edges.Add(e);
}

void MbSolid::GetVertices(RPArray<MbVertex>& vertices) const
{
    for (MbVertex* v : m_impl->m_vertices)
        vertices.Add(v);
}

MbShell* MbSolid::GetShell() const
{
    return m_impl->m_shell;
}

// The low 29 bits hold the index and those above them the kind: 0x40000005 splits into kind 2 and
// index 5, which is item 4 of its zero-based list. Index 0 names nothing, and testing it first
// keeps the subtraction from wrapping round to a huge number.
MbTopologyItem* MbSolid::FindByHash(SimpleName hash) const
{
    const MbName name(hash >> 29, hash & 0x1FFFFFFFu);
    if (hash == MbName::none || name.Index() == 0)
        return nullptr;
    const std::size_t i = name.Index() - 1;
    switch (name.Kind()) {
    case zyn::detail::kVertexKind:
        return GetVertex(i);
    case zyn::detail::kEdgeKind:
        return GetEdge(i);
    case zyn::detail::kFaceKind:
        return GetFace(i);
    default:
        return nullptr;
    }
}

bool MbSolid::IsClosed() const
{
    return IsClosedShape(m_impl->Shape());
}
