#include "zyn/placement.h"

#include "value/geom_util.h"

#include <cmath>
#include <new>

using zyn::detail::AnyPerpendicular;

void MbPlacement3D::Orthonormalise(MbVector3D z, MbVector3D x)
{
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    x -= z * (x * z);
    if (!x.Normalize())
        x = AnyPerpendicular(z);
    axisZ_ = z;
    axisX_ = x;
    axisY_ = z | x;
    if (left_)
        axisY_ = -axisY_;
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, bool left)
    : origin_(origin), left_(left)
{
    MbVector3D z = axisZ;
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    Orthonormalise(z, AnyPerpendicular(z));
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, const MbVector3D& axisX, bool left)
    : origin_(origin), left_(left)
{
    Orthonormalise(axisZ, axisX);
}

MbPlacement3D::MbPlacement3D(const MbVector3D& axisX, const MbVector3D& axisY, const MbCartPoint3D& origin)
    : origin_(origin)
{
    MbVector3D x = axisX;
    if (!x.Normalize())
        x = MbVector3D(1.0, 0.0, 0.0);
    MbVector3D y = axisY - x * (axisY * x);
    if (!y.Normalize())
        y = AnyPerpendicular(x);
    axisX_ = x;
    axisY_ = y;
    axisZ_ = x | y;
}

MbPlacement3D& MbPlacement3D::Transform(const MbMatrix3D& m)
{
    origin_.Transform(m);
    MbVector3D x = axisX_, y = axisY_, z = axisZ_;
    x.Transform(m);
    y.Transform(m);
    z.Transform(m);
    // A mirror flips the handedness.
    const bool flips = ((x | y) * z < 0.0) != ((axisX_ | axisY_) * axisZ_ < 0.0);
    if (flips)
        left_ = !left_;
    Orthonormalise(z, x);
    return *this;
}

MbMatrix3D MbPlacement3D::GetMatrixFrom() const { return MbMatrix3D(axisX_, axisY_, axisZ_, origin_); }

MbMatrix3D MbPlacement3D::GetMatrixInto() const
{
    // The axes are orthonormal, so the inverse is the transposed block and a dotted translation.
    MbMatrix3D m;
    const MbVector3D o(origin_);
    m.SetRow(0, axisX_.x, axisY_.x, axisZ_.x, 0.0);
    m.SetRow(1, axisX_.y, axisY_.y, axisZ_.y, 0.0);
    m.SetRow(2, axisX_.z, axisY_.z, axisZ_.z, 0.0);
    m.SetRow(3, -(o * axisX_), -(o * axisY_), -(o * axisZ_), 1.0);
    return m;
}

double MbPlacement3D::DistanceToPoint(const MbCartPoint3D& p) const { return std::fabs((p - origin_) * axisZ_); }

int MbPlacement3D::PointRelative(const MbCartPoint3D& p, double tol) const
{
    const double d = (p - origin_) * axisZ_;
    if (d > tol)
        return 1;
    if (d < -tol)
        return -1;
    return 0;
}

void MbPlacement3D::PointProjection(const MbCartPoint3D& p, double& x, double& y) const
{
    const MbVector3D d = p - origin_;
    x = d * axisX_;
    y = d * axisY_;
}

bool MbPlacement3D::IsSame(const MbPlacement3D& p, double acc) const
{
    return origin_.IsSame(p.origin_, acc) && axisX_.IsSame(p.axisX_, acc) && axisY_.IsSame(p.axisY_, acc) &&
           axisZ_.IsSame(p.axisZ_, acc);
}

void* MbPlacement3D::operator new(std::size_t size) { return ::operator new(size); }
void MbPlacement3D::operator delete(void* p) noexcept { ::operator delete(p); }

void MbAxis3D::Transform(const MbMatrix3D& m)
{
    origin_.Transform(m);
    MbVector3D d = axis_;
    d.Transform(m);
    if (d.Normalize())
        axis_ = d;
}
