/*
 * Tessellates a cylinder into one vertex array and up to three triangle strips. The constructor
 * and setters store the dimensions in the private object, whose BuildMesh turns them into
 * vertices, normals, texture coordinates and indices. UpdateGeometry asks for the build through
 * UpdateGeometryLocked, while the setters go through lyr_RebuildWith, passing a change test and a
 * lambda that holds the assignment; the radius and height setters emit their signal when it
 * returns true. Drawing and the bounding box check for an empty mesh first, so an unbuilt cylinder
 * draws nothing.
 */
#include "render/geometry/lyr_cylindergeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_primitivegeometry_p.h"

#include <algorithm>
#include <cmath>

namespace LYR {

namespace {

using detail::kPi;
constexpr int kMinCylinderStep = 10;

double lyr_CylinderVertexCount(int step)
{
    // Four rings of step + 1 points, the closed case: 70 steps give 284 vertices. The sum is done
    // in double because step + 1 would overflow for the largest int.
    return 4.0 * (static_cast<double>(step) + 1.0);
}

} // namespace

class CylinderGeometryPrivate : public PrimitiveGeometryPrivate
{
public:
    double m_radius = 4.0;
    double m_height = 10.0;
    int m_spaceStep = 70;
    bool m_closed = true;

    void BuildMesh() override;
};

// Vertices go in blocks of c = n + 1: bottom ring at 0, top ring at c, then for a closed cylinder
// the cap copies at 2c and 3c. The strip indices below rely on this order. With n = 70 the blocks
// start at 0, 71, 142 and 213.
void CylinderGeometryPrivate::BuildMesh()
{
    CheckEmpty(true);
    MeshGeometry& p = lyr_p();
    const int n = m_spaceStep;
    const unsigned c = static_cast<unsigned>(n) + 1u;
    const double R = m_radius;
    const float H = static_cast<float>(m_height);
    const double angleStep = 2.0 * kPi / n;

    std::vector<float> bottom, top, sideNormals, t0, t1;
    // Runs to n inclusive: the last column lies on the first again but carries u = 1, so the
    // texture can wrap round without running backwards in the last segment.
    for (int k = 0; k <= n; ++k) {
        const double theta = k * angleStep;
        const double ckd = std::cos(theta), skd = std::sin(theta);
        const float ck = static_cast<float>(ckd), sk = static_cast<float>(skd);
        const float rc = static_cast<float>(R * ckd), rs = static_cast<float>(R * skd);
        const float u = static_cast<float>(k) / static_cast<float>(n);
        bottom.insert(bottom.end(), {rc, rs, 0.0f});
        top.insert(top.end(), {rc, rs, H});
        sideNormals.insert(sideNormals.end(), {ck, sk, 0.0f});
        t0.insert(t0.end(), {u, 0.0f});
        t1.insert(t1.end(), {u, 1.0f});
    }
    std::vector<float> vertices(bottom), normals(sideNormals), texels(t0);
    vertices.insert(vertices.end(), top.begin(), top.end());
    normals.insert(normals.end(), sideNormals.begin(), sideNormals.end());
    texels.insert(texels.end(), t1.begin(), t1.end());
    // The caps repeat the ring points because their normals point along z, while the side's point
    // outwards, and a vertex holds one normal.
    if (m_closed) {
        vertices.insert(vertices.end(), bottom.begin(), bottom.end());
        vertices.insert(vertices.end(), top.begin(), top.end());
        for (unsigned k = 0; k < c; ++k)
            normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
        for (unsigned k = 0; k < c; ++k)
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        texels.insert(texels.end(), t0.begin(), t0.end());
        texels.insert(texels.end(), t1.begin(), t1.end());
    }
    p.AddVertices(vertices);
    p.AddNormals(normals);
    p.AddTexels(texels);
    (void)p.AddPoligonGroup(bottom);
    (void)p.AddPoligonGroup(top);

    Material* material = BuildMaterial();
    std::vector<unsigned> side;
    // Top before bottom in each pair makes the first triangle counter-clockwise seen from outside.
    for (unsigned k = 0; k < c; ++k) {
        side.push_back(c + k);
        side.push_back(k);
    }
    AddStrip(material, side);
    if (m_closed) {
        // A cap zigzags between both ends of its ring: n = 6 gives the pairs (0,5), (1,4), (2,3).
        // An odd n rounds up, so the last pair names one point twice and adds an empty triangle.
        // Ring point n is left out, being point 0 again. The top swaps each pair so that it faces
        // up while the bottom faces down.
        const unsigned m = static_cast<unsigned>(n / 2 + n % 2);
        std::vector<unsigned> bottomCap, topCap;
        for (unsigned i = 0; i < m; ++i) {
            bottomCap.push_back(2 * c + i);
            bottomCap.push_back(2 * c + static_cast<unsigned>(n) - 1 - i);
            topCap.push_back(3 * c + static_cast<unsigned>(n) - 1 - i);
            topCap.push_back(3 * c + i);
        }
        AddStrip(material, bottomCap);
        AddStrip(material, topCap);
    }
    p.CloseMesh();
    ReleaseBuildMaterial(material);
}

LYR_OBJECT_IMPL(CylinderGeometry)

CylinderGeometry::CylinderGeometry(double radius, double height, int spaceStep, Node* parent)
    : MeshGeometry(*new CylinderGeometryPrivate, parent)
{
    CylinderGeometryPrivate& d = lyr_d();
    SetObjectName("CylinderGeometry");
    d.InitBuffers();
    d.m_radius = radius;
    d.m_height = height;
    d.m_spaceStep = spaceStep;
    LYR_ASSERT((d.m_radius > 0.0) && (d.m_height > 0.0));
    // A step below 1 would leave a worker with half a mesh.
    LYR_ASSERT(spaceStep > 0);
    LYR_ASSERT(lyr_CylinderVertexCount(spaceStep) <= kMaxPrimitiveVertices);
    d.JoinOnConstruction();
}

CylinderGeometry::CylinderGeometry(Node* parent) : CylinderGeometry(4.0, 10.0, 70, parent) {}

CylinderGeometry::~CylinderGeometry()
{
    lyr_d().DetachGuard();
}

CylinderGeometryPrivate& CylinderGeometry::lyr_d()
{
    // The cast holds because the constructor hands the base a CylinderGeometryPrivate.
    return static_cast<CylinderGeometryPrivate&>(MeshGeometry::lyr_d());
}

const CylinderGeometryPrivate& CylinderGeometry::lyr_d() const
{
    return static_cast<const CylinderGeometryPrivate&>(MeshGeometry::lyr_d());
}

double CylinderGeometry::GetRadius() const
{
    return lyr_d().m_radius;
}

double CylinderGeometry::GetHeight() const
{
    return lyr_d().m_height;
}

int CylinderGeometry::GetSpaceStep() const
{
    return lyr_d().m_spaceStep;
}

bool CylinderGeometry::IsClosed() const
{
    return lyr_d().m_closed;
}

void CylinderGeometry::SetRadius(double radius)
{
    CylinderGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_radius != radius, true, [&] { d.m_radius = radius; }))
        RadiusModified(radius);
}

void CylinderGeometry::SetHeight(double height)
{
    LYR_ASSERT(height > 0.0);
    CylinderGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_height != height, true, [&] { d.m_height = height; }))
        HeightModified(height);
}

void CylinderGeometry::SetSpaceStep(int spaceStep)
{
    LYR_ASSERT(spaceStep > 0);
    LYR_ASSERT(lyr_CylinderVertexCount(spaceStep) <= kMaxPrimitiveVertices);
    CylinderGeometryPrivate& d = lyr_d();
    (void)lyr_RebuildWith(d, d.m_spaceStep != spaceStep, true,
                          [&] { d.m_spaceStep = std::max(spaceStep, kMinCylinderStep); });
}

void CylinderGeometry::SetClose(bool closed)
{
    CylinderGeometryPrivate& d = lyr_d();
    (void)lyr_RebuildWith(d, d.m_closed != closed, true, [&] { d.m_closed = closed; });
}

void CylinderGeometry::RadiusModified(double radius)
{
    lyr_Emit(&CylinderGeometry::RadiusModified, radius);
}

void CylinderGeometry::HeightModified(double height)
{
    lyr_Emit(&CylinderGeometry::HeightModified, height);
}

void CylinderGeometry::UpdateGeometry()
{
    lyr_d().UpdateGeometryLocked();
}

const MbCube& CylinderGeometry::GetBoundingBox()
{
    static const MbCube kEmpty;
    // Empty to the drawing thread until a build has published the mesh.
    if (!lyr_d().IsReadyToDraw() || IsEmpty())
        return kEmpty;
    return MeshGeometry::GetBoundingBox();
}

std::shared_ptr<PrimitiveGuard> CylinderGeometry::GetBuildGuard() const
{
    return lyr_d().m_guard;
}

void CylinderGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty())
        MeshGeometry::OpenGLDraw(state);
}

} // namespace LYR
