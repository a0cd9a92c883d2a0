/*
 * Builds a flat rectangle of four vertices facing +z, together with its closed outline, and keeps
 * its width and height. The constructor only stores the extents; BuildMesh runs later, through
 * UpdateGeometry or a setter. Setters hand their assignment to lyr_RebuildWith and emit a signal
 * only when it reports a change. A guard shared with builders is detached in the destructor.
 */
#include "render/geometry/lyr_rectanglegeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_primitivegeometry_p.h"

namespace LYR {

class RectangleGeometryPrivate : public PrimitiveGeometryPrivate
{
public:
    double m_width = 1.0;
    double m_height = 1.0;

    void BuildMesh() override;
};

void RectangleGeometryPrivate::BuildMesh()
{
    CheckEmpty(false);
    MeshGeometry& p = lyr_p();
    // Half extents put the centre on the origin: width 4 and height 2 give corners at x = -2 and
    // 2, y = -1 and 1. The corners run counterclockwise seen from +z, starting at the lower left.
    const float hx = static_cast<float>(m_width * 0.5);
    const float hy = static_cast<float>(m_height * 0.5);
    p.AddVertices({-hx, -hy, 0.0f, hx, -hy, 0.0f, hx, hy, 0.0f, -hx, hy, 0.0f});
    p.AddNormals({0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f});
    p.AddTexels({0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f});
    (void)p.AddPoligonGroup({-hx, -hy, 0.0f, hx, -hy, 0.0f, hx, hy, 0.0f, -hx, hy, 0.0f, -hx, -hy, 0.0f});
    Material* material = BuildMaterial();
    // A strip needs zigzag order, so corner 3 comes before corner 2. The triangles are 0, 1, 3 and
    // 3, 1, 2, both counterclockwise and so in agreement with the +z normals.
    AddStrip(material, {0, 1, 3, 2});
    p.CloseMesh();
    ReleaseBuildMaterial(material);
}

LYR_OBJECT_IMPL(RectangleGeometry)

RectangleGeometry::RectangleGeometry(double width, double height, Node* parent)
    : MeshGeometry(*new RectangleGeometryPrivate, parent)
{
    RectangleGeometryPrivate& d = lyr_d();
    SetObjectName("RectangleGeometry");
    d.InitBuffers();
    d.m_width = width;
    d.m_height = height;
    // Zero, negative and NaN extents all fail this check.
    LYR_ASSERT((d.m_width > 0.0) && (d.m_height > 0.0));
    d.JoinOnConstruction();
}

RectangleGeometry::RectangleGeometry(Node* parent) : RectangleGeometry(1.0, 1.0, parent) {}

RectangleGeometry::~RectangleGeometry()
{
    // Done first, while the geometry is still whole, so that a builder still holding the guard
    // finds no geometry to build.
    lyr_d().DetachGuard();
}

RectangleGeometryPrivate& RectangleGeometry::lyr_d()
{
    // The cast holds because the constructor gave the base class a RectangleGeometryPrivate.
    return static_cast<RectangleGeometryPrivate&>(MeshGeometry::lyr_d());
}

const RectangleGeometryPrivate& RectangleGeometry::lyr_d() const
{
    return static_cast<const RectangleGeometryPrivate&>(MeshGeometry::lyr_d());
}

double RectangleGeometry::GetWidth() const
{
    return lyr_d().m_width;
}

double RectangleGeometry::GetHeight() const
{
    return lyr_d().m_height;
}

void RectangleGeometry::SetWidth(double width)
{
    RectangleGeometryPrivate& d = lyr_d();
    // The comparison is exact, so a difference in the last bit counts as a change. The signal
    // follows the rebuild, so a listener reads the new width.
    if (lyr_RebuildWith(d, d.m_width != width, true, [&] { d.m_width = width; }))
        WidthModified(width);
}

void RectangleGeometry::SetHeight(double height)
{
    RectangleGeometryPrivate& d = lyr_d();
    if (lyr_RebuildWith(d, d.m_height != height, true, [&] { d.m_height = height; }))
        HeightModified(height);
}

void RectangleGeometry::SetSize(double width, double height)
{
    RectangleGeometryPrivate& d = lyr_d();
    const bool changed = d.m_width != width || d.m_height != height;
    if (!lyr_RebuildWith(d, changed, true, [&] {
            d.m_width = width;
            d.m_height = height;
        }))
        return;
    // Going from 2 by 3 to 2 by 5 also emits WidthModified(2), although the width stayed the same.
    WidthModified(width);
    HeightModified(height);
}

void RectangleGeometry::WidthModified(double width)
{
    lyr_Emit(&RectangleGeometry::WidthModified, width);
}

void RectangleGeometry::HeightModified(double height)
{
    lyr_Emit(&RectangleGeometry::HeightModified, height);
}

void RectangleGeometry::UpdateGeometry()
{
    lyr_d().UpdateGeometryLocked();
}

const MbCube& RectangleGeometry::GetBoundingBox()
{
    static const MbCube kEmpty;
    // Empty to the drawing thread until a build has published the mesh.
    if (!lyr_d().IsReadyToDraw() || IsEmpty())
        return kEmpty;
    return MeshGeometry::GetBoundingBox();
}

std::shared_ptr<PrimitiveGuard> RectangleGeometry::GetBuildGuard() const
{
    return lyr_d().m_guard;
}

void RectangleGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty())
        MeshGeometry::OpenGLDraw(state);
}

} // namespace LYR
