// Bounded surface and curve copies, shape blobs in native records, and the solid's records.
#include "occ/face_geometry.h"
#include "occ/occ_common.h"
#include "occ/solid_impl.h"

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/mesh.h"
#include "zyn/placement.h"
#include "zyn/registrators.h"
#include "zyn/stream.h"

#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>

#include <sstream>

namespace zyn::detail {

namespace {

// Wraps B-rep faces and edges as the model's surface and curve objects, and stores shapes and
// solids in native records. SetFace and SetEdge rebuild the adaptor and parameter range from the
// shape, and copying or transforming a wrapper goes through them, as does reading a surface.
// Without geometry the wrappers answer with false, zero or an untouched output. Shapes travel as
// blobs whose length and checksum are verified before parsing. GetSurface and GetCurve create
// wrappers on first request and keep them in the owning solid under its geometry lock.
MbCartPoint3D ToPoint(const gp_Pnt& p)
{
    return MbCartPoint3D(p.X(), p.Y(), p.Z());
}
MbVector3D ToVector(const gp_XYZ& v)
{
    return MbVector3D(v.X(), v.Y(), v.Z());
}

// 32-bit FNV-1a: xor the byte in, then multiply, with unsigned wrap-around as part of the result.
// The sum is stored in files, so changing either constant would make existing blobs fail their
// check.
std::uint32_t Fnv1a(const std::string& bytes)
{
    std::uint32_t h = 2166136261u;
    // The bytes are taken as unsigned because a signed char of 0x80 or above would sign-extend and
    // change the sum between platforms.
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

// ---- surfaces ----

MbFaceSurface::MbFaceSurface() = default;

MbFaceSurface::MbFaceSurface(const TopoDS_Face& face)
{
    SetFace(face);
}

// The adaptor, shape data and mutex are not shared with the source: SetFace builds new ones from
// the same face, so both copies can be evaluated at the same time. A source without a face leaves
// this copy empty.
MbFaceSurface::MbFaceSurface(const MbFaceSurface& other) : MbSurface(other)
{
    if (!other.m_face.IsNull())
        SetFace(TopoDS::Face(other.m_face));
}

// Everything derived from the old face is dropped before the null test, so setting a null face
// yields an empty surface with a zero parameter range rather than a mix of old and new state.
void MbFaceSurface::SetFace(const TopoDS_Face& face)
{
    m_face = face;
    m_surface.reset();
    m_data.reset();
    m_u0 = m_u1 = m_v0 = m_v1 = 0.0;
    if (face.IsNull())
        return;
    // Standard_True restricts the adaptor to the face's parameter bounds instead of the whole
    // underlying surface.
    m_surface = std::make_unique<BRepAdaptor_Surface>(face, Standard_True);
    m_data = std::make_shared<ShapeData>(face);
    BRepTools::UVBounds(face, m_u0, m_u1, m_v0, m_v1);
}

bool MbFaceSurface::IsPlanar() const
{
    return m_surface && m_surface->GetType() == GeomAbs_Plane;
}

double MbFaceSurface::GetRadius() const
{
    if (!m_surface)
        return 0.0;
    switch (m_surface->GetType()) {
    case GeomAbs_Cylinder:
        return m_surface->Cylinder().Radius();
    case GeomAbs_Cone:
        // A cone has no single radius; this is the one in its reference plane, where v is 0.
        return m_surface->Cone().RefRadius();
    case GeomAbs_Sphere:
        return m_surface->Sphere().Radius();
    case GeomAbs_Torus:
        // The distance from the torus axis to the centre of the tube, not the radius of the tube.
        return m_surface->Torus().MajorRadius();
    default:
        return 0.0;
    }
}

bool MbFaceSurface::GetCylinderAxis(MbAxis3D& axis) const
{
    if (!m_surface)
        return false;
    gp_Ax1 ax;
    switch (m_surface->GetType()) {
    case GeomAbs_Cylinder:
        ax = m_surface->Cylinder().Axis();
        break;
    case GeomAbs_Cone:
        ax = m_surface->Cone().Axis();
        break;
    case GeomAbs_Sphere:
        // A sphere has no axis of its own, so the main direction of its local coordinate system is
        // used, through the centre.
        ax = m_surface->Sphere().Position().Axis();
        break;
    case GeomAbs_Torus:
        ax = m_surface->Torus().Axis();
        break;
    default:
        return false;
    }
    axis = MbAxis3D(ToPoint(ax.Location()), ToVector(ax.Direction().XYZ()));
    return true;
}

void MbFaceSurface::PointOn(double u, double v, MbCartPoint3D& p) const
{
    if (!m_surface)
        return;
    std::lock_guard<std::mutex> g(m_evalLock);
    p = ToPoint(m_surface->Value(u, v));
}

// A zero vector means there is no normal: either no face is set, or the derivatives vanish or are
// parallel at this point, as at a cone's apex. Otherwise the result has unit length.
void MbFaceSurface::Normal(double u, double v, MbVector3D& n) const
{
    n = MbVector3D(0.0, 0.0, 0.0);
    if (!m_surface)
        return;
    gp_Pnt p;
    gp_Vec du, dv;
    {
        std::lock_guard<std::mutex> g(m_evalLock);
        m_surface->D1(u, v, p, du, dv);
    }
    gp_Vec nv = du.Crossed(dv);
    if (nv.Magnitude() <= 1e-300)
        return;
    nv.Normalize();
    // The derivatives follow the surface and know nothing of the face's orientation. With du = (2,
    // 0, 0) and dv = (0, 3, 0) the product (0, 0, 6) normalises to (0, 0, 1), and a reversed face
    // returns (0, 0, -1).
    if (m_face.Orientation() == TopAbs_REVERSED)
        nv.Reverse();
    n = MbVector3D(nv.X(), nv.Y(), nv.Z());
}

// Uses a local projector on the underlying surface, not the shared adaptor, so m_evalLock is not
// needed. Kernel exceptions become false.
bool MbFaceSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const
{
    if (!m_surface)
        return false;
    try {
        TopLoc_Location loc;
        Handle(Geom_Surface) surf = BRep_Tool::Surface(m_face, loc);
        gp_Pnt target(p.x, p.y, p.z);
        // The surface is returned in the face's local frame, so the point is moved there by the
        // inverse location. If the face is shifted by 10 along x, a point at x = 12 is projected
        // from x = 2. The resulting u and v hold in either frame.
        target.Transform(loc.Transformation().Inverted());
        GeomAPI_ProjectPointOnSurf proj;
        // With ext the whole surface is searched, otherwise only the u/v rectangle around the
        // face. That rectangle does not follow the face's outline or its holes.
        if (ext)
            proj.Init(target, surf);
        else
            proj.Init(target, surf, m_u0, m_u1, m_v0, m_v1);
        if (!proj.IsDone() || proj.NbPoints() == 0)
            return false;
        proj.LowerDistanceParameters(u, v);
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

bool MbFaceSurface::GetPlacement(MbPlacement3D& place, bool exact) const
{
    if (!m_surface)
        return false;
    const bool reversed = m_face.Orientation() == TopAbs_REVERSED;
    if (m_surface->GetType() == GeomAbs_Plane) {
        const gp_Ax3 ax = m_surface->Plane().Position();
        gp_Dir z = ax.Direction(), x = ax.XDirection();
        // Turning both z and x is a half turn about y, which keeps the frame's handedness: z = (0,
        // 0, 1) and x = (1, 0, 0) become (0, 0, -1) and (-1, 0, 0), and z cross x is (0, 1, 0)
        // both times.
        if (reversed) {
            z.Reverse();
            x.Reverse();
        }
        place = MbPlacement3D(ToPoint(ax.Location()), ToVector(z.XYZ()), ToVector(x.XYZ()));
        return true;
    }
    // Only a plane has an exact placement. For other surfaces a caller that accepts an
    // approximation gets the tangent frame at the middle of the parameter range, with x along du.
    if (exact)
        return false;
    const double u = 0.5 * (m_u0 + m_u1), v = 0.5 * (m_v0 + m_v1);
    gp_Pnt p;
    gp_Vec du, dv;
    {
        std::lock_guard<std::mutex> g(m_evalLock);
        m_surface->D1(u, v, p, du, dv);
    }
    gp_Vec n = du.Crossed(dv);
    if (n.Magnitude() <= 1e-300 || du.Magnitude() <= 1e-300)
        return false;
    if (reversed)
        n.Reverse();
    place = MbPlacement3D(ToPoint(p), ToVector(n.XYZ()), ToVector(du.XYZ()));
    return true;
}

void MbFaceSurface::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    // With a registrar, the surface moves only if SetReference accepts it; on refusal it stays
    // unchanged.
    if (reg && !reg->SetReference(this))
        return;
    const TopoDS_Shape moved = TransformShape(m_face, matrix.GetData());
    // The result must still be a face, otherwise the old one is kept. SetFace then renews the
    // adaptor, shape data and parameter range, which all belong to the unmoved face.
    if (!moved.IsNull() && moved.ShapeType() == TopAbs_FACE)
        SetFace(TopoDS::Face(moved));
}

MbSpaceItem* MbFaceSurface::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbFaceSurface(*this); });
}

bool MbFaceSurface::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbFaceSurface* o = dynamic_cast<const MbFaceSurface*>(&other);
    if (!o)
        return false;
    // IsSame of the shapes compares the underlying face and its location but not its orientation,
    // so a face and its reversed twin match here without any measuring.
    if (m_face.IsSame(o->m_face))
        return true;
    if (!m_data || !o->m_data)
        return false;
    // Tight boxes: display boxes of equal faces may differ by how they were meshed.
    const Bnd_Box a = m_data->OptimalBox();
    const Bnd_Box b = o->m_data->OptimalBox();
    // Faces that are not shared are compared by extent and planarity: matching corners may be at
    // most accuracy apart. Corners (0, 0, 0) and (0.003, 0.004, 0) are 0.005 apart and pass with
    // an accuracy of 0.01. A void box matches nothing.
    return !a.IsVoid() && !b.IsVoid() && a.CornerMin().Distance(b.CornerMin()) <= accuracy &&
           a.CornerMax().Distance(b.CornerMax()) <= accuracy && IsPlanar() == o->IsPlanar();
}

void MbFaceSurface::AddYourGabaritTo(MbCube& cube) const
{
    if (!m_data)
        return;
    const Bnd_Box box = m_data->Box();
    // Bnd_Box::Get throws on a void box, so an empty extent has to leave the cube alone.
    if (box.IsVoid())
        return;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    cube |= MbCube(MbCartPoint3D(x0, y0, z0), MbCartPoint3D(x1, y1, z1));
}

void MbFaceSurface::CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const
{
    if (!m_data)
        return;
    MeshRequest request;
    request.sag = step.GetSag();
    // Wire display wins over grids: a note with both Grid and Wire set requests wires only, while
    // Grid with Seam requests both.
    request.grids = note.Grid() && !note.Wire();
    request.wires = note.Seam() || note.Wire();
    ShapeMesh out;
    if (m_data->Mesh(request, out))
        AppendShapeMesh(out, nullptr, mesh);
}

ClassDescriptor MbFaceSurface::GetClassDescriptor(const VersionContainer&) const
{
    // This name has to equal the one registered by faceSurfaceClass below, since it links a stored
    // record to its reader.
    return ClassDescriptor(kStreamName, Math::MathID());
}

void MbFaceSurface::Write(writer& out, const MbFaceSurface* s)
{
    WriteShapeBlob(out, s->m_face);
}

void MbFaceSurface::Read(reader& in, MbFaceSurface* s)
{
    TopoDS_Shape shape;
    if (!ReadShapeBlob(in, shape))
        return;
    // An intact blob may still hold another kind of shape. The null test comes first because
    // ShapeType throws on a null shape.
    if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) {
        in.setBad();
        return;
    }
    s->SetFace(TopoDS::Face(shape));
}

// ---- curves ----

MbEdgeCurve::MbEdgeCurve(const TopoDS_Edge& edge)
{
    SetEdge(edge);
}

void MbEdgeCurve::SetEdge(const TopoDS_Edge& edge)
{
    m_edge = edge;
    m_curve.reset();
    m_t0 = m_t1 = 0.0;
    // An edge with neither a 3D curve nor a curve on a surface would make the adaptor's
    // constructor throw. The edge itself is kept, but without a curve the queries give false, zero
    // or no points.
    if (edge.IsNull() || !BRep_Tool::IsGeometric(edge))
        return;
    m_curve = std::make_unique<BRepAdaptor_Curve>(edge);
    m_t0 = m_curve->FirstParameter();
    m_t1 = m_curve->LastParameter();
}

bool MbEdgeCurve::IsClosed() const
{
    return m_curve && m_curve->IsClosed();
}
bool MbEdgeCurve::IsStraight() const
{
    return m_curve && m_curve->GetType() == GeomAbs_Line;
}
double MbEdgeCurve::GetRadius() const
{
    return m_curve && m_curve->GetType() == GeomAbs_Circle ? m_curve->Circle().Radius() : 0.0;
}

bool MbEdgeCurve::GetCircleAxis(MbAxis3D& axis) const
{
    if (!m_curve || m_curve->GetType() != GeomAbs_Circle)
        return false;
    const gp_Ax1 ax = m_curve->Circle().Axis();
    axis = MbAxis3D(ToPoint(ax.Location()), ToVector(ax.Direction().XYZ()));
    return true;
}

void MbEdgeCurve::PointOn(double t, MbCartPoint3D& p) const
{
    if (!m_curve)
        return;
    std::lock_guard<std::mutex> g(m_evalLock);
    p = ToPoint(m_curve->Value(t));
}

// The derivative is not normalised, so its length depends on the parametrisation: on a circle of
// radius 5 with the angle as parameter it is 5. Without a curve v is zero.
void MbEdgeCurve::FirstDer(double t, MbVector3D& v) const
{
    v = MbVector3D(0.0, 0.0, 0.0);
    if (!m_curve)
        return;
    gp_Pnt p;
    gp_Vec d;
    {
        std::lock_guard<std::mutex> g(m_evalLock);
        m_curve->D1(t, p, d);
    }
    v = ToVector(d.XYZ());
}

void MbEdgeCurve::CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const
{
    if (!m_curve)
        return;
    // A positive sag is held to at least 1e-6 to bound the number of points; zero or less selects
    // the default. So 1e-9 becomes 1e-6, and 0 becomes Math::visualSag.
    const double sag = step.GetSag() > 0.0 ? std::max(step.GetSag(), 1e-6) : Math::visualSag;
    try {
        std::lock_guard<std::mutex> g(m_evalLock);
        // 0.5 is the angular limit in radians, about 28.6 degrees, so a tiny arc is still divided
        // where the sag alone would allow one chord. Points are appended; the caller's existing
        // ones stay.
        GCPnts_TangentialDeflection pts(*m_curve, 0.5, sag);
        for (int i = 1; i <= pts.NbPoints(); ++i)
            points.push_back(ToPoint(pts.Value(i)));
    } catch (const Standard_Failure&) {
    }
}

void MbEdgeCurve::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    const TopoDS_Shape moved = TransformShape(m_edge, matrix.GetData());
    if (!moved.IsNull() && moved.ShapeType() == TopAbs_EDGE)
        SetEdge(TopoDS::Edge(moved));
}

MbSpaceItem* MbEdgeCurve::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbEdgeCurve(*this); });
}

bool MbEdgeCurve::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbEdgeCurve* o = dynamic_cast<const MbEdgeCurve*>(&other);
    if (!o)
        return false;
    if (m_edge.IsSame(o->m_edge))
        return true;
    // Compares start, end and middle parameter, each within accuracy. Start is matched with start,
    // so a separate edge running the opposite way fails unless its ends lie within accuracy of
    // each other.
    return _PointOn(m_t0).DistanceToPoint(o->_PointOn(o->m_t0)) <= accuracy &&
           _PointOn(m_t1).DistanceToPoint(o->_PointOn(o->m_t1)) <= accuracy &&
           _PointOn(0.5 * (m_t0 + m_t1)).DistanceToPoint(o->_PointOn(0.5 * (o->m_t0 + o->m_t1))) <= accuracy;
}

// ---- blobs ----

void WriteShapeBlob(writer& out, const TopoDS_Shape& shape)
{
    // The shape is buffered in memory because its length and checksum are written ahead of its
    // bytes. A failed conversion thus puts nothing of the blob into the stream and only marks it
    // bad.
    std::ostringstream os(std::ios::binary);
    try {
        BinTools::Write(shape, os, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    } catch (const Standard_Failure& e) {
        Log(2, std::string("shape write failed: ") + e.GetMessageString());
        out.setBad();
        return;
    }
    const std::string bytes = os.str();
    // The length field has 32 bits: 4294967296 bytes would be recorded as 0, so such a shape is
    // refused.
    if (bytes.size() > 0xFFFFFFFFu) {
        out.setBad();
        return;
    }
    out << static_cast<std::uint32_t>(bytes.size());
    out << Fnv1a(bytes);
    out.WriteBytes(bytes.data(), bytes.size());
}

bool ReadShapeBlob(reader& in, TopoDS_Shape& shape)
{
    const std::uint32_t size = in.ReadCount(1);
    std::uint32_t sum = 0;
    in >> sum;
    // Checked before the buffer is allocated, so a damaged length cannot request more memory than
    // the stream has data: a length of 1000 with 200 bytes left fails here.
    if (!in.good() || in.Remaining() < size) {
        in.setBad();
        return false;
    }
    std::string bytes(size, '\0');
    in.ReadBytes(bytes.data(), size);
    // Only bytes we wrote reach the B-rep parser.
    if (!in.good() || Fnv1a(bytes) != sum) {
        in.setBad();
        return false;
    }
    try {
        std::istringstream is(bytes, std::ios::binary);
        BinTools::Read(shape, is);
        // The parser may stop exactly at the end of the buffer, so end of file is accepted and any
        // other failed state is treated as an error.
        if (!is.good() && !is.eof())
            throw std::runtime_error("short shape data");
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("shape read failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("shape read failed: ") + e.what());
    }
    // The parser may have filled part of the shape before failing, so it is cleared and the caller
    // does not receive a fragment.
    shape.Nullify();
    in.setBad();
    return false;
}

} // namespace zyn::detail

// ---- solid geometry accessors and records ----

const MbSurface* MbFace::GetSurface() const
{
    // The returned pointer is borrowed: the solid's slot owns the surface, and callers must not
    // delete it. The lock keeps two threads from filling the same slot.
    zyn::detail::SolidImpl& o = *m_owner;
    std::lock_guard<std::mutex> g(o.m_geometryLock);
    // A table whose size differs from the face count is emptied as a whole, and its slots are
    // filled again on demand.
    if (o.m_surfaces.size() != o.m_faces.size())
        o.m_surfaces.assign(o.m_faces.size(), nullptr);
    // Indices start at 1, both here and in the Faces() map, while the vector starts at 0: face 1
    // uses slot 0 and Faces()(1).
    auto& slot = o.m_surfaces[GetIndex() - 1];
    if (!slot)
        slot = std::make_shared<zyn::detail::MbFaceSurface>(
            TopoDS::Face(o.m_data->Faces()(static_cast<int>(GetIndex()))));
    return slot.get();
}

const MbCurve3D* MbEdge::GetCurve() const
{
    // Callers must expect null for a degenerate edge, which has collapsed to a point, such as a
    // sphere's pole.
    if (IsDegenerate())
        return nullptr;
    zyn::detail::SolidImpl& o = *m_owner;
    std::lock_guard<std::mutex> g(o.m_geometryLock);
    if (o.m_curves.size() != o.m_edges.size())
        o.m_curves.assign(o.m_edges.size(), nullptr);
    auto& slot = o.m_curves[GetIndex() - 1];
    if (!slot)
        slot = std::make_shared<zyn::detail::MbEdgeCurve>(
            TopoDS::Edge(o.m_data->Edges()(static_cast<int>(GetIndex()))));
    return slot.get();
}

void MbSolid::Write(writer& out, const MbSolid* solid)
{
    MbItem::Write(out, solid);
    zyn::detail::WriteShapeBlob(out, solid->m_impl->Shape());
    // Faces that carry attributes (colours), by index.
    std::vector<std::uint32_t> marked;
    for (std::size_t i = 0; i < solid->m_impl->m_faces.size(); ++i)
        if (solid->m_impl->m_faces[i]->AttributesCount() > 0)
            marked.push_back(static_cast<std::uint32_t>(i));
    // Only marked faces are stored, each as its zero-based index followed by its attributes. If
    // faces 2 and 5 carry some, the record holds 2, then 2 with its attributes, then 5 with its
    // attributes.
    out << static_cast<std::uint32_t>(marked.size());
    for (std::uint32_t i : marked) {
        out << i;
        MbAttributeContainer::Write(out, *solid->m_impl->m_faces[i]);
    }
}

void MbSolid::Read(reader& in, MbSolid* solid)
{
    MbItem::Read(in, solid);
    if (!in.good())
        return;
    TopoDS_Shape shape;
    if (!zyn::detail::ReadShapeBlob(in, shape))
        return;
    // The shape has to be set before the attributes are read, because they are attached to m_faces
    // by index. The indices are meaningful only while the faces come back in the order they were
    // written.
    solid->m_impl->SetShape(shape);
    const std::uint32_t count = in.ReadCount(4);
    for (std::uint32_t k = 0; k < count && in.good(); ++k) {
        std::uint32_t i = 0;
        in >> i;
        // An index beyond the faces of the restored shape marks the whole stream bad, since the
        // attributes that follow would have no owner.
        if (!in.good() || i >= solid->m_impl->m_faces.size()) {
            in.setBad();
            return;
        }
        MbAttributeContainer::Read(in, *solid->m_impl->m_faces[i]);
    }
}

namespace {

TapeBase* BuildSolid()
{
    return new MbSolid(tapeInit);
}
// Yields null when the object is of another class; the const_cast is needed because the registered
// cast takes a const pointer and returns a mutable one.
MbSolid* CastSolid(const TapeBase* p)
{
    return const_cast<MbSolid*>(dynamic_cast<const MbSolid*>(p));
}
TapeBase* BuildFaceSurface()
{
    return new zyn::detail::MbFaceSurface();
}
zyn::detail::MbFaceSurface* CastFaceSurface(const TapeBase* p)
{
    return const_cast<zyn::detail::MbFaceSurface*>(dynamic_cast<const zyn::detail::MbFaceSurface*>(p));
}

// The quoted name identifies solids in files, so it must stay as it is even if the C++ class is
// renamed.
const TapeClass solidClass("class MbSolid", Math::MathID(), &BuildSolid, &CastSolid, &MbSolid::Read,
                           &MbSolid::Write);
const TapeClass faceSurfaceClass(zyn::detail::MbFaceSurface::kStreamName, Math::MathID(), &BuildFaceSurface,
                                 &CastFaceSurface, &zyn::detail::MbFaceSurface::Read,
                                 &zyn::detail::MbFaceSurface::Write);

} // namespace
