/*
 * Builds a box mesh from three extents, with width along x, length along y and height along z. The
 * constructor only stores the extents; BuildMesh turns them into edge lines, vertices, normals,
 * texture coordinates and strips. Setters pass their assignment to lyr_RebuildWith and emit the
 * matching signal when it returns true. Bounding box and drawing both check for an empty mesh
 * first, so a box not yet built shows nothing.
 */
#include "render/geometry/lyr_boxgeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_primitivegeometry_p.h"

namespace LYR {

class BoxGeometryPrivate : public PrimitiveGeometryPrivate
{
public:
    double m_width = 4.0;
    double m_length = 4.0;
    double m_height = 4.0;

    void BuildMesh() override;
};

// The edge lines are two closed rings, at y = hy and y = -hy, and four segments joining them: 4 +
// 4 + 4 edges.
void BoxGeometryPrivate::BuildMesh()
{
    CheckEmpty(true);
    MeshGeometry& p = lyr_p();
    // Half extents put the centre at the origin: a width of 4 spans x from -2 to 2.
    const float hx = static_cast<float>(m_width * 0.5);
    const float hy = static_cast<float>(m_length * 0.5);
    const float hz = static_cast<float>(m_height * 0.5);

    (void)p.AddPoligonGroup({hx, hy, hz, hx, hy, -hz, -hx, hy, -hz, -hx, hy, hz, hx, hy, hz});
    (void)p.AddPoligonGroup({hx, -hy, hz, hx, -hy, -hz, -hx, -hy, -hz, -hx, -hy, hz, hx, -hy, hz});
    (void)p.AddPoligonGroup({hx, hy, hz, hx, -hy, hz});
    (void)p.AddPoligonGroup({hx, hy, -hz, hx, -hy, -hz});
    (void)p.AddPoligonGroup({-hx, hy, -hz, -hx, -hy, -hz});
    (void)p.AddPoligonGroup({-hx, hy, hz, -hx, -hy, hz});

    // Corners are repeated for each face, 24 vertices in place of 8, because a corner needs a
    // different normal on each of its three faces. Each face lists its corners counter-clockwise
    // as seen from outside, for positive extents.
    const std::vector<float> vertices = {
        -hx, -hy, hz,  hx,  -hy, hz,  hx,  hy,  hz,  -hx, hy,  hz,  // top
        hx,  -hy, hz,  hx,  -hy, -hz, hx,  hy,  -hz, hx,  hy,  hz,  // +x
        -hx, -hy, -hz, -hx, -hy, hz,  -hx, hy,  hz,  -hx, hy,  -hz, // -x
        hx,  -hy, -hz, -hx, -hy, -hz, -hx, hy,  -hz, hx,  hy,  -hz, // bottom
        -hx, hy,  hz,  hx,  hy,  hz,  hx,  hy,  -hz, -hx, hy,  -hz, // +y
        -hx, -hy, -hz, hx,  -hy, -hz, hx,  -hy, hz,  -hx, -hy, hz,  // -y
    };
    // Must stay in the same face order as the vertices above, since normals are matched to
    // vertices by position.
    const float faceNormals[6][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    std::vector<float> normals, texels;
    for (const auto& n : faceNormals) {
        for (int k = 0; k < 4; ++k)
            normals.insert(normals.end(), {n[0], n[1], n[2]});
        texels.insert(texels.end(), {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f});
    }
    p.AddVertices(vertices);
    p.AddNormals(normals);
    p.AddTexels(texels);
    Material* material = BuildMaterial();
    // Swapping the last two corners turns the outline order into the zigzag a strip needs. Face 1
    // uses 4, 5, 7, 6, which gives two triangles sharing the diagonal 5-7.
    for (unsigned f = 0; f < 6; ++f)
        AddStrip(material, {4 * f, 4 * f + 1, 4 * f + 3, 4 * f + 2});
    p.CloseMesh();
    // Pairs with BuildMaterial and comes after the strips that use the material and after
    // CloseMesh.
    ReleaseBuildMaterial(material);
}

LYR_OBJECT_IMPL(BoxGeometry)

BoxGeometry::BoxGeometry(double width, double length, double height, Node* parent)
    : MeshGeometry(*new BoxGeometryPrivate, parent)
{
    BoxGeometryPrivate& d = lyr_d();
    SetObjectName("BoxGeometry");
    d.InitBuffers();
    d.m_width = width;
    d.m_length = length;
    d.m_height = height;
    d.JoinOnConstruction();
}

BoxGeometry::BoxGeometry(Node* parent) : BoxGeometry(4.0, 4.0, 4.0, parent) {}

// The guard is shared and may outlive the box through a pointer from GetBuildGuard, so it is
// detached before the box goes.
BoxGeometry::~BoxGeometry()
{
    lyr_d().DetachGuard();
}

BoxGeometryPrivate& BoxGeometry::lyr_d()
{
    return static_cast<BoxGeometryPrivate&>(MeshGeometry::lyr_d());
}

const BoxGeometryPrivate& BoxGeometry::lyr_d() const
{
    return static_cast<const BoxGeometryPrivate&>(MeshGeometry::lyr_d());
}

double BoxGeometry::GetWidth() const
{
    return lyr_d().m_width;
}

double BoxGeometry::GetLength() const
{
    return lyr_d().m_length;
}

double BoxGeometry::GetHeight() const
{
    return lyr_d().m_height;
}

void BoxGeometry::SetWidth(double width)
{
    BoxGeometryPrivate& d = lyr_d();
    // The comparison is made before the call, while the assignment travels as a lambda, so
    // lyr_RebuildWith decides when the member changes. The signal follows the rebuild and carries
    // the new value.
    if (lyr_RebuildWith(d, d.m_width != width, true, [&] { d.m_width = width; }))
        WidthModified(width);
}

void BoxGeometry::SetLength(double length)
{
    BoxGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_length != length, true, [&] { d.m_length = length; }))
        LengthModified(length);
}

void BoxGeometry::SetHeight(double height)
{
    LYR_ASSERT(height > 0.0);
    BoxGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_height != height, true, [&] { d.m_height = height; }))
        HeightModified(height);
}

// Calling this method is what emits the signal; the setters do so after a rebuild.
void BoxGeometry::WidthModified(double width)
{
    lyr_Emit(&BoxGeometry::WidthModified, width);
}

void BoxGeometry::LengthModified(double length)
{
    lyr_Emit(&BoxGeometry::LengthModified, length);
}

void BoxGeometry::HeightModified(double height)
{
    lyr_Emit(&BoxGeometry::HeightModified, height);
}

void BoxGeometry::UpdateGeometry()
{
    lyr_d().UpdateGeometryLocked();
}

const MbCube& BoxGeometry::GetBoundingBox()
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const MbCube kEmpty;
    // Empty to the drawing thread until a build has published the mesh.
    if (!lyr_d().IsReadyToDraw() || IsEmpty())
        return kEmpty;
    return MeshGeometry::GetBoundingBox();
}

std::shared_ptr<PrimitiveGuard> BoxGeometry::GetBuildGuard() const
{
    return lyr_d().m_guard;
}

void BoxGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty())
        MeshGeometry::OpenGLDraw(state);
}

} // namespace LYR
