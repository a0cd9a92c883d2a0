// Small geometric helpers shared by the layer's sources (private).
#pragma once

#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn/values3d.h"

#include <cmath>

namespace zyn::detail {

// A unit vector perpendicular to the unit vector z; world X for world Z.
inline MbVector3D AnyPerpendicular(const MbVector3D& z)
{
    const MbVector3D ref = std::fabs(z.x) < 0.9 ? MbVector3D(1.0, 0.0, 0.0) : MbVector3D(0.0, 1.0, 0.0);
    MbVector3D x = ref - z * (ref * z);
    x.Normalize();
    return x;
}

// The matrix that turns space by `angle` about `axis`.
inline MbMatrix3D RotationAbout(const MbAxis3D& axis, double angle)
{
    MbMatrix3D m;
    m.Move(-MbVector3D(axis.GetOrigin()));
    m.RotateAbout(axis.GetAxisZ(), angle);
    m.Move(MbVector3D(axis.GetOrigin()));
    return m;
}

} // namespace zyn::detail
