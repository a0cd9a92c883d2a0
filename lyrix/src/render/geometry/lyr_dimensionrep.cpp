/*
 * Puts a dimension geometry behind a scene node and forwards calls in both directions. Text
 * placement and unit calls go down to the geometry, which holds the values; its three change
 * signals come back up through connections made in the base constructor and are emitted again from
 * the node. The concrete classes create the matching geometry kind in their constructors, and that
 * choice is what makes their later downcasts valid. Nothing is cached here, so a getter always
 * answers with what the geometry holds at that moment.
 */
#include "render/geometry/lyr_dimensionrep.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometryrep_p.h"

namespace LYR {

LYR_OBJECT_IMPL(DimensionRep)

DimensionRep::DimensionRep(DimensionGeometry* geometry, Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    // Checked before use, because the connections below need a live geometry as their sender.
    LYR_ASSERT(geometry != nullptr);
    // This has to be the first geometry added: GetDimensionGeometry() looks it up by index 0.
    AddGeometry(geometry);
    // Each geometry signal is connected to the member of the same name in this class, and that
    // member emits this node's own signal. A listener can therefore watch the node without knowing
    // the geometry.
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
    // The cast is unchecked. It holds as long as index 0 is still the geometry passed to the
    // constructor; putting another kind of geometry there would make every accessor below
    // undefined.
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
    // No signal is emitted here. Listeners of the node hear of a change only when the geometry
    // emits its own signal and the relay passes it on, so emitting here as well would notify them
    // twice.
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

String DimensionRep::GetDefaultUnits() const
{
    // Units have no relay, unlike the text settings: the constructor connects no unit signal.
    return GetDimensionGeometry()->GetDefaultUnits();
}

void DimensionRep::SetDefaultUnits(const String& units)
{
    GetDimensionGeometry()->SetDefaultUnits(units);
}

String DimensionRep::GetOutputUnits() const
{
    return GetDimensionGeometry()->GetOutputUnits();
}

void DimensionRep::SetOutputUnits(const String& units)
{
    GetDimensionGeometry()->SetOutputUnits(units);
}

void DimensionRep::TextOrientationModified(DimensionGeometry::TextOrientation orientation)
{
    // Runs as the receiver of the geometry's signal. Calling it directly would announce a value
    // without storing it.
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

void LinearDimensionRep::SetMeasuredGeometry(const MbCartPoint3D& first, const MbCartPoint3D& second,
                                             const MbPlane& plane)
{
    // The downcast relies on the constructor having passed a LinearDimensionGeometry to the base.
    static_cast<LinearDimensionGeometry*>(GetDimensionGeometry())->SetMeasuredGeometry(first, second, plane);
}

MbCartPoint3D LinearDimensionRep::GetFirstPoint() const
{
    return static_cast<LinearDimensionGeometry*>(GetDimensionGeometry())->GetFirstPoint();
}

MbCartPoint3D LinearDimensionRep::GetSecondPoint() const
{
    return static_cast<LinearDimensionGeometry*>(GetDimensionGeometry())->GetSecondPoint();
}

LYR_OBJECT_IMPL(AngleDimensionRep)

AngleDimensionRep::AngleDimensionRep(Node* parent) : DimensionRep(new AngleDimensionGeometry, parent) {}

AngleDimensionRep::~AngleDimensionRep() = default;

void AngleDimensionRep::SetMeasuredGeometry(const MbCartPoint3D& vertex, const MbCartPoint3D& first,
                                            const MbCartPoint3D& second)
{
    // Valid only because this class constructs its base with an AngleDimensionGeometry. The vertex
    // comes first, then the two points, in the order the geometry takes them.
    static_cast<AngleDimensionGeometry*>(GetDimensionGeometry())->SetMeasuredGeometry(vertex, first, second);
}

LYR_OBJECT_IMPL(DiameterDimensionRep)

DiameterDimensionRep::DiameterDimensionRep(Node* parent) : DimensionRep(new DiameterDimensionGeometry, parent) {}

DiameterDimensionRep::~DiameterDimensionRep() = default;

void DiameterDimensionRep::SetMeasuredGeometry(const MbArc3D& arc)
{
    // The same pairing of constructor and cast as in the other kinds, here with
    // DiameterDimensionGeometry.
    static_cast<DiameterDimensionGeometry*>(GetDimensionGeometry())->SetMeasuredGeometry(arc);
}

} // namespace LYR
