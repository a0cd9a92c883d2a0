/*
 * Keeps linear, angular and radial dimensions as two measured points plus a placement, and gives
 * them copying, moving, comparing and streaming. The base class does the shared geometric work;
 * the radial kind adds a diameter flag and calls the base for the rest. The TapeClass objects at
 * the end tie a class name to the functions that build, cast, read and write that kind. Reading
 * takes the fields in the order in which writing puts them, so the two sides have to change
 * together.
 */
#include "zyn/dimensions.h"

#include <algorithm>
#include <cmath>

#include "zyn/box.h"
#include "zyn/registrators.h"

namespace {

// Frame at `origin` in the plane of the three points, X towards `towards`; world Z when the
// points do not span a plane.
MbPlacement3D PlaneFrame(const MbCartPoint3D& origin, const MbCartPoint3D& a, const MbCartPoint3D& b,
                         const MbVector3D& xDir)
{
    // The normal depends on the order of a and b. For a linear dimension from (0,0,0) to (10,0,0)
    // with its third point at (5,4,0) the product is (0,0,40), so Z points up; with (5,-4,0) it
    // points down.
    MbVector3D z = MbVector3D(origin, a) | MbVector3D(origin, b);
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    return MbPlacement3D(origin, z, xDir);
}

template <class T>
T* DuplicateOf(const T& self, MbRegDuplicate* reg)
{
    return DuplicateRegistered(self, reg, [&] { return new T(self); });
}

} // namespace

// ---- MbDimension ----

MbDimension::~MbDimension() = default;

void MbDimension::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    // A false answer from the registrator leaves the object alone, so a dimension reached twice in
    // one pass is not moved twice.
    if (reg && !reg->SetReference(this))
        return;
    m_first.Transform(m);
    m_second.Transform(m);
    m_place.Transform(m);
}

bool MbDimension::IsSame(const MbSpaceItem& other, double accuracy) const
{
    if (other.IsA() != IsA())
        return false;
    const MbDimension* d = dynamic_cast<const MbDimension*>(&other);
    return d && m_first.IsSame(d->m_first, accuracy) && m_second.IsSame(d->m_second, accuracy) &&
           m_place.IsSame(d->m_place, accuracy);
}

double MbDimension::DistanceToPoint(const MbCartPoint3D& p) const
{
    // Measures to the three stored points, not to the lines between them. With points (0,0,0) and
    // (10,0,0) and origin (5,4,0), the query (5,0,0) gives 4, the nearest of 5, 5 and 4.
    return std::min(
        {p.DistanceToPoint(m_first), p.DistanceToPoint(m_second), p.DistanceToPoint(m_place.GetOrigin())});
}

void MbDimension::AddYourGabaritTo(MbCube& cube) const
{
    cube |= m_first;
    cube |= m_second;
    cube |= m_place.GetOrigin();
}

void MbDimension::Write(writer& out, const MbDimension* dim)
{
    out << dim->m_first << dim->m_second << dim->m_place;
}

void MbDimension::Read(reader& in, MbDimension* dim)
{
    in >> dim->m_first >> dim->m_second >> dim->m_place;
}

// ---- Concrete kinds ----

MbLinearDimension::MbLinearDimension(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
    : MbDimension(p1, p2, PlaneFrame(p3, p1, p2, MbVector3D(p1, p2)))
{
}

MbLinearDimension::~MbLinearDimension() = default;

MbLinearDimension* MbLinearDimension::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateOf(*this, reg);
}

// The frame sits at the vertex with X towards a1; swapping a1 and a2 turns the normal round.
MbAngularDimension::MbAngularDimension(const MbCartPoint3D& vertex, const MbCartPoint3D& a1,
                                       const MbCartPoint3D& a2)
    : MbDimension(a1, a2, PlaneFrame(vertex, a1, a2, MbVector3D(vertex, a1)))
{
}

MbAngularDimension::~MbAngularDimension() = default;

MbAngularDimension* MbAngularDimension::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateOf(*this, reg);
}

MbRadialDimension::MbRadialDimension(const MbCartPoint3D& centre, const MbCartPoint3D& p,
                                     const MbPlacement3D& place, bool diameter)
    : MbDimension(centre, p, place), m_diameter(diameter)
{
}

MbRadialDimension::~MbRadialDimension() = default;

MbRadialDimension* MbRadialDimension::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateOf(*this, reg);
}

bool MbRadialDimension::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbRadialDimension* r = dynamic_cast<const MbRadialDimension*>(&other);
    // The flag is compared here because the base compares just the type, points and placement.
    return r && r->m_diameter == m_diameter && MbDimension::IsSame(other, accuracy);
}

void MbRadialDimension::Write(writer& out, const MbRadialDimension* dim)
{
    MbDimension::Write(out, dim);
    out << dim->m_diameter;
}

void MbRadialDimension::Read(reader& in, MbRadialDimension* dim)
{
    MbDimension::Read(in, dim);
    in >> dim->m_diameter;
}

namespace {

template <class T>
TapeBase* Build()
{
    return new T(tapeInit);
}
template <class T>
T* Cast(const TapeBase* b)
{
    return dynamic_cast<T*>(const_cast<TapeBase*>(b));
}
// A pointer to a function taking MbDimension* does not convert to one taking a derived pointer, so
// these wrappers supply the exact signatures.
void ReadLinear(reader& in, MbLinearDimension* d)
{
    MbDimension::Read(in, d);
}
void WriteLinear(writer& out, const MbLinearDimension* d)
{
    MbDimension::Write(out, d);
}
void ReadAngular(reader& in, MbAngularDimension* d)
{
    MbDimension::Read(in, d);
}
void WriteAngular(writer& out, const MbAngularDimension* d)
{
    MbDimension::Write(out, d);
}

const TapeClass linearClass("class MbLinearDimension", Math::MathID(), &Build<MbLinearDimension>,
                            &Cast<MbLinearDimension>, &ReadLinear, &WriteLinear);
const TapeClass angularClass("class MbAngularDimension", Math::MathID(), &Build<MbAngularDimension>,
                             &Cast<MbAngularDimension>, &ReadAngular, &WriteAngular);
const TapeClass radialClass("class MbRadialDimension", Math::MathID(), &Build<MbRadialDimension>,
                            &Cast<MbRadialDimension>, &MbRadialDimension::Read, &MbRadialDimension::Write);

} // namespace
