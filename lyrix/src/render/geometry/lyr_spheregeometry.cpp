/*
 * Turns a radius and an integer deviation into a sphere of stacked latitude bands, each a triangle
 * strip running once round the z axis. The deviation fixes the number of bands and columns, and
 * BuildMesh fills vertices, normals, texels and float indices in a single pass, then gives them to
 * both the mesh and the attribute buffers. The vertex count is checked against a limit before a
 * deviation is used for building. The constructor builds at once, and the setters go through
 * lyr_RebuildWith.
 */
#include "render/geometry/lyr_spheregeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_primitivegeometry_p.h"

#include <cmath>

namespace LYR {

namespace {

using detail::kPi;
constexpr float kTwoPiF = static_cast<float>(2.0 * kPi);
constexpr float kPiF = static_cast<float>(kPi);
constexpr float kMinusHalfPiF = -1.5707964f;

// Numbers of intervals, not of vertices: a band has m_lon + 1 columns. The steps are the matching
// angles in radians.
struct SphereCounts {
    int m_lon = 0;
    int m_lat = 0;
    float m_lonStep = 0.0f;
    float m_latStep = 0.0f;
};

SphereCounts lyr_SphereCounts(int deviation)
{
    SphereCounts c;
    // The quotients below come to about -2 and -1 times the deviation. With deviation 4 they are
    // -8 and -4, which gives 9 columns of 40 degrees and 5 bands of 36 degrees. Deviation 0 makes
    // this infinite and the quotients zero, leaving one column and one band.
    const float a = static_cast<float>(kPi / static_cast<double>(deviation));
    const float lonQuotient = -kTwoPiF / a;
    const float latQuotient = -kPiF / a;
    c.m_lon = 1 - static_cast<int>(std::trunc(lonQuotient));
    c.m_lat = 1 - static_cast<int>(std::trunc(latQuotient));
    c.m_lonStep = kTwoPiF / static_cast<float>(c.m_lon);
    c.m_latStep = kPiF / static_cast<float>(c.m_lat);
    return c;
}

// 2·(nLon + 1)·nLat, in double so that no deviation overflows it.
double lyr_SphereVertexCount(int deviation)
{
    // A negative deviation leaves no band to build, so it counts as no vertices and passes the
    // limit.
    if (deviation < 0)
        return 0.0;
    const double d = deviation;
    // Equals 4·(d + 1)². Deviation 4 gives 100 vertices, and 2047 is the largest that stays within
    // 2^24.
    return 2.0 * (2.0 * d + 2.0) * (d + 1.0);
}

} // namespace

class SphereGeometryPrivate : public PrimitiveGeometryPrivate
{
public:
    int m_deviation = 60;
    double m_radius = 2.0;

    void BuildMesh() override;
};

void SphereGeometryPrivate::BuildMesh()
{
    CheckEmpty(false);
    MeshGeometry& p = lyr_p();
    Material* material = BuildMaterial();
    const SphereCounts counts = lyr_SphereCounts(m_deviation);
    const double r = m_radius;

    std::vector<float> vertices, normals, texels, indexData;
    // Negative counts must not reach the casts below, where they would become enormous sizes. For
    // deviation 4 this reserves room for 2·10·5 = 100 vertices.
    if (counts.m_lat > 0 && counts.m_lon >= 0) {
        const std::size_t n =
            2u * (static_cast<std::size_t>(counts.m_lon) + 1u) * static_cast<std::size_t>(counts.m_lat);
        vertices.reserve(3 * n);
        normals.reserve(3 * n);
        texels.reserve(2 * n);
        indexData.reserve(n);
    }
    unsigned base = 0;
    float lat = kMinusHalfPiF;
    std::vector<unsigned> strip;
    for (int i = 0; i < counts.m_lat; ++i) {
        const float lat1 = lat;
        // The next band starts from this same sum, so the rim shared by two bands gets identical
        // positions and no gap opens between them.
        const float lat2 = lat1 + counts.m_latStep;
        const float c1 = static_cast<float>(std::cos(static_cast<double>(lat1)));
        const float s1 = static_cast<float>(std::sin(static_cast<double>(lat1)));
        const float c2 = static_cast<float>(std::cos(static_cast<double>(lat2)));
        const float s2 = static_cast<float>(std::sin(static_cast<double>(lat2)));
        const float vUpper = static_cast<float>(static_cast<double>(i + 1) / counts.m_lat);
        const float vLower = static_cast<float>(static_cast<double>(i) / counts.m_lat);
        strip.clear();
        float lon = 0.0f;
        // The loop includes m_lon, so the last column lies on the first again. The seam needs
        // both, one with texel u = 0 and one with u = 1.
        for (int j = 0; j <= counts.m_lon; ++j) {
            const float cl = static_cast<float>(std::cos(static_cast<double>(lon)));
            const float sl = static_cast<float>(std::sin(static_cast<double>(lon)));
            vertices.insert(vertices.end(), {static_cast<float>(cl * r * c2), static_cast<float>(sl * r * c2),
                                             static_cast<float>(s2 * r)});
            vertices.insert(vertices.end(), {static_cast<float>(cl * r * c1), static_cast<float>(sl * r * c1),
                                             static_cast<float>(s1 * r)});
            // The normal leaves the radius out, so it has unit length and stays defined when the
            // radius is 0.
            normals.insert(normals.end(), {cl * c2, sl * c2, s2});
            normals.insert(normals.end(), {cl * c1, sl * c1, s1});
            const float u = static_cast<float>(static_cast<double>(j) / counts.m_lon);
            texels.insert(texels.end(), {u, vUpper, u, vLower});
            // Upper vertex first, then lower: seen from outside, the triangles run
            // counterclockwise.
            strip.push_back(base);
            strip.push_back(base + 1);
            // Indices are stored as floats. A float holds every integer up to 2^24 exactly, so the
            // vertex limit also keeps each index exact.
            indexData.push_back(static_cast<float>(base));
            indexData.push_back(static_cast<float>(base + 1));
            base += 2;
            lon += counts.m_lonStep;
        }
        AddStrip(material, strip);
        lat += counts.m_latStep;
    }
    if (!indexData.empty()) {
        m_pIndexBuffer->SetData(indexData);
        m_pIndexAttribute->SetCount(static_cast<unsigned>(indexData.size()));
    }
    if (vertices.size() % 3 == 0) {
        p.AddVertices(vertices);
        m_pVertexBuffer->SetData(vertices);
        // Reads the count from the mesh, so it has to come after AddVertices.
        m_pVertexAttribute->SetCount(p.GetVertexCount());
    }
    if (normals.size() % 3 == 0)
        p.AddNormals(normals);
    p.AddTexels(texels);
    p.CloseMesh();
    ReleaseBuildMaterial(material);
}

LYR_OBJECT_IMPL(SphereGeometry)

SphereGeometry::SphereGeometry(double radius, int deviation, Node* parent)
    : MeshGeometry(*new SphereGeometryPrivate, parent)
{
    SphereGeometryPrivate& d = lyr_d();
    SetObjectName("SphereGeometry");
    // The buffers must exist before the build below, since BuildMesh writes into them.
    d.InitBuffers();
    d.m_radius = radius;
    d.m_deviation = deviation;
    LYR_ASSERT(d.m_radius > 0.0);
    // Checked before the build, so a deviation that is too large fails before its arrays are
    // allocated.
    LYR_ASSERT(lyr_SphereVertexCount(d.m_deviation) <= kMaxPrimitiveVertices);
    d.UpdateGeometryLocked();
    d.JoinOnConstruction();
}

SphereGeometry::SphereGeometry(Node* parent) : SphereGeometry(2.0, 60, parent) {}

SphereGeometry::~SphereGeometry()
{
    lyr_d().DetachGuard();
}

SphereGeometryPrivate& SphereGeometry::lyr_d()
{
    return static_cast<SphereGeometryPrivate&>(MeshGeometry::lyr_d());
}

const SphereGeometryPrivate& SphereGeometry::lyr_d() const
{
    return static_cast<const SphereGeometryPrivate&>(MeshGeometry::lyr_d());
}

double SphereGeometry::GetRadius() const
{
    return lyr_d().m_radius;
}

int SphereGeometry::GetDeviation() const
{
    return lyr_d().m_deviation;
}

void SphereGeometry::SetRadius(double radius)
{
    SphereGeometryPrivate& d = lyr_d();
    // The new radius is assigned inside the rebuild call, and the signal is emitted only if that
    // call reports a change.
    if (lyr_RebuildWith(d, d.m_radius != radius, true, [&] { d.m_radius = radius; }))
        RadiusModified(radius);
}

void SphereGeometry::SetDeviation(int deviation)
{
    SphereGeometryPrivate& d = lyr_d();
    // Comes before the assignment, so a refused deviation leaves the old value and mesh in place.
    LYR_ASSERT(lyr_SphereVertexCount(deviation) <= kMaxPrimitiveVertices);
    (void)lyr_RebuildWith(d, d.m_deviation != deviation, false, [&] { d.m_deviation = deviation; });
}

void SphereGeometry::RadiusModified(double radius)
{
    lyr_Emit(&SphereGeometry::RadiusModified, radius);
}

void SphereGeometry::UpdateGeometry()
{
    lyr_d().UpdateGeometryLocked();
}

const MbCube& SphereGeometry::GetBoundingBox()
{
    // Static because a reference is returned and must stay valid after the call.
    static const MbCube kEmpty;
    // Empty to the drawing thread until a build has published the mesh.
    if (!lyr_d().IsReadyToDraw() || IsEmpty())
        return kEmpty;
    return MeshGeometry::GetBoundingBox();
}

std::shared_ptr<PrimitiveGuard> SphereGeometry::GetBuildGuard() const
{
    return lyr_d().m_guard;
}

void SphereGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty())
        MeshGeometry::OpenGLDraw(state);
}

} // namespace LYR
