// MbSolid and its topology over an OpenCASCADE shape.
#include "occ/solid_impl.h"
#include "occ/occ_common.h"
#include "value/geom_util.h"

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn/values3d.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <sstream>

using zyn::detail::SolidImpl;
namespace occ = zyn::occ;

namespace zyn::detail {

SolidImpl::SolidImpl() : data(std::make_unique<occ::ShapeData>(TopoDS_Shape())) {}

SolidImpl::~SolidImpl() { Clear(); }

void SolidImpl::Clear()
{
    for (MbFace* f : faces)
        f->Release();
    for (MbEdge* e : edges)
        e->Release();
    for (MbVertex* v : vertices)
        v->Release();
    faces.clear();
    edges.clear();
    vertices.clear();
    if (shell)
        shell->Release();
    shell = nullptr;
}

void SolidImpl::SetShape(const TopoDS_Shape& shape)
{
    auto next = std::make_unique<occ::ShapeData>(shape);
    {
        std::lock_guard<std::mutex> g(geometryLock);
        surfaces.clear();
        curves.clear();
    }
    const bool sameTopology = next->Faces().Extent() == static_cast<int>(faces.size()) &&
                              next->Edges().Extent() == static_cast<int>(edges.size()) &&
                              next->Vertices().Extent() == static_cast<int>(vertices.size()) && shell;
    data = std::move(next);
    if (sameTopology)
        return;
    Clear();
    shell = new MbShell(*this);
    shell->AddRef();
    for (int i = 1; i <= data->Faces().Extent(); ++i) {
        faces.push_back(new MbFace(*this, static_cast<std::size_t>(i)));
        faces.back()->AddRef();
    }
    for (int i = 1; i <= data->Edges().Extent(); ++i) {
        edges.push_back(new MbEdge(*this, static_cast<std::size_t>(i)));
        edges.back()->AddRef();
    }
    for (int i = 1; i <= data->Vertices().Extent(); ++i) {
        vertices.push_back(new MbVertex(*this, static_cast<std::size_t>(i)));
        vertices.back()->AddRef();
    }
}

MbSolid* MakeSolid(const TopoDS_Shape& shape)
{
    occ::EnsureInit();
    MbSolid* solid = new MbSolid();
    solid->Impl().SetShape(shape);
    return solid;
}

}  // namespace zyn::detail

namespace {

gp_Pnt ToPnt(const MbCartPoint3D& p) { return gp_Pnt(p.x, p.y, p.z); }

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
        if (BRep_Tool::Degenerated(e))
            continue;
        const TopTools_ListOfShape& fl = edgeFaces(i);
        if (fl.Extent() == 1 && !BRep_Tool::IsClosed(e, TopoDS::Face(fl.First())))
            return false;
        if (fl.Extent() == 0)
            return false;
    }
    return true;
}

}  // namespace

// ---- topology ----

MbTopologyItem::~MbTopologyItem() = default;

MbVertex::MbVertex(SolidImpl& owner, std::size_t index) : MbTopologyItem(owner, MbName(occ::kindVertex, SimpleName(index))) {}

void MbVertex::GetPoint(MbCartPoint3D& point) const
{
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(owner_->data->Vertices()(static_cast<int>(GetIndex()))));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

MbCartPoint3D MbVertex::GetCartPoint() const
{
    MbCartPoint3D p;
    GetPoint(p);
    return p;
}

MbEdge::MbEdge(SolidImpl& owner, std::size_t index) : MbTopologyItem(owner, MbName(occ::kindEdge, SimpleName(index))) {}

bool MbEdge::IsDegenerate() const
{
    return BRep_Tool::Degenerated(TopoDS::Edge(owner_->data->Edges()(static_cast<int>(GetIndex()))));
}

bool MbEdge::IsSeam() const
{
    const TopoDS_Edge& e = TopoDS::Edge(owner_->data->Edges()(static_cast<int>(GetIndex())));
    for (TopExp_Explorer ex(owner_->Shape(), TopAbs_FACE); ex.More(); ex.Next())
        if (BRep_Tool::IsClosed(e, TopoDS::Face(ex.Current())))
            return true;
    return false;
}

void MbEdge::GetBegVertex(MbCartPoint3D& point) const
{
    const TopoDS_Edge& e = TopoDS::Edge(owner_->data->Edges()(static_cast<int>(GetIndex())));
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(e, Standard_True));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

void MbEdge::GetEndVertex(MbCartPoint3D& point) const
{
    const TopoDS_Edge& e = TopoDS::Edge(owner_->data->Edges()(static_cast<int>(GetIndex())));
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::LastVertex(e, Standard_True));
    point = MbCartPoint3D(p.X(), p.Y(), p.Z());
}

MbFace::MbFace(SolidImpl& owner, std::size_t index) : MbTopologyItem(owner, MbName(occ::kindFace, SimpleName(index))) {}

bool MbFace::IsSameSense() const
{
    return owner_->data->Faces()(static_cast<int>(GetIndex())).Orientation() != TopAbs_REVERSED;
}

bool MbFace::IsPlanar() const
{
    BRepAdaptor_Surface s(TopoDS::Face(owner_->data->Faces()(static_cast<int>(GetIndex()))), Standard_False);
    return s.GetType() == GeomAbs_Plane;
}

bool MbFace::GetPlacement(MbPlacement3D* placement) const
{
    const TopoDS_Face& face = TopoDS::Face(owner_->data->Faces()(static_cast<int>(GetIndex())));
    BRepAdaptor_Surface s(face, Standard_True);
    if (s.GetType() != GeomAbs_Plane)
        return false;
    if (placement) {
        const gp_Ax3 ax = s.Plane().Position();
        gp_Dir z = ax.Direction();
        gp_Dir x = ax.XDirection();
        if (face.Orientation() == TopAbs_REVERSED) {
            z.Reverse();
            x.Reverse();  // keep the frame right-handed with the outward Z
        }
        const gp_Pnt o = ax.Location();
        *placement = MbPlacement3D(MbCartPoint3D(o.X(), o.Y(), o.Z()), MbVector3D(z.X(), z.Y(), z.Z()),
                                   MbVector3D(x.X(), x.Y(), x.Z()));
    }
    return true;
}

std::size_t MbShell::GetFacesCount() const { return owner_->faces.size(); }
MbFace* MbShell::GetFace(std::size_t index) const { return index < owner_->faces.size() ? owner_->faces[index] : nullptr; }
void MbShell::GetFaces(RPArray<MbFace>& faces) const
{
    for (MbFace* f : owner_->faces)
        faces.Add(f);
}
bool MbShell::IsClosed() const { return IsClosedShape(owner_->Shape()); }

// ---- solid ----

MbSolid::MbSolid() : impl_(std::make_unique<SolidImpl>()) {}

MbSolid::MbSolid(TapeInit) : MbItem(tapeInit), impl_(std::make_unique<SolidImpl>()) {}

MbSolid::MbSolid(const MbSolid& other, MbRegDuplicate* reg) : MbItem(other, reg), impl_(std::make_unique<SolidImpl>())
{
    // A deep copy: sharing the TShape would let two solids mesh into it at once.
    TopoDS_Shape copy;
    {
        std::lock_guard<std::recursive_mutex> g(other.impl_->data->Lock());
        if (!other.impl_->Shape().IsNull())
            copy = BRepBuilderAPI_Copy(other.impl_->Shape(), Standard_True, Standard_False).Shape();
    }
    impl_->SetShape(copy);
    for (std::size_t i = 0; i < impl_->faces.size() && i < other.impl_->faces.size(); ++i)
        impl_->faces[i]->AttributesAssign(*other.impl_->faces[i]);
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
    if (impl_->Shape().IsNull())
        return;
    const TopoDS_Shape moved = zyn::occ::TransformShape(impl_->Shape(), matrix.GetData());
    if (!moved.IsNull())
        impl_->SetShape(moved);
    AttributesTransform(matrix, reg);
}

void MbSolid::Move(const MbVector3D& to, MbRegTransform* reg)
{
    MbMatrix3D m;
    m.Move(to);
    Transform(m, reg);
}

void MbSolid::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    Transform(zyn::detail::RotationAbout(axis, angle), reg);
}

bool MbSolid::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbSolid* o = dynamic_cast<const MbSolid*>(&other);
    if (!o)
        return false;
    if (o == this || impl_->Shape().IsSame(o->impl_->Shape()))
        return true;
    if (GetFacesCount() != o->GetFacesCount() || GetEdgesCount() != o->GetEdgesCount() ||
        GetVerticesCount() != o->GetVerticesCount())
        return false;
    MbCube a, b;
    AddYourGabaritTo(a);
    o->AddYourGabaritTo(b);
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    return a.pmin.DistanceToPoint(b.pmin) <= accuracy && a.pmax.DistanceToPoint(b.pmax) <= accuracy;
}

double MbSolid::DistanceToPoint(const MbCartPoint3D& point) const
{
    std::lock_guard<std::recursive_mutex> g(impl_->data->Lock());
    if (impl_->Shape().IsNull())
        return HUGE_VAL;
    try {
        BRepExtrema_DistShapeShape dist(impl_->Shape(), BRepBuilderAPI_MakeVertex(ToPnt(point)).Vertex());
        if (dist.IsDone())
            return dist.Value();
    } catch (const Standard_Failure&) {
    }
    return HUGE_VAL;
}

void MbSolid::AddYourGabaritTo(MbCube& cube) const
{
    const Bnd_Box box = impl_->data->Box();
    if (box.IsVoid())
        return;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    cube |= MbCube(MbCartPoint3D(x0, y0, z0), MbCartPoint3D(x1, y1, z1));
}

std::size_t MbSolid::GetFacesCount() const { return impl_->faces.size(); }
std::size_t MbSolid::GetEdgesCount() const { return impl_->edges.size(); }
std::size_t MbSolid::GetVerticesCount() const { return impl_->vertices.size(); }
MbFace* MbSolid::GetFace(std::size_t i) const { return i < impl_->faces.size() ? impl_->faces[i] : nullptr; }
MbEdge* MbSolid::GetEdge(std::size_t i) const { return i < impl_->edges.size() ? impl_->edges[i] : nullptr; }
MbVertex* MbSolid::GetVertex(std::size_t i) const { return i < impl_->vertices.size() ? impl_->vertices[i] : nullptr; }

void MbSolid::GetFaces(RPArray<MbFace>& faces) const
{
    for (MbFace* f : impl_->faces)
        faces.Add(f);
}

void MbSolid::GetEdges(RPArray<MbEdge>& edges) const
{
    for (MbEdge* e : impl_->edges)
        edges.Add(e);
}

void MbSolid::GetVertices(RPArray<MbVertex>& vertices) const
{
    for (MbVertex* v : impl_->vertices)
        vertices.Add(v);
}

MbShell* MbSolid::GetShell() const { return impl_->shell; }

MbTopologyItem* MbSolid::FindByHash(SimpleName hash) const
{
    const MbName name(hash >> 29, hash & 0x1FFFFFFFu);
    if (hash == MbName::none || name.Index() == 0)
        return nullptr;
    const std::size_t i = name.Index() - 1;
    switch (name.Kind()) {
    case occ::kindVertex: return GetVertex(i);
    case occ::kindEdge: return GetEdge(i);
    case occ::kindFace: return GetFace(i);
    default: return nullptr;
    }
}

bool MbSolid::IsClosed() const { return IsClosedShape(impl_->Shape()); }
