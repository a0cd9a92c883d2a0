#include "zyn/dimensions.h"
#include "value/geom_util.h"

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
    if (reg && !reg->SetReference(this))
        return;
    first_.Transform(m);
    second_.Transform(m);
    place_.Transform(m);
}

void MbDimension::Move(const MbVector3D& to, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    first_ += to;
    second_ += to;
    place_.Move(to);
}

void MbDimension::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    Transform(zyn::detail::RotationAbout(axis, angle), reg);
}

bool MbDimension::IsSame(const MbSpaceItem& other, double accuracy) const
{
    if (other.IsA() != IsA())
        return false;
    const MbDimension* d = dynamic_cast<const MbDimension*>(&other);
    return d && first_.IsSame(d->first_, accuracy) && second_.IsSame(d->second_, accuracy) &&
           place_.IsSame(d->place_, accuracy);
}

double MbDimension::DistanceToPoint(const MbCartPoint3D& p) const
{
    return std::min({p.DistanceToPoint(first_), p.DistanceToPoint(second_), p.DistanceToPoint(place_.GetOrigin())});
}

void MbDimension::AddYourGabaritTo(MbCube& cube) const
{
    cube |= first_;
    cube |= second_;
    cube |= place_.GetOrigin();
}

void MbDimension::Write(writer& out, const MbDimension* dim)
{
    out << dim->first_ << dim->second_ << dim->place_;
}

void MbDimension::Read(reader& in, MbDimension* dim)
{
    in >> dim->first_ >> dim->second_ >> dim->place_;
}

// ---- Concrete kinds ----

MbLinearDimension::MbLinearDimension(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
    : MbDimension(p1, p2, PlaneFrame(p3, p1, p2, MbVector3D(p1, p2)))
{
}

MbLinearDimension::~MbLinearDimension() = default;

MbLinearDimension* MbLinearDimension::Duplicate(MbRegDuplicate* reg) const { return DuplicateOf(*this, reg); }

MbAngularDimension::MbAngularDimension(const MbCartPoint3D& vertex, const MbCartPoint3D& a1, const MbCartPoint3D& a2)
    : MbDimension(a1, a2, PlaneFrame(vertex, a1, a2, MbVector3D(vertex, a1)))
{
}

MbAngularDimension::~MbAngularDimension() = default;

MbAngularDimension* MbAngularDimension::Duplicate(MbRegDuplicate* reg) const { return DuplicateOf(*this, reg); }

MbRadialDimension::MbRadialDimension(const MbCartPoint3D& centre, const MbCartPoint3D& p, const MbPlacement3D& place,
                                     bool diameter)
    : MbDimension(centre, p, place), diameter_(diameter)
{
}

MbRadialDimension::~MbRadialDimension() = default;

MbRadialDimension* MbRadialDimension::Duplicate(MbRegDuplicate* reg) const { return DuplicateOf(*this, reg); }

bool MbRadialDimension::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbRadialDimension* r = dynamic_cast<const MbRadialDimension*>(&other);
    return r && r->diameter_ == diameter_ && MbDimension::IsSame(other, accuracy);
}

void MbRadialDimension::Write(writer& out, const MbRadialDimension* dim)
{
    MbDimension::Write(out, dim);
    out << dim->diameter_;
}

void MbRadialDimension::Read(reader& in, MbRadialDimension* dim)
{
    MbDimension::Read(in, dim);
    in >> dim->diameter_;
}

namespace {

template <class T>
TapeBase* Build() { return new T(tapeInit); }
template <class T>
T* Cast(const TapeBase* b) { return dynamic_cast<T*>(const_cast<TapeBase*>(b)); }
void ReadLinear(reader& in, MbLinearDimension* d) { MbDimension::Read(in, d); }
void WriteLinear(writer& out, const MbLinearDimension* d) { MbDimension::Write(out, d); }
void ReadAngular(reader& in, MbAngularDimension* d) { MbDimension::Read(in, d); }
void WriteAngular(writer& out, const MbAngularDimension* d) { MbDimension::Write(out, d); }

const TapeClass linearClass("class MbLinearDimension", Math::MathID(), &Build<MbLinearDimension>,
                            &Cast<MbLinearDimension>, &ReadLinear, &WriteLinear);
const TapeClass angularClass("class MbAngularDimension", Math::MathID(), &Build<MbAngularDimension>,
                             &Cast<MbAngularDimension>, &ReadAngular, &WriteAngular);
const TapeClass radialClass("class MbRadialDimension", Math::MathID(), &Build<MbRadialDimension>,
                            &Cast<MbRadialDimension>, &MbRadialDimension::Read, &MbRadialDimension::Write);

} // namespace
