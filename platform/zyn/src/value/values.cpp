/*
 * Applies 4 by 4 matrices to points, vectors and homogeneous coordinates, and measures angles
 * between vectors. Coordinates are row vectors multiplied from the left, so row 3 holds the
 * translation and column 3 feeds w.
 */
#include <cmath>

#include "zyn/matrix.h"
#include "zyn/values3d.h"

MbCartPoint3D& MbCartPoint3D::Transform(const MbMatrix3D& m)
{
    const double nx = x * m.El(0, 0) + y * m.El(1, 0) + z * m.El(2, 0) + m.El(3, 0);
    const double ny = x * m.El(0, 1) + y * m.El(1, 1) + z * m.El(2, 1) + m.El(3, 1);
    const double nz = x * m.El(0, 2) + y * m.El(1, 2) + z * m.El(2, 2) + m.El(3, 2);
    const double w = x * m.El(0, 3) + y * m.El(1, 3) + z * m.El(2, 3) + m.El(3, 3);
    // A w of 1 needs no division, and a w near zero would overflow it, so both cases store the
    // plain sums.
    if (w != 1.0 && std::fabs(w) > Math::lengthEpsilon) {
        x = nx / w;
        y = ny / w;
        z = nz / w;
    } else {
        x = nx;
        y = ny;
        z = nz;
    }
    return *this;
}

MbVector3D& MbVector3D::Transform(const MbMatrix3D& m)
{
    // Row 3 is ignored because a direction has no position. The length follows the matrix scale
    // and isn't restored here.
    const double nx = x * m.El(0, 0) + y * m.El(1, 0) + z * m.El(2, 0);
    const double ny = x * m.El(0, 1) + y * m.El(1, 1) + z * m.El(2, 1);
    const double nz = x * m.El(0, 2) + y * m.El(1, 2) + z * m.El(2, 2);
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

double MbVector3D::Angle(const MbVector3D& v) const
{
    // atan2 of |a × b| and a·b stays accurate near 0 and pi, unlike acos.
    const double c = (*this | v).Length();
    const double d = *this * v;
    if (c == 0.0 && d == 0.0)
        return 0.0;
    return std::atan2(c, d);
}

bool MbVector3D::Colinear(const MbVector3D& v, double tol) const
{
    if (IsZero() || v.IsZero())
        return false;
    // Opposite directions count as collinear too, hence the second test against pi. A zero vector
    // was rejected above, since it has no direction to compare.
    const double a = Angle(v);
    return a <= tol || Math::PI - a <= tol;
}

MbFloatPoint3D& MbFloatPoint3D::Transform(const MbMatrix3D& m)
{
    MbCartPoint3D p(*this);
    p.Transform(m);
    *this = MbFloatPoint3D(p);
    return *this;
}

MbHomogeneous3D& MbHomogeneous3D::Transform(const MbMatrix3D& m)
{
    // Every output needs all four old values, so they are copied before any member is overwritten.
    const double in[4] = {x, y, z, w};
    double out[4];
    for (std::size_t j = 0; j < 4; ++j)
        out[j] = in[0] * m.El(0, j) + in[1] * m.El(1, j) + in[2] * m.El(2, j) + in[3] * m.El(3, j);
    x = out[0];
    y = out[1];
    z = out[2];
    w = out[3];
    return *this;
}
