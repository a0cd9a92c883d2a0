/*
 * Keeps two points and the plane they are measured in, and turns them into the lines and the value
 * of a distance dimension. Setting the points records whether they are far enough apart, then
 * stores the plane and the points, and finally rebuilds the lines. Value, bounding box and text
 * position all depend on that state, so they agree after each change. The drawing itself is left
 * to the shared two-point builder of the dimension base.
 */
#include "render/geometry/lyr_lineardimensiongeometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_dimensiongeometry_p.h"

namespace LYR {

namespace {

constexpr const char* kLinearDimensionBaseFile = "render/geometry/lyr_dimensiongeometry";
constexpr double kLinearOnPlaneTolerance = 1.2566370614359173e-6;
constexpr double kLinearMinLength = 1e-7;

// The cast holds because the constructor hands a LinearDimensionGeometryPrivate to the base class.
LinearDimensionGeometryPrivate& LinearD(LinearDimensionGeometry& g)
{
    return static_cast<LinearDimensionGeometryPrivate&>(g.lyr_d());
}

const LinearDimensionGeometryPrivate& LinearD(const LinearDimensionGeometry& g)
{
    return static_cast<const LinearDimensionGeometryPrivate&>(g.lyr_d());
}

} // namespace

// Both ends must lie on the plane; one point off it is enough to fail.
bool LinearDimensionGeometryPrivate::IsOnPlane(const MbPlane& plane) const
{
    return plane.PointOn(m_firstPoint, kLinearOnPlaneTolerance) &&
           plane.PointOn(m_secondPoint, kLinearOnPlaneTolerance);
}

// Clears before the validity test, so an invalid dimension ends up empty. It reads the stored
// points, which must be set beforehand.
void LinearDimensionGeometryPrivate::Rebuild()
{
    DimensionGeometry& p = lyr_p();
    p.ClearMeshGeometry();
    if (p.IsValid())
        BuildTwoPointDimension(m_firstPoint, m_secondPoint);
}

LYR_OBJECT_IMPL(LinearDimensionGeometry)

LinearDimensionGeometry::LinearDimensionGeometry(Node* parent)
    : DimensionGeometry(*new LinearDimensionGeometryPrivate, parent)
{
    LinearDimensionGeometryPrivate& d = LinearD(*this);
    lyr_AddDimensionPositionTraits(*this, d.m_vertexBuffer, d.m_positionTraits);
    d.m_extensionLineHeight = 15.0;
    lyr_d().JoinOnConstruction();
}

LinearDimensionGeometry::~LinearDimensionGeometry() = default;

void LinearDimensionGeometry::SetMeasuredGeometry(const MbCartPoint3D& first, const MbCartPoint3D& second,
                                                  const MbPlane& plane)
{
    LinearDimensionGeometryPrivate& d = LinearD(*this);
    if (first == d.m_firstPoint && second == d.m_secondPoint)
        return;
    // Coinciding points give no direction for a dimension line, so the length is tested before
    // anything is built.
    d.m_geometryValid = MbVector3D(first, second).Length() > kLinearMinLength;
    SetPlane(plane);
    d.m_firstPoint = first;
    d.m_secondPoint = second;
    // Points that measure nothing, or lie off the plane, leave an empty dimension whose value
    // is 0, rather than the previous lines under a new value.
    d.Rebuild();
}

MbCartPoint3D LinearDimensionGeometry::GetFirstPoint() const
{
    return LinearD(*this).m_firstPoint;
}

MbCartPoint3D LinearDimensionGeometry::GetSecondPoint() const
{
    return LinearD(*this).m_secondPoint;
}

const MbCube& LinearDimensionGeometry::GetBoundingBox()
{
    static const MbCube empty;
    // Without lines there is nothing to enclose, and the shared empty box is returned. It is
    // static because the method returns a reference.
    if (IsWireframeEmpty())
        return empty;
    return DimensionGeometry::GetBoundingBox();
}

String LinearDimensionGeometry::GetDefaultUnits() const
{
    return LinearD(*this).m_defaultUnits;
}

void LinearDimensionGeometry::SetDefaultUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(LinearD(*this).m_defaultUnits, units, "default unit");
}

String LinearDimensionGeometry::GetOutputUnits() const
{
    return LinearD(*this).m_outputUnits;
}

void LinearDimensionGeometry::SetOutputUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(LinearD(*this).m_outputUnits, units, "output unit");
}

MbCartPoint3D LinearDimensionGeometry::GetTextPosition() const
{
    const DimensionGeometryPrivate& d = lyr_d();
    // The position exists after SetTextPosition has accepted one; ask earlier and the assertion
    // fails.
    if (!d.m_textPositionUser)
        lyr_Assert("false", kLinearDimensionBaseFile, __LINE__);
    return d.m_userTextPosition;
}

void LinearDimensionGeometry::SetTextPosition(const MbCartPoint3D& position)
{
    // On an invalid dimension the position is dropped, not kept for later.
    if (!IsValid())
        return;
    DimensionGeometryPrivate& d = lyr_d();
    d.m_textPositionUser = true;
    d.m_userTextPosition = position;
}

// The straight distance in model units: (0, 0, 0) and (3, 4, 0) give 5. Unit settings are not
// applied here.
double LinearDimensionGeometry::CalculateValue() const
{
    if (!IsValid())
        return 0.0;
    const LinearDimensionGeometryPrivate& d = LinearD(*this);
    return MbVector3D(d.m_firstPoint, d.m_secondPoint).Length();
}

} // namespace LYR
