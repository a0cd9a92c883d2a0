/*
 * Keeps a local frame, made of an origin, three unit axes and a handedness flag, and measures
 * points against it. Each way of setting the axes leaves them unit length and mutually
 * perpendicular, and the distance, projection and matrix methods depend on that: they use bare dot
 * products and never divide. Between vectors, * is the dot product and | is the cross product.
 */
#include "zyn/placement.h"

#include "value/geom_util.h"

#include <cmath>
#include <new>

using zyn::detail::AnyPerpendicular;

void MbPlacement3D::Orthonormalise(MbVector3D z, MbVector3D x)
{
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    // Z has priority: x only loses its part along z, so z = (0,0,1) with x = (1,0,1) gives x =
    // (1,0,0). If x was parallel to z nothing remains to normalise, and a perpendicular is used.
    x -= z * (x * z);
    if (!x.Normalize())
        x = AnyPerpendicular(z);
    m_axisZ = z;
    m_axisX = x;
    m_axisY = z | x;
    if (m_left)
        m_axisY = -m_axisY;
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, bool left)
    : m_origin(origin), m_left(left)
{
    MbVector3D z = axisZ;
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    Orthonormalise(z, AnyPerpendicular(z));
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, const MbVector3D& axisX,
                             bool left)
    : m_origin(origin), m_left(left)
{
    Orthonormalise(axisZ, axisX);
}

MbPlacement3D::MbPlacement3D(const MbVector3D& axisX, const MbVector3D& axisY, const MbCartPoint3D& origin)
    : m_origin(origin)
{
    MbVector3D x = axisX;
    if (!x.Normalize())
        x = MbVector3D(1.0, 0.0, 0.0);
    MbVector3D y = axisY - x * (axisY * x);
    if (!y.Normalize())
        y = AnyPerpendicular(x);
    m_axisX = x;
    m_axisY = y;
    m_axisZ = x | y;
}

MbPlacement3D& MbPlacement3D::Transform(const MbMatrix3D& m)
{
    m_origin.Transform(m);
    MbVector3D x = m_axisX, y = m_axisY, z = m_axisZ;
    x.Transform(m);
    y.Transform(m);
    z.Transform(m);
    // A mirror flips the handedness.
    const bool flips = ((x | y) * z < 0.0) != ((m_axisX | m_axisY) * m_axisZ < 0.0);
    // The flag must change before Orthonormalise, which rebuilds Y from it. The comparison above
    // in turn needs the old member axes, which that call overwrites.
    if (flips)
        m_left = !m_left;
    Orthonormalise(z, x);
    return *this;
}

MbMatrix3D MbPlacement3D::GetMatrixFrom() const
{
    return MbMatrix3D(m_axisX, m_axisY, m_axisZ, m_origin);
}

MbMatrix3D MbPlacement3D::GetMatrixInto() const
{
    // The axes are orthonormal, so the inverse is the transposed block and a dotted translation.
    MbMatrix3D m;
    const MbVector3D o(m_origin);
    m.SetRow(0, m_axisX.x, m_axisY.x, m_axisZ.x, 0.0);
    m.SetRow(1, m_axisX.y, m_axisY.y, m_axisZ.y, 0.0);
    m.SetRow(2, m_axisX.z, m_axisY.z, m_axisZ.z, 0.0);
    // Points are row vectors, so this row makes each result coordinate (p - origin) dotted with
    // one axis.
    m.SetRow(3, -(o * m_axisX), -(o * m_axisY), -(o * m_axisZ), 1.0);
    return m;
}

double MbPlacement3D::DistanceToPoint(const MbCartPoint3D& p) const
{
    return std::fabs((p - m_origin) * m_axisZ);
}

int MbPlacement3D::PointRelative(const MbCartPoint3D& p, double tol) const
{
    const double d = (p - m_origin) * m_axisZ;
    if (d > tol)
        return 1;
    if (d < -tol)
        return -1;
    return 0;
}

void MbPlacement3D::PointProjection(const MbCartPoint3D& p, double& x, double& y) const
{
    const MbVector3D d = p - m_origin;
    x = d * m_axisX;
    y = d * m_axisY;
}

bool MbPlacement3D::IsSame(const MbPlacement3D& p, double acc) const
{
    return m_origin.IsSame(p.m_origin, acc) && m_axisX.IsSame(p.m_axisX, acc) && m_axisY.IsSame(p.m_axisY, acc) &&
           m_axisZ.IsSame(p.m_axisZ, acc);
}

void* MbPlacement3D::operator new(std::size_t size)
{
    return ::operator new(size);
}
void MbPlacement3D::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void MbAxis3D::Transform(const MbMatrix3D& m)
{
    m_origin.Transform(m);
    MbVector3D d = m_axis;
    d.Transform(m);
    // If the matrix collapses the direction, the old axis stays, although the origin has already
    // moved.
    if (d.Normalize())
        m_axis = d;
}
