/*
 * Builds a cone mesh with its base circle at z = 0 and its tip on the z axis at the given height.
 * BuildMesh lays out three equal blocks of vertices, for the base ring, the tip and the cap, and
 * joins them with one side strip and one cap strip. The constructor checks and stores the values
 * without building. Setters hand their change to lyr_RebuildWith, and those for radius and height
 * emit a signal when it returns true.
 */
#include "render/geometry/lyr_conegeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_primitivegeometry_p.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <algorithm>
#include <cmath>

namespace LYR {

namespace {

using detail::kPi;
// Applied by SetPolygonStep only; the constructor keeps the step it is given.
constexpr int kMinConeStep = 6;

// Three blocks of step + 1 vertices: a step of 60 gives 183. Computed in double so that a huge
// step cannot overflow int before it is compared with the limit.
double lyr_ConeVertexCount(int step)
{
    return 3.0 * (static_cast<double>(step) + 1.0);
}

} // namespace

class ConeGeometryPrivate : public PrimitiveGeometryPrivate
{
public:
    double m_radius = 2.0;
    double m_height = 6.0;
    int m_polyStep = 60;

    void BuildMesh() override;
};

void ConeGeometryPrivate::BuildMesh()
{
    CheckEmpty(true);
    MeshGeometry& p = lyr_p();
    const int n = m_polyStep;
    const unsigned c = static_cast<unsigned>(n) + 1u;
    const double R = m_radius;
    const float H = static_cast<float>(m_height);
    // The step must be positive, as it divides here and in the texture coordinate below.
    const double angleStep = 2.0 * kPi / n;

    // The side normal at angle 0: x turned about y by -atan(R/H).
    MbMatrix3D turn;
    turn.Init();
    // With radius 2 and height 6 the angle is about 18.4 degrees, and the normal becomes roughly
    // (0.949, 0, 0.316), at right angles to the slant. The height must not be zero here.
    turn.RotateAbout(MbVector3D(0.0, 1.0, 0.0), -std::atan(R / m_height));
    MbVector3D side(1.0, 0.0, 0.0);
    side.Transform(turn);
    const double nx = side.x;
    const float nz = static_cast<float>(side.z);

    std::vector<float> a, b, cc, na, nc, ta, tb;
    std::vector<float> ring;
    // Runs to n inclusive, so the first ring position is repeated at the end. That closes the base
    // line and lets the texture reach u = 1 at the seam while it starts from u = 0 on the same
    // spot.
    for (int k = 0; k <= n; ++k) {
        const double theta = k * angleStep;
        const double ck = std::cos(theta), sk = std::sin(theta);
        const float cnx = static_cast<float>(ck * nx), snx = static_cast<float>(sk * nx);
        const float rc = static_cast<float>(ck * R), rs = static_cast<float>(sk * R);
        const float u = static_cast<float>(k) / static_cast<float>(n);
        a.insert(a.end(), {rc, rs, 0.0f});
        // The tip is repeated for every step so that each copy can carry the normal and u of its
        // own direction.
        b.insert(b.end(), {0.0f, 0.0f, H});
        // Same positions as the base ring, but kept apart because the cap needs normals pointing
        // straight down.
        cc.insert(cc.end(), {rc, rs, 0.0f});
        na.insert(na.end(), {cnx, snx, nz});
        nc.insert(nc.end(), {0.0f, 0.0f, -1.0f});
        ta.insert(ta.end(), {u, 0.0f});
        tb.insert(tb.end(), {u, 1.0f});
    }
    // The block order fixes the indices used below: ring from 0, tip from c, cap from 2 * c.
    // Normals and texels must be joined in the same order.
    std::vector<float> vertices(a);
    vertices.insert(vertices.end(), b.begin(), b.end());
    vertices.insert(vertices.end(), cc.begin(), cc.end());
    std::vector<float> normals(na);
    normals.insert(normals.end(), na.begin(), na.end());
    normals.insert(normals.end(), nc.begin(), nc.end());
    std::vector<float> texels(ta);
    texels.insert(texels.end(), tb.begin(), tb.end());
    texels.insert(texels.end(), ta.begin(), ta.end());
    p.AddVertices(vertices);
    p.AddNormals(normals);
    p.AddTexels(texels);
    (void)p.AddPoligonGroup(a);

    Material* material = BuildMaterial();
    std::vector<unsigned> sideStrip;
    // Alternates tip and ring: c, 0, c + 1, 1 and so on. Every second triangle has two corners at
    // the tip and so no area; the others form the side.
    for (unsigned k = 0; k < c; ++k) {
        sideStrip.push_back(c + k);
        sideStrip.push_back(k);
    }
    AddStrip(material, sideStrip);
    std::vector<unsigned> cap;
    // The cap is filled by zigzagging across the ring, without a centre vertex. For n = 6 the
    // offsets are 0, 5, 1, 4, 2, 3; for n = 5 they are 0, 4, 1, 3, 2, 2, where the repeated last
    // index adds only an empty triangle. The closing vertex n is not needed.
    const unsigned m = static_cast<unsigned>(n / 2 + n % 2);
    for (unsigned i = 0; i < m; ++i) {
        cap.push_back(2 * c + i);
        cap.push_back(2 * c + static_cast<unsigned>(n) - 1 - i);
    }
    AddStrip(material, cap);
    p.CloseMesh();
    ReleaseBuildMaterial(material);
}

LYR_OBJECT_IMPL(ConeGeometry)

ConeGeometry::ConeGeometry(double radius, double height, int polyStep, Node* parent)
    : MeshGeometry(*new ConeGeometryPrivate, parent)
{
    ConeGeometryPrivate& d = lyr_d();
    SetObjectName("ConeGeometry");
    d.InitBuffers();
    d.m_radius = radius;
    d.m_height = height;
    d.m_polyStep = polyStep;
    // Checked before JoinOnConstruction, so a bad value is caught before the cone joins.
    LYR_ASSERT((d.m_radius > 0.0) && (d.m_height > 0.0));
    // A step below 1 would leave a worker with half a mesh.
    LYR_ASSERT(polyStep > 0);
    LYR_ASSERT(lyr_ConeVertexCount(polyStep) <= kMaxPrimitiveVertices);
    d.JoinOnConstruction();
}

ConeGeometry::ConeGeometry(Node* parent) : ConeGeometry(2.0, 6.0, 60, parent) {}

// Holders of the shared guard may outlive the cone, so it is detached first.
ConeGeometry::~ConeGeometry()
{
    lyr_d().DetachGuard();
}

ConeGeometryPrivate& ConeGeometry::lyr_d()
{
    return static_cast<ConeGeometryPrivate&>(MeshGeometry::lyr_d());
}

const ConeGeometryPrivate& ConeGeometry::lyr_d() const
{
    return static_cast<const ConeGeometryPrivate&>(MeshGeometry::lyr_d());
}

double ConeGeometry::GetRadius() const
{
    return lyr_d().m_radius;
}

double ConeGeometry::GetHeight() const
{
    return lyr_d().m_height;
}

int ConeGeometry::GetPolygonStep() const
{
    return lyr_d().m_polyStep;
}

void ConeGeometry::SetRadius(double radius)
{
    ConeGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_radius != radius, true, [&] { d.m_radius = radius; }))
        RadiusModified(radius);
}

void ConeGeometry::SetHeight(double height)
{
    // BuildMesh divides the radius by the height, so zero must not get through.
    LYR_ASSERT(height > 0.0);
    ConeGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_height != height, true, [&] { d.m_height = height; }))
        HeightModified(height);
}

// Small steps are raised to the minimum, so 3 is stored as 6. The step has no signal, which is why
// the result is dropped.
void ConeGeometry::SetPolygonStep(int polyStep)
{
    LYR_ASSERT(polyStep > 0);
    LYR_ASSERT(lyr_ConeVertexCount(polyStep) <= kMaxPrimitiveVertices);
    ConeGeometryPrivate& d = lyr_d();
    (void)lyr_RebuildWith(d, d.m_polyStep != polyStep, false,
                          [&] { d.m_polyStep = std::max(polyStep, kMinConeStep); });
}

void ConeGeometry::RadiusModified(double radius)
{
    lyr_Emit(&ConeGeometry::RadiusModified, radius);
}

void ConeGeometry::HeightModified(double height)
{
    lyr_Emit(&ConeGeometry::HeightModified, height);
}

void ConeGeometry::UpdateGeometry()
{
    lyr_d().UpdateGeometryLocked();
}

const MbCube& ConeGeometry::GetBoundingBox()
{
    static const MbCube kEmpty;
    // Empty to the drawing thread until a build has published the mesh.
    if (!lyr_d().IsReadyToDraw() || IsEmpty())
        return kEmpty;
    return MeshGeometry::GetBoundingBox();
}

std::shared_ptr<PrimitiveGuard> ConeGeometry::GetBuildGuard() const
{
    return lyr_d().m_guard;
}

void ConeGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty())
        MeshGeometry::OpenGLDraw(state);
}

} // namespace LYR
