/*
 * Stores a mesh as grids of triangles and quadrangles, polygons and single apex points, and
 * copies, moves, compares, measures and streams it. A grid keeps points and normals in parallel
 * arrays, and its faces as flat lists of point indices. The mesh owns its parts through unique
 * pointers, so copying it makes new parts. Adding faces does not check their indices; the getters
 * check them on access, and reading from a stream checks them before a grid is accepted. A failed
 * read leaves the mesh without parts.
 */
#include "zyn/mesh.h"

#include <algorithm>
#include <limits>

#include "zyn/matrix.h"
#include "zyn/placement.h"

namespace {

// Normals are directions: transform without translation and renormalise.
MbFloatVector3D TransformNormal(const MbFloatVector3D& n, const MbMatrix3D& m)
{
    // Works in double and narrows to float once, at the end.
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
    // On a bad index the output keeps its old value; the other getters here follow the same rule.
    if (i >= m_points.size())
        return false;
    p = m_points[i];
    return true;
}

bool MbGrid::GetPoint(std::size_t i, MbCartPoint3D& p) const
{
    if (i >= m_points.size())
        return false;
    p = MbCartPoint3D(m_points[i]);
    return true;
}

bool MbGrid::GetNormal(std::size_t i, MbFloatVector3D& n) const
{
    // Checked against the normals themselves, because a grid read from a stream carries separate
    // counts for points and normals.
    if (i >= m_normals.size())
        return false;
    n = m_normals[i];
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
    // Triangle t takes three entries from 3 * t, so triangle 2 uses entries 6, 7 and 8.
    const std::uint32_t* tri = &m_triangles[3 * t];
    const std::size_t n = m_points.size();
    // AddTriangle accepts any index, so a face may name a point that does not exist. Testing all
    // three before writing keeps the outputs whole on failure.
    if (tri[0] >= n || tri[1] >= n || tri[2] >= n)
        return false;
    i0 = tri[0];
    i1 = tri[1];
    i2 = tri[2];
    return true;
}

bool MbGrid::GetQuadrangleIndex(std::size_t q, std::uint32_t& i0, std::uint32_t& i1, std::uint32_t& i2,
                                std::uint32_t& i3) const
{
    if (q >= QuadranglesCount())
        return false;
    // Four entries per face: quadrangle 1 uses entries 4 to 7.
    const std::uint32_t* quad = &m_quads[4 * q];
    const std::size_t n = m_points.size();
    if (quad[0] >= n || quad[1] >= n || quad[2] >= n || quad[3] >= n)
        return false;
    i0 = quad[0];
    i1 = quad[1];
    i2 = quad[2];
    i3 = quad[3];
    return true;
}

std::uint32_t MbGrid::AddPoint(const MbFloatPoint3D& p, const MbFloatVector3D& n)
{
    // Both arrays grow together so that one index serves the point and its normal. The returned
    // index is the one to pass to AddTriangle or AddQuadrangle.
    m_points.push_back(p);
    m_normals.push_back(n);
    return static_cast<std::uint32_t>(m_points.size() - 1);
}

std::uint32_t MbGrid::AddPoint(const MbCartPoint3D& p, const MbVector3D& n)
{
    return AddPoint(MbFloatPoint3D(p), MbFloatVector3D(n));
}

void MbGrid::AddTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2)
{
    // The corner order is kept as given, and the points may be added later.
    m_triangles.insert(m_triangles.end(), {i0, i1, i2});
}

void MbGrid::AddQuadrangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t i3)
{
    m_quads.insert(m_quads.end(), {i0, i1, i2, i3});
}

void MbGrid::Reserve(std::size_t points, std::size_t triangles)
{
    m_points.reserve(points);
    m_normals.reserve(points);
    // The argument counts triangles while the array holds indices, so 100 triangles reserve 300
    // entries. Quadrangles get no reservation.
    m_triangles.reserve(3 * triangles);
}

void MbGrid::ConvertAllToTriangles()
{
    // Splits along the diagonal from the first corner: 0 1 2 3 becomes 0 1 2 and 0 2 3, with the
    // same winding. The new triangles go after the existing ones, whose numbers stay valid. The
    // bound passes over an incomplete last group.
    for (std::size_t q = 0; q + 3 < m_quads.size(); q += 4) {
        AddTriangle(m_quads[q], m_quads[q + 1], m_quads[q + 2]);
        AddTriangle(m_quads[q], m_quads[q + 2], m_quads[q + 3]);
    }
    // Without this the same faces would be present twice, as quadrangles and as triangles.
    m_quads.clear();
}

void MbGrid::DecreaseMemory()
{
    // A request the library may ignore; when it is honoured, pointers into the arrays become
    // invalid.
    m_points.shrink_to_fit();
    m_normals.shrink_to_fit();
    m_triangles.shrink_to_fit();
    m_quads.shrink_to_fit();
}

void MbGrid::Flush()
{
    // Empties the geometry; the name and attributes of the grid stay.
    m_points.clear();
    m_normals.clear();
    m_triangles.clear();
    m_quads.clear();
}

void MbGrid::AddYourGabaritTo(MbCube& cube) const
{
    // Takes in stored points whether or not a face uses them, and extends the box instead of
    // resetting it.
    for (const MbFloatPoint3D& p : m_points)
        cube |= MbCartPoint3D(p);
}

void MbGrid::Transform(const MbMatrix3D& m)
{
    // Points take the full matrix, translation included, while normals go through TransformNormal.
    // The index lists are unchanged.
    for (MbFloatPoint3D& p : m_points)
        p.Transform(m);
    for (MbFloatVector3D& n : m_normals)
        n = TransformNormal(n, m);
}

// ---- MbPolygon3D ----

bool MbPolygon3D::GetPoint(std::size_t i, MbCartPoint3D& p) const
{
    if (i >= m_points.size())
        return false;
    p = m_points[i];
    return true;
}

bool MbPolygon3D::GetPoint(std::size_t i, MbFloatPoint3D& p) const
{
    if (i >= m_points.size())
        return false;
    p = MbFloatPoint3D(m_points[i]);
    return true;
}

void MbPolygon3D::AddYourGabaritTo(MbCube& cube) const
{
    for (const MbCartPoint3D& p : m_points)
        cube |= p;
}

void MbPolygon3D::Transform(const MbMatrix3D& m)
{
    for (MbCartPoint3D& p : m_points)
        p.Transform(m);
}

// ---- MbMesh ----

MbMesh::MbMesh(bool doExact) : m_exact(doExact) {}

// Used by BuildMesh to make the object that Read then fills.
MbMesh::MbMesh(TapeInit) : MbItem(tapeInit) {}

// The parts are copied deeply, so changing the copy's geometry leaves the source alone. m_refItem
// is taken over as it stands, without going through the registrator.
MbMesh::MbMesh(const MbMesh& other, MbRegDuplicate* reg)
    : MbItem(other, reg), m_refItem(other.m_refItem), m_meshType(other.m_meshType), m_exact(other.m_exact)
{
    for (const auto& g : other.m_grids)
        m_grids.push_back(std::make_unique<MbGrid>(*g));
    for (const auto& p : other.m_polygons)
        m_polygons.push_back(std::make_unique<MbPolygon3D>(*p));
    for (const auto& a : other.m_apexes)
        m_apexes.push_back(std::make_unique<MbApex3D>(*a));
}

MbMesh::~MbMesh() = default;

MbGrid& MbMesh::AddGrid()
{
    m_grids.push_back(std::make_unique<MbGrid>());
    // The grid lives on the heap, so this reference survives further AddGrid calls; it ends with
    // Flush or the mesh.
    return *m_grids.back();
}

MbPolygon3D& MbMesh::AddPolygon()
{
    m_polygons.push_back(std::make_unique<MbPolygon3D>());
    return *m_polygons.back();
}

MbApex3D* MbMesh::AddApex(const MbCartPoint3D& p)
{
    m_apexes.push_back(std::make_unique<MbApex3D>(p));
    // The mesh keeps ownership; the caller must not delete the pointer.
    return m_apexes.back().get();
}

void MbMesh::Flush()
{
    // Destroys the parts, so references and pointers from the Add methods become invalid. The mesh
    // type, exact flag and m_refItem are kept.
    m_grids.clear();
    m_polygons.clear();
    m_apexes.clear();
}

void MbMesh::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    // A mesh reached twice in one pass must not be moved twice, so a false answer ends the call
    // before any part or attribute changes.
    if (reg && !reg->SetReference(this))
        return;
    for (auto& g : m_grids)
        g->Transform(m);
    for (auto& p : m_polygons)
        p->Transform(m);
    for (auto& a : m_apexes) {
        // Transform changes the point in place, so it works on a copy that is then stored back.
        MbCartPoint3D p = a->GetPoint();
        a->SetPoint(p.Transform(m));
    }
    AttributesTransform(m, reg);
}

MbMesh* MbMesh::Duplicate(MbRegDuplicate* reg) const
{
    // The registrator goes to the copy constructor as well, which hands it on to the item base.
    return DuplicateRegistered(*this, reg, [&] { return new MbMesh(*this, reg); });
}

bool MbMesh::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbMesh* m = dynamic_cast<const MbMesh*>(&other);
    // Parts are compared by position, so the same grids in another order count as different. These
    // size checks also make the indexing below valid.
    if (!m || m->m_grids.size() != m_grids.size() || m->m_polygons.size() != m_polygons.size() ||
        m->m_apexes.size() != m_apexes.size())
        return false;
    for (std::size_t i = 0; i < m_grids.size(); ++i) {
        const MbGrid& a = *m_grids[i];
        const MbGrid& b = *m->m_grids[i];
        // Indices must match exactly; the accuracy applies to coordinates. Normals, the mesh type
        // and the exact flag take no part.
        if (a.m_points.size() != b.m_points.size() || a.m_triangles != b.m_triangles || a.m_quads != b.m_quads)
            return false;
        for (std::size_t k = 0; k < a.m_points.size(); ++k)
            if (!MbCartPoint3D(a.m_points[k]).IsSame(MbCartPoint3D(b.m_points[k]), accuracy))
                return false;
    }
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
        const auto& a = m_polygons[i]->m_points;
        const auto& b = m->m_polygons[i]->m_points;
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!a[k].IsSame(b[k], accuracy))
                return false;
    }
    for (std::size_t i = 0; i < m_apexes.size(); ++i)
        if (!m_apexes[i]->GetPoint().IsSame(m->m_apexes[i]->GetPoint(), accuracy))
            return false;
    return true;
}

double MbMesh::DistanceToPoint(const MbCartPoint3D& p) const
{
    // Distance to the nearest stored point: enough for choosing between meshes.
    double best = std::numeric_limits<double>::max();
    // Compares squared distances and takes one root at the end. For corners (0,0,0), (6,0,0) and
    // (0,8,0) the query (3,4,0) gives 5, although it lies on an edge.
    for (const auto& g : m_grids)
        for (const MbFloatPoint3D& q : g->m_points)
            best = std::min(best, p.DistanceToPoint2(MbCartPoint3D(q)));
    for (const auto& poly : m_polygons)
        for (const MbCartPoint3D& q : poly->m_points)
            best = std::min(best, p.DistanceToPoint2(q));
    for (const auto& a : m_apexes)
        best = std::min(best, p.DistanceToPoint2(a->GetPoint()));
    // A mesh without points returns the largest double, which keeps it last when the nearest mesh
    // is sought.
    return best == std::numeric_limits<double>::max() ? best : std::sqrt(best);
}

void MbMesh::AddYourGabaritTo(MbCube& cube) const
{
    for (const auto& g : m_grids)
        g->AddYourGabaritTo(cube);
    for (const auto& p : m_polygons)
        p->AddYourGabaritTo(cube);
    for (const auto& a : m_apexes)
        cube |= a->GetPoint();
}

void MbMesh::CalculateMesh(const MbStepData&, const MbFormNote& note, MbMesh& mesh) const
{
    // Appending to the vectors being looped over would invalidate the iterators, so a mesh is not
    // copied into itself.
    if (&mesh == this)
        return;
    // The stored geometry is copied as it is, whatever the step data says. Grids need the grid
    // flag without the wire flag, polygons are copied in either case, and apexes need the seam
    // flag. Parts already in the target stay.
    if (note.Grid() && !note.Wire())
        for (const auto& g : m_grids)
            mesh.m_grids.push_back(std::make_unique<MbGrid>(*g));
    for (const auto& p : m_polygons)
        mesh.m_polygons.push_back(std::make_unique<MbPolygon3D>(*p));
    if (note.Seam())
        for (const auto& a : m_apexes)
            mesh.m_apexes.push_back(std::make_unique<MbApex3D>(*a));
}

void MbMesh::CalculateWire(const MbStepData&, MbMesh& mesh) const
{
    if (&mesh == this)
        return;
    // Polygons are the wire form here; grids and apexes are left out.
    for (const auto& p : m_polygons)
        mesh.m_polygons.push_back(std::make_unique<MbPolygon3D>(*p));
}

// ---- Stream record ----
//
// Item base; mesh type, exact flag; grids (name, attributes, points, normals, triangles,
// quadrangles); polygons (name, attributes, points); apexes (name, attributes, point).

namespace {

void WritePrimitive(writer& out, const MbPrimitive& p)
{
    // The name precedes the attributes, and ReadPrimitive relies on that order.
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
    // The count of indices goes first, not the count of faces; ReadIndices divides it by the group
    // size.
    out << static_cast<std::uint32_t>(v.size());
    for (std::uint32_t i : v)
        out << i;
}

// Every index must name an existing point; the count must be a multiple of `group`.
bool ReadIndices(reader& in, std::vector<std::uint32_t>& v, std::size_t group, std::size_t pointCount)
{
    const std::uint32_t n = in.ReadCount(sizeof(std::uint32_t));
    // Seven indices for triangles fail here, since 7 % 3 is 1 and the last face would be
    // incomplete.
    if (!in.good() || n % group != 0)
        return false;
    v.resize(n);
    for (std::uint32_t& i : v) {
        in >> i;
        // With no points, any index fails, so just an empty list passes. The vector may be left
        // partly filled, and the caller then drops the whole grid.
        if (i >= pointCount)
            return false;
    }
    return in.good();
}

// Size of three packed coordinates: 12 bytes for the usual 4-byte float, and 24 for an 8-byte
// double below.
constexpr std::size_t kFloatTriple = 3 * sizeof(float);
constexpr std::size_t kDoubleTriple = 3 * sizeof(double);

} // namespace

void MbMesh::Write(writer& out, const MbMesh* mesh)
{
    MbItem::Write(out, mesh);
    out << static_cast<std::int32_t>(mesh->m_meshType) << mesh->m_exact;

    out << static_cast<std::uint32_t>(mesh->m_grids.size());
    for (const auto& g : mesh->m_grids) {
        WritePrimitive(out, *g);
        out << static_cast<std::uint32_t>(g->m_points.size());
        for (const MbFloatPoint3D& p : g->m_points)
            out << p.x << p.y << p.z;
        // Normals get a count of their own, so the reader does not have to assume one per point.
        out << static_cast<std::uint32_t>(g->m_normals.size());
        for (const MbFloatVector3D& n : g->m_normals)
            out << n.x << n.y << n.z;
        WriteIndices(out, g->m_triangles);
        WriteIndices(out, g->m_quads);
    }
    out << static_cast<std::uint32_t>(mesh->m_polygons.size());
    for (const auto& poly : mesh->m_polygons) {
        WritePrimitive(out, *poly);
        out << static_cast<std::uint32_t>(poly->m_points.size());
        for (const MbCartPoint3D& p : poly->m_points)
            out << p.x << p.y << p.z;
    }
    out << static_cast<std::uint32_t>(mesh->m_apexes.size());
    for (const auto& a : mesh->m_apexes) {
        WritePrimitive(out, *a);
        const MbCartPoint3D& p = a->GetPoint();
        out << p.x << p.y << p.z;
    }
}

void MbMesh::Read(reader& in, MbMesh* mesh)
{
    MbItem::Read(in, mesh);
    std::int32_t type = 0;
    in >> type >> mesh->m_exact;
    mesh->m_meshType = type;
    // Drops old parts first, so reading into a used mesh replaces its geometry instead of adding
    // to it.
    mesh->Flush();

    const std::uint32_t grids = in.ReadCount(4 * sizeof(std::uint32_t));
    for (std::uint32_t k = 0; k < grids && in.good(); ++k) {
        auto g = std::make_unique<MbGrid>();
        ReadPrimitive(in, *g);
        const std::uint32_t np = in.ReadCount(kFloatTriple);
        g->m_points.resize(np);
        for (MbFloatPoint3D& p : g->m_points)
            in >> p.x >> p.y >> p.z;
        const std::uint32_t nn = in.ReadCount(kFloatTriple);
        g->m_normals.resize(nn);
        for (MbFloatVector3D& n : g->m_normals)
            in >> n.x >> n.y >> n.z;
        // The point count must already be known here, as it is the limit for both index lists. If
        // the triangles fail, the quadrangles are not read.
        if (!ReadIndices(in, g->m_triangles, 3, np) || !ReadIndices(in, g->m_quads, 4, np)) {
            // Marking the stream bad makes the counts below zero and leads to the final Flush, so
            // one bad index rejects the whole mesh.
            in.setBad();
            break;
        }
        // The grid joins the mesh after its indices have passed; until then the local pointer
        // frees it on any exit.
        mesh->m_grids.push_back(std::move(g));
    }
    const std::uint32_t polys = in.good() ? in.ReadCount(2 * sizeof(std::uint32_t)) : 0;
    for (std::uint32_t k = 0; k < polys && in.good(); ++k) {
        auto poly = std::make_unique<MbPolygon3D>();
        ReadPrimitive(in, *poly);
        const std::uint32_t np = in.ReadCount(kDoubleTriple);
        poly->m_points.resize(np);
        for (MbCartPoint3D& p : poly->m_points)
            in >> p.x >> p.y >> p.z;
        mesh->m_polygons.push_back(std::move(poly));
    }
    const std::uint32_t apexes = in.good() ? in.ReadCount(sizeof(std::uint32_t) + kDoubleTriple) : 0;
    for (std::uint32_t k = 0; k < apexes && in.good(); ++k) {
        auto a = std::make_unique<MbApex3D>();
        ReadPrimitive(in, *a);
        MbCartPoint3D p;
        in >> p.x >> p.y >> p.z;
        a->SetPoint(p);
        mesh->m_apexes.push_back(std::move(a));
    }
    // A stream that failed midway would leave some parts filled and others missing, so the
    // geometry is dropped. The mesh type and exact flag keep whatever was read.
    if (!in.good())
        mesh->Flush();
}

namespace {

TapeBase* BuildMesh()
{
    return new MbMesh(tapeInit);
}
MbMesh* CastMesh(const TapeBase* b)
{
    // Gives null when the object is not a mesh. The const is cast away because one cast function
    // serves reading, which changes the object, as well as writing.
    return dynamic_cast<MbMesh*>(const_cast<TapeBase*>(b));
}

// Being at namespace scope, this object is built during static initialisation, without a call from
// other code.
const TapeClass meshClass("class MbMesh", Math::MathID(), &BuildMesh, &CastMesh, &MbMesh::Read, &MbMesh::Write);

} // namespace
