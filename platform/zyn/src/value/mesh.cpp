#include "zyn/mesh.h"
#include "value/geom_util.h"

#include <algorithm>
#include <limits>

#include "zyn/matrix.h"
#include "zyn/placement.h"

namespace {

// Normals are directions: transform without translation and renormalise.
MbFloatVector3D TransformNormal(const MbFloatVector3D& n, const MbMatrix3D& m)
{
    MbVector3D v(n.x, n.y, n.z);
    v.Transform(m);
    v.Normalize();
    return MbFloatVector3D(v);
}

} // namespace

MbPrimitive::~MbPrimitive() = default;

// ---- MbGrid ----

bool MbGrid::GetPoint(std::size_t i, MbFloatPoint3D& p) const
{
    if (i >= points_.size())
        return false;
    p = points_[i];
    return true;
}

bool MbGrid::GetPoint(std::size_t i, MbCartPoint3D& p) const
{
    if (i >= points_.size())
        return false;
    p = MbCartPoint3D(points_[i]);
    return true;
}

bool MbGrid::GetNormal(std::size_t i, MbFloatVector3D& n) const
{
    if (i >= normals_.size())
        return false;
    n = normals_[i];
    return true;
}

bool MbGrid::GetNormal(std::size_t i, MbFloatPoint3D& n) const
{
    MbFloatVector3D v;
    if (!GetNormal(i, v))
        return false;
    n = MbFloatPoint3D(v.x, v.y, v.z);
    return true;
}

bool MbGrid::GetNormal(std::size_t i, MbVector3D& n) const
{
    MbFloatVector3D v;
    if (!GetNormal(i, v))
        return false;
    n = MbVector3D(v.x, v.y, v.z);
    return true;
}

bool MbGrid::GetTriangleIndex(std::size_t t, std::uint32_t& i0, std::uint32_t& i1, std::uint32_t& i2) const
{
    if (t >= TrianglesCount())
        return false;
    const std::uint32_t* tri = &triangles_[3 * t];
    const std::size_t n = points_.size();
    if (tri[0] >= n || tri[1] >= n || tri[2] >= n)
        return false;
    i0 = tri[0]; i1 = tri[1]; i2 = tri[2];
    return true;
}

bool MbGrid::GetQuadrangleIndex(std::size_t q, std::uint32_t& i0, std::uint32_t& i1, std::uint32_t& i2,
                                std::uint32_t& i3) const
{
    if (q >= QuadranglesCount())
        return false;
    const std::uint32_t* quad = &quads_[4 * q];
    const std::size_t n = points_.size();
    if (quad[0] >= n || quad[1] >= n || quad[2] >= n || quad[3] >= n)
        return false;
    i0 = quad[0]; i1 = quad[1]; i2 = quad[2]; i3 = quad[3];
    return true;
}

std::uint32_t MbGrid::AddPoint(const MbFloatPoint3D& p, const MbFloatVector3D& n)
{
    points_.push_back(p);
    normals_.push_back(n);
    return static_cast<std::uint32_t>(points_.size() - 1);
}

std::uint32_t MbGrid::AddPoint(const MbCartPoint3D& p, const MbVector3D& n)
{
    return AddPoint(MbFloatPoint3D(p), MbFloatVector3D(n));
}

void MbGrid::AddTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2)
{
    triangles_.insert(triangles_.end(), {i0, i1, i2});
}

void MbGrid::AddQuadrangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t i3)
{
    quads_.insert(quads_.end(), {i0, i1, i2, i3});
}

void MbGrid::Reserve(std::size_t points, std::size_t triangles)
{
    points_.reserve(points);
    normals_.reserve(points);
    triangles_.reserve(3 * triangles);
}

void MbGrid::ConvertAllToTriangles()
{
    for (std::size_t q = 0; q + 3 < quads_.size(); q += 4) {
        AddTriangle(quads_[q], quads_[q + 1], quads_[q + 2]);
        AddTriangle(quads_[q], quads_[q + 2], quads_[q + 3]);
    }
    quads_.clear();
}

void MbGrid::DecreaseMemory()
{
    points_.shrink_to_fit();
    normals_.shrink_to_fit();
    triangles_.shrink_to_fit();
    quads_.shrink_to_fit();
}

void MbGrid::Flush()
{
    points_.clear();
    normals_.clear();
    triangles_.clear();
    quads_.clear();
}

void MbGrid::AddYourGabaritTo(MbCube& cube) const
{
    for (const MbFloatPoint3D& p : points_)
        cube |= MbCartPoint3D(p);
}

void MbGrid::Transform(const MbMatrix3D& m)
{
    for (MbFloatPoint3D& p : points_)
        p.Transform(m);
    for (MbFloatVector3D& n : normals_)
        n = TransformNormal(n, m);
}

// ---- MbPolygon3D ----

bool MbPolygon3D::GetPoint(std::size_t i, MbCartPoint3D& p) const
{
    if (i >= points_.size())
        return false;
    p = points_[i];
    return true;
}

bool MbPolygon3D::GetPoint(std::size_t i, MbFloatPoint3D& p) const
{
    if (i >= points_.size())
        return false;
    p = MbFloatPoint3D(points_[i]);
    return true;
}

void MbPolygon3D::AddYourGabaritTo(MbCube& cube) const
{
    for (const MbCartPoint3D& p : points_)
        cube |= p;
}

void MbPolygon3D::Transform(const MbMatrix3D& m)
{
    for (MbCartPoint3D& p : points_)
        p.Transform(m);
}

// ---- MbMesh ----

MbMesh::MbMesh(bool doExact) : exact_(doExact) {}

MbMesh::MbMesh(TapeInit) : MbItem(tapeInit) {}

MbMesh::MbMesh(const MbMesh& other, MbRegDuplicate* reg)
    : MbItem(other, reg), refItem_(other.refItem_), meshType_(other.meshType_), exact_(other.exact_)
{
    for (const auto& g : other.grids_)
        grids_.push_back(std::make_unique<MbGrid>(*g));
    for (const auto& p : other.polygons_)
        polygons_.push_back(std::make_unique<MbPolygon3D>(*p));
    for (const auto& a : other.apexes_)
        apexes_.push_back(std::make_unique<MbApex3D>(*a));
}

MbMesh::~MbMesh() = default;

MbGrid& MbMesh::AddGrid()
{
    grids_.push_back(std::make_unique<MbGrid>());
    return *grids_.back();
}

MbPolygon3D& MbMesh::AddPolygon()
{
    polygons_.push_back(std::make_unique<MbPolygon3D>());
    return *polygons_.back();
}

MbApex3D* MbMesh::AddApex(const MbCartPoint3D& p)
{
    apexes_.push_back(std::make_unique<MbApex3D>(p));
    return apexes_.back().get();
}

void MbMesh::Flush()
{
    grids_.clear();
    polygons_.clear();
    apexes_.clear();
}

void MbMesh::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    for (auto& g : grids_)
        g->Transform(m);
    for (auto& p : polygons_)
        p->Transform(m);
    for (auto& a : apexes_) {
        MbCartPoint3D p = a->GetPoint();
        a->SetPoint(p.Transform(m));
    }
    AttributesTransform(m, reg);
}

void MbMesh::Move(const MbVector3D& to, MbRegTransform* reg)
{
    MbMatrix3D m;
    m.Move(to);
    Transform(m, reg);
}

void MbMesh::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    Transform(zyn::detail::RotationAbout(axis, angle), reg);
}

MbMesh* MbMesh::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbMesh(*this, reg); });
}

bool MbMesh::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbMesh* m = dynamic_cast<const MbMesh*>(&other);
    if (!m || m->grids_.size() != grids_.size() || m->polygons_.size() != polygons_.size() ||
        m->apexes_.size() != apexes_.size())
        return false;
    for (std::size_t i = 0; i < grids_.size(); ++i) {
        const MbGrid& a = *grids_[i];
        const MbGrid& b = *m->grids_[i];
        if (a.points_.size() != b.points_.size() || a.triangles_ != b.triangles_ || a.quads_ != b.quads_)
            return false;
        for (std::size_t k = 0; k < a.points_.size(); ++k)
            if (!MbCartPoint3D(a.points_[k]).IsSame(MbCartPoint3D(b.points_[k]), accuracy))
                return false;
    }
    for (std::size_t i = 0; i < polygons_.size(); ++i) {
        const auto& a = polygons_[i]->points_;
        const auto& b = m->polygons_[i]->points_;
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!a[k].IsSame(b[k], accuracy))
                return false;
    }
    for (std::size_t i = 0; i < apexes_.size(); ++i)
        if (!apexes_[i]->GetPoint().IsSame(m->apexes_[i]->GetPoint(), accuracy))
            return false;
    return true;
}

double MbMesh::DistanceToPoint(const MbCartPoint3D& p) const
{
    // Distance to the nearest stored point: enough for choosing between meshes.
    double best = std::numeric_limits<double>::max();
    for (const auto& g : grids_)
        for (const MbFloatPoint3D& q : g->points_)
            best = std::min(best, p.DistanceToPoint2(MbCartPoint3D(q)));
    for (const auto& poly : polygons_)
        for (const MbCartPoint3D& q : poly->points_)
            best = std::min(best, p.DistanceToPoint2(q));
    for (const auto& a : apexes_)
        best = std::min(best, p.DistanceToPoint2(a->GetPoint()));
    return best == std::numeric_limits<double>::max() ? best : std::sqrt(best);
}

void MbMesh::AddYourGabaritTo(MbCube& cube) const
{
    for (const auto& g : grids_)
        g->AddYourGabaritTo(cube);
    for (const auto& p : polygons_)
        p->AddYourGabaritTo(cube);
    for (const auto& a : apexes_)
        cube |= a->GetPoint();
}

void MbMesh::CalculateMesh(const MbStepData&, const MbFormNote& note, MbMesh& mesh) const
{
    if (&mesh == this)
        return;
    if (note.Grid() && !note.Wire())
        for (const auto& g : grids_)
            mesh.grids_.push_back(std::make_unique<MbGrid>(*g));
    for (const auto& p : polygons_)
        mesh.polygons_.push_back(std::make_unique<MbPolygon3D>(*p));
    if (note.Seam())
        for (const auto& a : apexes_)
            mesh.apexes_.push_back(std::make_unique<MbApex3D>(*a));
}

void MbMesh::CalculateWire(const MbStepData&, MbMesh& mesh) const
{
    if (&mesh == this)
        return;
    for (const auto& p : polygons_)
        mesh.polygons_.push_back(std::make_unique<MbPolygon3D>(*p));
}

// ---- Stream record ----
//
// Item base; mesh type, exact flag; grids (name, attributes, points, normals, triangles,
// quadrangles); polygons (name, attributes, points); apexes (name, attributes, point).

namespace {

void WritePrimitive(writer& out, const MbPrimitive& p)
{
    out << static_cast<std::uint32_t>(p.GetPrimitiveName());
    MbAttributeContainer::Write(out, p);
}

void ReadPrimitive(reader& in, MbPrimitive& p)
{
    std::uint32_t name = 0;
    in >> name;
    p.SetPrimitiveName(name);
    MbAttributeContainer::Read(in, p);
}

void WriteIndices(writer& out, const std::vector<std::uint32_t>& v)
{
    out << static_cast<std::uint32_t>(v.size());
    for (std::uint32_t i : v)
        out << i;
}

// Every index must name an existing point; the count must be a multiple of `group`.
bool ReadIndices(reader& in, std::vector<std::uint32_t>& v, std::size_t group, std::size_t pointCount)
{
    const std::uint32_t n = in.ReadCount(sizeof(std::uint32_t));
    if (!in.good() || n % group != 0)
        return false;
    v.resize(n);
    for (std::uint32_t& i : v) {
        in >> i;
        if (i >= pointCount)
            return false;
    }
    return in.good();
}

constexpr std::size_t floatTriple = 3 * sizeof(float);
constexpr std::size_t doubleTriple = 3 * sizeof(double);

} // namespace

void MbMesh::Write(writer& out, const MbMesh* mesh)
{
    MbItem::Write(out, mesh);
    out << static_cast<std::int32_t>(mesh->meshType_) << mesh->exact_;

    out << static_cast<std::uint32_t>(mesh->grids_.size());
    for (const auto& g : mesh->grids_) {
        WritePrimitive(out, *g);
        out << static_cast<std::uint32_t>(g->points_.size());
        for (const MbFloatPoint3D& p : g->points_)
            out << p.x << p.y << p.z;
        out << static_cast<std::uint32_t>(g->normals_.size());
        for (const MbFloatVector3D& n : g->normals_)
            out << n.x << n.y << n.z;
        WriteIndices(out, g->triangles_);
        WriteIndices(out, g->quads_);
    }
    out << static_cast<std::uint32_t>(mesh->polygons_.size());
    for (const auto& poly : mesh->polygons_) {
        WritePrimitive(out, *poly);
        out << static_cast<std::uint32_t>(poly->points_.size());
        for (const MbCartPoint3D& p : poly->points_)
            out << p.x << p.y << p.z;
    }
    out << static_cast<std::uint32_t>(mesh->apexes_.size());
    for (const auto& a : mesh->apexes_) {
        WritePrimitive(out, *a);
        const MbCartPoint3D& p = a->GetPoint();
        out << p.x << p.y << p.z;
    }
}

void MbMesh::Read(reader& in, MbMesh* mesh)
{
    MbItem::Read(in, mesh);
    std::int32_t type = 0;
    in >> type >> mesh->exact_;
    mesh->meshType_ = type;
    mesh->Flush();

    const std::uint32_t grids = in.ReadCount(4 * sizeof(std::uint32_t));
    for (std::uint32_t k = 0; k < grids && in.good(); ++k) {
        auto g = std::make_unique<MbGrid>();
        ReadPrimitive(in, *g);
        const std::uint32_t np = in.ReadCount(floatTriple);
        g->points_.resize(np);
        for (MbFloatPoint3D& p : g->points_)
            in >> p.x >> p.y >> p.z;
        const std::uint32_t nn = in.ReadCount(floatTriple);
        g->normals_.resize(nn);
        for (MbFloatVector3D& n : g->normals_)
            in >> n.x >> n.y >> n.z;
        if (!ReadIndices(in, g->triangles_, 3, np) || !ReadIndices(in, g->quads_, 4, np)) {
            in.setBad();
            break;
        }
        mesh->grids_.push_back(std::move(g));
    }
    const std::uint32_t polys = in.good() ? in.ReadCount(2 * sizeof(std::uint32_t)) : 0;
    for (std::uint32_t k = 0; k < polys && in.good(); ++k) {
        auto poly = std::make_unique<MbPolygon3D>();
        ReadPrimitive(in, *poly);
        const std::uint32_t np = in.ReadCount(doubleTriple);
        poly->points_.resize(np);
        for (MbCartPoint3D& p : poly->points_)
            in >> p.x >> p.y >> p.z;
        mesh->polygons_.push_back(std::move(poly));
    }
    const std::uint32_t apexes = in.good() ? in.ReadCount(sizeof(std::uint32_t) + doubleTriple) : 0;
    for (std::uint32_t k = 0; k < apexes && in.good(); ++k) {
        auto a = std::make_unique<MbApex3D>();
        ReadPrimitive(in, *a);
        MbCartPoint3D p;
        in >> p.x >> p.y >> p.z;
        a->SetPoint(p);
        mesh->apexes_.push_back(std::move(a));
    }
    if (!in.good())
        mesh->Flush();
}

namespace {

TapeBase* BuildMesh() { return new MbMesh(tapeInit); }
MbMesh* CastMesh(const TapeBase* b) { return dynamic_cast<MbMesh*>(const_cast<TapeBase*>(b)); }

const TapeClass meshClass("class MbMesh", Math::MathID(), &BuildMesh, &CastMesh, &MbMesh::Read, &MbMesh::Write);

} // namespace
