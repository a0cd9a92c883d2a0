#include "render/geometry/lyr_dimensionrep.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometryrep_p.h"

namespace LYR {

LYR_OBJECT_IMPL(DimensionRep)

DimensionRep::DimensionRep(DimensionGeometry* geometry, Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    LYR_ASSERT(geometry != nullptr);
    AddGeometry(geometry);
    Object::Connect(geometry, &DimensionGeometry::TextOrientationModified, this,
                    &DimensionRep::TextOrientationModified);
    Object::Connect(geometry, &DimensionGeometry::TextVPositionModified, this,
                    &DimensionRep::TextVPositionModified);
    Object::Connect(geometry, &DimensionGeometry::TextHPositionModified, this,
                    &DimensionRep::TextHPositionModified);
    lyr_d().JoinOnConstruction();
}

DimensionRep::~DimensionRep() = default;

DimensionGeometry* DimensionRep::GetDimensionGeometry() const
{
    return static_cast<DimensionGeometry*>(GetGeomAt(0));
}

DimensionGeometry::TextOrientation DimensionRep::GetTextOrientation() const
{
    return GetDimensionGeometry()->GetTextOrientation();
}

DimensionGeometry::TextVPosition DimensionRep::GetTextVPosition() const
{
    return GetDimensionGeometry()->GetTextVPosition();
}

DimensionGeometry::TextHPosition DimensionRep::GetTextHPosition() const
{
    return GetDimensionGeometry()->GetTextHPosition();
}

void DimensionRep::SetTextOrientation(DimensionGeometry::TextOrientation orientation)
{
    GetDimensionGeometry()->SetTextOrientation(orientation);
}

void DimensionRep::SetTextVPosition(DimensionGeometry::TextVPosition vertPosition)
{
    GetDimensionGeometry()->SetTextVPosition(vertPosition);
}

void DimensionRep::SetTextHPosition(DimensionGeometry::TextHPosition horzPosition)
{
    GetDimensionGeometry()->SetTextHPosition(horzPosition);
}

void DimensionRep::TextOrientationModified(DimensionGeometry::TextOrientation orientation)
{
    lyr_Emit(&DimensionRep::TextOrientationModified, orientation);
}

void DimensionRep::TextVPositionModified(DimensionGeometry::TextVPosition vertPosition)
{
    lyr_Emit(&DimensionRep::TextVPositionModified, vertPosition);
}

void DimensionRep::TextHPositionModified(DimensionGeometry::TextHPosition horzPosition)
{
    lyr_Emit(&DimensionRep::TextHPositionModified, horzPosition);
}

LYR_OBJECT_IMPL(LinearDimensionRep)

LinearDimensionRep::LinearDimensionRep(Node* parent) : DimensionRep(new LinearDimensionGeometry, parent) {}

LinearDimensionRep::~LinearDimensionRep() = default;

LYR_OBJECT_IMPL(AngleDimensionRep)

AngleDimensionRep::AngleDimensionRep(Node* parent) : DimensionRep(new AngleDimensionGeometry, parent) {}

AngleDimensionRep::~AngleDimensionRep() = default;

LYR_OBJECT_IMPL(DiameterDimensionRep)

DiameterDimensionRep::DiameterDimensionRep(Node* parent) : DimensionRep(new DiameterDimensionGeometry, parent) {}

DiameterDimensionRep::~DiameterDimensionRep() = default;

} // namespace LYR
