#include "render/geometry/lyr_dimensiongeometry.h"

#include "render/geometry/lyr_dimensiongeometry_p.h"

namespace LYR {

LYR_OBJECT_IMPL(DimensionGeometry)

DimensionGeometry::DimensionGeometry() : DimensionGeometry(*new DimensionGeometryPrivate, nullptr)
{
    lyr_d().JoinOnConstruction();
}

DimensionGeometry::DimensionGeometry(DimensionGeometryPrivate& d, Node* parent) : MeshGeometry(d, parent) {}

DimensionGeometry::~DimensionGeometry() = default;

DimensionGeometryPrivate& DimensionGeometry::lyr_d()
{
    return static_cast<DimensionGeometryPrivate&>(MeshGeometry::lyr_d());
}

const DimensionGeometryPrivate& DimensionGeometry::lyr_d() const
{
    return static_cast<const DimensionGeometryPrivate&>(MeshGeometry::lyr_d());
}

DimensionGeometry::TextOrientation DimensionGeometry::GetTextOrientation() const
{
    return lyr_d().m_orientation;
}

DimensionGeometry::TextVPosition DimensionGeometry::GetTextVPosition() const
{
    return lyr_d().m_vPosition;
}

DimensionGeometry::TextHPosition DimensionGeometry::GetTextHPosition() const
{
    return lyr_d().m_hPosition;
}

void DimensionGeometry::SetTextOrientation(TextOrientation orientation)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_orientation == orientation)
        return;
    d.m_orientation = orientation;
    d.m_pBoundingBox.reset();
    TextOrientationModified(orientation);
}

void DimensionGeometry::SetTextVPosition(TextVPosition vertPosition)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_vPosition == vertPosition)
        return;
    d.m_vPosition = vertPosition;
    d.m_pBoundingBox.reset();
    TextVPositionModified(vertPosition);
}

void DimensionGeometry::SetTextHPosition(TextHPosition horzPosition)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_hPosition == horzPosition)
        return;
    d.m_hPosition = horzPosition;
    d.m_pBoundingBox.reset();
    TextHPositionModified(horzPosition);
}

void DimensionGeometry::TextOrientationModified(TextOrientation orientation)
{
    lyr_Emit(&DimensionGeometry::TextOrientationModified, orientation);
}

void DimensionGeometry::TextVPositionModified(TextVPosition vertPosition)
{
    lyr_Emit(&DimensionGeometry::TextVPositionModified, vertPosition);
}

void DimensionGeometry::TextHPositionModified(TextHPosition horzPosition)
{
    lyr_Emit(&DimensionGeometry::TextHPositionModified, horzPosition);
}

void DimensionGeometry::OpenGLDraw(const RenderState& /*state*/) {}

// ---- The kinds ------------------------------------------------------------------------------

LYR_OBJECT_IMPL(LinearDimensionGeometry)

LinearDimensionGeometry::LinearDimensionGeometry(Node* parent)
    : DimensionGeometry(*new DimensionGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

LinearDimensionGeometry::~LinearDimensionGeometry() = default;

LYR_OBJECT_IMPL(AngleDimensionGeometry)

AngleDimensionGeometry::AngleDimensionGeometry(Node* parent)
    : DimensionGeometry(*new DimensionGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

AngleDimensionGeometry::~AngleDimensionGeometry() = default;

LYR_OBJECT_IMPL(DiameterDimensionGeometry)

DiameterDimensionGeometry::DiameterDimensionGeometry(Node* parent)
    : DimensionGeometry(*new DimensionGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

DiameterDimensionGeometry::~DiameterDimensionGeometry() = default;

} // namespace LYR
