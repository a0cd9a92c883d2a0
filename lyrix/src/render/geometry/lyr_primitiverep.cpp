/*
 * Wraps each parametric primitive in a representation that owns one geometry and a matching
 * builder. A representation stores no dimensions: its getters and setters go straight to the
 * geometry, and change signals come back through connections made in the constructor and are
 * emitted again under the representation's own name. The builder holds copies of the dimensions
 * for comparison and a shared guard through which it reaches the geometry to build it. The
 * accessors rely on the constructor having added the geometry first, at index 0.
 */
#include "render/geometry/lyr_primitiverep.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_conegeometry.h"
#include "render/geometry/lyr_cylindergeometry.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_primitivegeometry_p.h"
#include "render/geometry/lyr_rectanglegeometry.h"
#include "render/geometry/lyr_spheregeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace LYR {

// Relative comparison: the difference may be at most 1e-12 of the smaller magnitude. For 1000 and
// 1000.0000000005 the left side is about 500, below 1000, so they are equal; for 1000 and
// 1000.00000001 it is about 10000, so they are not. Zero equals only zero, since the right side is
// then 0, and a NaN equals nothing, itself included.
bool lyr_IsEqualParameter(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// ---- Builders -----------------------------------------------------------------------

PrimitiveBuilder::PrimitiveBuilder(std::shared_ptr<PrimitiveGuard> guard) : m_guard(std::move(guard)) {}

PrimitiveBuilder::~PrimitiveBuilder() = default;

// Returns the geometry the guard points to, built if it was not yet, and not a new object; the
// caller does not own it. The result is null without a guard or once the geometry has detached
// itself.
Geometry* PrimitiveBuilder::CreateGeometry()
{
    if (!m_guard)
        return nullptr;
    MutexLocker lock(&m_guard->m_buildMutex);
    // Tested under the mutex, because DetachGuard clears both pointers under the same one; a test
    // before the lock could pass and then be out of date.
    if (!m_guard->m_pGeometry || !m_guard->m_pPrivate)
        return nullptr;
    m_guard->m_pPrivate->BuildIfEmpty();
    return m_guard->m_pGeometry;
}

// Primitives offer no model item by this route, so callers must expect null and use
// CreateGeometry.
const MbItem* PrimitiveBuilder::CreateMesh()
{
    return nullptr;
}

SphereBuilder::SphereBuilder(double radius, double deviation, std::shared_ptr<PrimitiveGuard> guard)
    : PrimitiveBuilder(std::move(guard)), m_radius(radius), m_deviation(deviation)
{
}

// The dynamic_cast gives null for a null argument or another kind of builder, and both then count
// as unequal. The guard is left out, so builders of two different geometries with the same
// dimensions are equal.
bool SphereBuilder::IsEqual(const GeometryBuilder* other) const
{
    const auto* o = dynamic_cast<const SphereBuilder*>(other);
    return o && lyr_IsEqualParameter(m_radius, o->m_radius) && lyr_IsEqualParameter(m_deviation, o->m_deviation);
}

RectangleBuilder::RectangleBuilder(double width, double height, std::shared_ptr<PrimitiveGuard> guard)
    : PrimitiveBuilder(std::move(guard)), m_width(width), m_height(height)
{
}

// Sides are compared by role, so a 2 by 3 rectangle differs from a 3 by 2 one.
bool RectangleBuilder::IsEqual(const GeometryBuilder* other) const
{
    const auto* o = dynamic_cast<const RectangleBuilder*>(other);
    return o && lyr_IsEqualParameter(m_width, o->m_width) && lyr_IsEqualParameter(m_height, o->m_height);
}

ConeBuilder::ConeBuilder(double radius, double height, int polyStep, std::shared_ptr<PrimitiveGuard> guard)
    : PrimitiveBuilder(std::move(guard)), m_radius(radius), m_height(height), m_polyStep(polyStep)
{
}

// The step is an integer and must match exactly; the tolerance covers only the radius and height.
bool ConeBuilder::IsEqual(const GeometryBuilder* other) const
{
    const auto* o = dynamic_cast<const ConeBuilder*>(other);
    return o && lyr_IsEqualParameter(m_radius, o->m_radius) && lyr_IsEqualParameter(m_height, o->m_height) &&
           m_polyStep == o->m_polyStep;
}

CylinderBuilder::CylinderBuilder(double radius, double height, int spaceStep, std::shared_ptr<PrimitiveGuard> guard)
    : PrimitiveBuilder(std::move(guard)), m_radius(radius), m_height(height), m_spaceStep(spaceStep)
{
}

bool CylinderBuilder::IsEqual(const GeometryBuilder* other) const
{
    const auto* o = dynamic_cast<const CylinderBuilder*>(other);
    return o && lyr_IsEqualParameter(m_radius, o->m_radius) && lyr_IsEqualParameter(m_height, o->m_height) &&
           m_spaceStep == o->m_spaceStep;
}

BoxBuilder::BoxBuilder(double width, double length, double height, std::shared_ptr<PrimitiveGuard> guard)
    : PrimitiveBuilder(std::move(guard)), m_width(width), m_length(length), m_height(height)
{
}

// All three sides must match in their own roles: a box of 1, 2, 3 is not equal to one of 3, 2, 1,
// though the shapes differ only by a turn.
bool BoxBuilder::IsEqual(const GeometryBuilder* other) const
{
    const auto* o = dynamic_cast<const BoxBuilder*>(other);
    return o && lyr_IsEqualParameter(m_width, o->m_width) && lyr_IsEqualParameter(m_length, o->m_length) &&
           lyr_IsEqualParameter(m_height, o->m_height);
}

// ---- Representations ----------------------------------------------------------------

LYR_OBJECT_IMPL(SphereRep)
LYR_OBJECT_IMPL(ConeRep)
LYR_OBJECT_IMPL(CylinderRep)
LYR_OBJECT_IMPL(BoxRep)
LYR_OBJECT_IMPL(RectangleRep)

SphereRep::SphereRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    SetPrimitiveType(TriangleStrip);
    auto* geometry = new SphereGeometry(this);
    // Connected to the representation's own method, which emits again, so listeners need not know
    // the geometry.
    Object::Connect(geometry, &SphereGeometry::RadiusModified, this, &SphereRep::RadiusModified);
    AddGeometry(geometry);
    // The builder receives copies of the current radius and deviation, used by IsEqual, and shares
    // ownership of the guard. The guard holds only a plain pointer to the geometry, so a builder
    // that lives longer does not keep the geometry alive.
    SetGeometryBuilder(std::make_shared<SphereBuilder>(
        geometry->GetRadius(), static_cast<double>(geometry->GetDeviation()), geometry->GetBuildGuard()));
    // Comes last, when the geometry, connections and builder are in place.
    lyr_d().JoinOnConstruction();
}

SphereRep::~SphereRep() = default;

// The static_cast does no check at run time: index 0 must stay the sphere added by the
// constructor. Every getter and setter below depends on it.
SphereGeometry* SphereRep::GetGeometry() const
{
    return static_cast<SphereGeometry*>(GetGeomAt(0));
}

double SphereRep::GetRadius() const
{
    return GetGeometry()->GetRadius();
}

double SphereRep::GetDeviation() const
{
    return static_cast<double>(GetGeometry()->GetDeviation());
}

// Nothing is emitted here; a change is announced by the geometry and arrives through
// RadiusModified.
void SphereRep::SetRadius(double radius)
{
    GetGeometry()->SetRadius(radius);
}

void SphereRep::SetDeviation(double deviation)
{
    // NaN would pass through the min and max below unchanged, and converting it to int is
    // undefined, so the call is dropped and the old deviation stays.
    if (std::isnan(deviation))
        return;
    // The geometry takes an int, so the fraction is cut toward zero and the range limited before
    // the cast: 2.9 becomes 2, -2.9 becomes -2, and 1e20 becomes INT_MAX.
    const double clamped = std::min(std::max(std::trunc(deviation), double(INT_MIN)), double(INT_MAX));
    GetGeometry()->SetDeviation(static_cast<int>(clamped));
}

// Both the receiver of the geometry's signal and the signal of the representation: when called, it
// passes the value on to its own listeners.
void SphereRep::RadiusModified(double radius)
{
    lyr_Emit(&SphereRep::RadiusModified, radius);
}

ConeRep::ConeRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    SetPrimitiveType(TriangleStrip);
    auto* geometry = new ConeGeometry(this);
    // Radius and height are forwarded, but no connection is made for the polygon step, so a
    // listener on the representation is not told of a step change.
    Object::Connect(geometry, &ConeGeometry::RadiusModified, this, &ConeRep::RadiusModified);
    Object::Connect(geometry, &ConeGeometry::HeightModified, this, &ConeRep::HeightModified);
    AddGeometry(geometry);
    // The values are read back from the new geometry, so its defaults are defined in one place and
    // the builder agrees with them at the start.
    SetGeometryBuilder(std::make_shared<ConeBuilder>(geometry->GetRadius(), geometry->GetHeight(),
                                                     geometry->GetPolygonStep(), geometry->GetBuildGuard()));
    lyr_d().JoinOnConstruction();
}

ConeRep::~ConeRep() = default;

// Valid while the cone added by the constructor stays at index 0.
ConeGeometry* ConeRep::GetGeometry() const
{
    return static_cast<ConeGeometry*>(GetGeomAt(0));
}

double ConeRep::GetRadius() const
{
    return GetGeometry()->GetRadius();
}

double ConeRep::GetHeight() const
{
    return GetGeometry()->GetHeight();
}

int ConeRep::GetPolygonStep() const
{
    return GetGeometry()->GetPolygonStep();
}

void ConeRep::SetRadius(double radius)
{
    GetGeometry()->SetRadius(radius);
}

void ConeRep::SetHeight(double height)
{
    GetGeometry()->SetHeight(height);
}

// Handed on unchecked, so any limit on the step is a matter for the geometry.
void ConeRep::SetPolygonStep(int polyStep)
{
    GetGeometry()->SetPolygonStep(polyStep);
}

void ConeRep::RadiusModified(double radius)
{
    lyr_Emit(&ConeRep::RadiusModified, radius);
}

void ConeRep::HeightModified(double height)
{
    lyr_Emit(&ConeRep::HeightModified, height);
}

CylinderRep::CylinderRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    SetPrimitiveType(TriangleStrip);
    auto* geometry = new CylinderGeometry(this);
    // Geometry and representation are separate senders: a listener may connect to either, and one
    // connected to both hears a change twice.
    Object::Connect(geometry, &CylinderGeometry::RadiusModified, this, &CylinderRep::RadiusModified);
    Object::Connect(geometry, &CylinderGeometry::HeightModified, this, &CylinderRep::HeightModified);
    AddGeometry(geometry);
    // The argument order is radius, height, step. The first two are both doubles, so swapping them
    // would compile without complaint.
    SetGeometryBuilder(std::make_shared<CylinderBuilder>(geometry->GetRadius(), geometry->GetHeight(),
                                                         geometry->GetSpaceStep(), geometry->GetBuildGuard()));
    lyr_d().JoinOnConstruction();
}

CylinderRep::~CylinderRep() = default;

CylinderGeometry* CylinderRep::GetGeometry() const
{
    return static_cast<CylinderGeometry*>(GetGeomAt(0));
}

double CylinderRep::GetRadius() const
{
    return GetGeometry()->GetRadius();
}

double CylinderRep::GetHeight() const
{
    return GetGeometry()->GetHeight();
}

// What the representation calls the polygon step is the space step of the geometry; SetPolygonStep
// makes the same translation, so the pair stays consistent.
int CylinderRep::GetPolygonStep() const
{
    return GetGeometry()->GetSpaceStep();
}

void CylinderRep::SetRadius(double radius)
{
    GetGeometry()->SetRadius(radius);
}

void CylinderRep::SetHeight(double height)
{
    GetGeometry()->SetHeight(height);
}

void CylinderRep::SetPolygonStep(int spaceStep)
{
    GetGeometry()->SetSpaceStep(spaceStep);
}

// Runs on the geometry's signal, so a radius set directly on the geometry reaches the
// representation's listeners too.
void CylinderRep::RadiusModified(double radius)
{
    lyr_Emit(&CylinderRep::RadiusModified, radius);
}

void CylinderRep::HeightModified(double height)
{
    lyr_Emit(&CylinderRep::HeightModified, height);
}

BoxRep::BoxRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    SetPrimitiveType(TriangleStrip);
    auto* geometry = new BoxGeometry(this);
    // One connection for each dimension; a dimension added to the box needs its own here, or its
    // changes stop at the geometry.
    Object::Connect(geometry, &BoxGeometry::WidthModified, this, &BoxRep::WidthModified);
    Object::Connect(geometry, &BoxGeometry::LengthModified, this, &BoxRep::LengthModified);
    Object::Connect(geometry, &BoxGeometry::HeightModified, this, &BoxRep::HeightModified);
    AddGeometry(geometry);
    // Width, length, height, in the order of the BoxBuilder constructor. All are doubles, so the
    // compiler would not catch a wrong order.
    SetGeometryBuilder(std::make_shared<BoxBuilder>(geometry->GetWidth(), geometry->GetLength(),
                                                    geometry->GetHeight(), geometry->GetBuildGuard()));
    lyr_d().JoinOnConstruction();
}

BoxRep::~BoxRep() = default;

// The same reliance on index 0 as in the other representations, here for a box.
BoxGeometry* BoxRep::GetGeometry() const
{
    return static_cast<BoxGeometry*>(GetGeomAt(0));
}

double BoxRep::GetWidth() const
{
    return GetGeometry()->GetWidth();
}

double BoxRep::GetLength() const
{
    return GetGeometry()->GetLength();
}

double BoxRep::GetHeight() const
{
    return GetGeometry()->GetHeight();
}

void BoxRep::SetWidth(double width)
{
    GetGeometry()->SetWidth(width);
}

// Changes the one geometry in place; the pointer from GetGeometry stays the same.
void BoxRep::SetLength(double length)
{
    GetGeometry()->SetLength(length);
}

void BoxRep::SetHeight(double height)
{
    GetGeometry()->SetHeight(height);
}

// Passes on the value it was given and does not read the geometry again.
void BoxRep::WidthModified(double width)
{
    lyr_Emit(&BoxRep::WidthModified, width);
}

void BoxRep::LengthModified(double length)
{
    lyr_Emit(&BoxRep::LengthModified, length);
}

void BoxRep::HeightModified(double height)
{
    lyr_Emit(&BoxRep::HeightModified, height);
}

RectangleRep::RectangleRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    SetPrimitiveType(TriangleStrip);
    auto* geometry = new RectangleGeometry(this);
    Object::Connect(geometry, &RectangleGeometry::WidthModified, this, &RectangleRep::WidthModified);
    Object::Connect(geometry, &RectangleGeometry::HeightModified, this, &RectangleRep::HeightModified);
    // Added before any accessor can be used, since GetGeometry looks the rectangle up in the list
    // and not in a member.
    AddGeometry(geometry);
    // A rectangle has no step or deviation, so width and height are all that its builder compares.
    SetGeometryBuilder(
        std::make_shared<RectangleBuilder>(geometry->GetWidth(), geometry->GetHeight(), geometry->GetBuildGuard()));
    lyr_d().JoinOnConstruction();
}

RectangleRep::~RectangleRep() = default;

RectangleGeometry* RectangleRep::GetGeometry() const
{
    return static_cast<RectangleGeometry*>(GetGeomAt(0));
}

double RectangleRep::GetWidth() const
{
    return GetGeometry()->GetWidth();
}

double RectangleRep::GetHeight() const
{
    return GetGeometry()->GetHeight();
}

// The representation keeps no copy of the width, so GetWidth afterwards reports whatever the
// geometry accepted.
void RectangleRep::SetWidth(double width)
{
    GetGeometry()->SetWidth(width);
}

void RectangleRep::SetHeight(double height)
{
    GetGeometry()->SetHeight(height);
}

void RectangleRep::WidthModified(double width)
{
    lyr_Emit(&RectangleRep::WidthModified, width);
}

// Ends the chain that starts in the geometry; calling it directly would notify listeners without
// changing the height.
void RectangleRep::HeightModified(double height)
{
    lyr_Emit(&RectangleRep::HeightModified, height);
}

} // namespace LYR
