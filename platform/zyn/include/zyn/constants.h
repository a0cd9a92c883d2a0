// Kernel tolerances, process-wide modes and the spherical conversion pair.
#pragma once

#include "zyn/codes.h"
#include "zyn/zyn_export.h"

class MbVector3D;
class MbCartPoint3D;

namespace Math {

constexpr double PI = 3.14159265358979323846;
constexpr double PI2 = 2.0 * PI;
constexpr double DEGRAD = PI / 180.0; // degrees to radians
constexpr double RADDEG = 180.0 / PI; // radians to degrees

constexpr double region = 1e-10;        // equality of points, vectors, homogeneous points
constexpr double lengthEpsilon = 1e-10; // zero length
constexpr double metricEpsilon = 1e-6;
constexpr double LengthEps = 1e-7; // coincidence of points
constexpr double metricRegion = 1e-5;
constexpr double angleEpsilon = 1e-8;
constexpr double angleRegion = 1e-6;
constexpr double paramPrecision = 1e-9;
constexpr double precision = 1e-6;
constexpr double lengthMin = 1e-8;

// Default chordal deviation of tessellation, in model units. Read at the moment of use.
extern ZYN_API double visualSag;

// Application id of the kernel's own stream classes.
ZYN_API unsigned int MathID();

ZYN_API MbeMultithreadedMode MultithreadedMode();
ZYN_API void SetMultithreadedMode(MbeMultithreadedMode mode);

} // namespace Math

// In place: (r, azimuth, polar) <-> (x, y, z). The azimuth is measured in the XY plane from +X
// towards +Y, in [0, 2pi); the polar angle from +Z, in [0, pi]. At the origin both angles are 0,
// on the Z axis the azimuth is 0. Cartesian -> spherical -> Cartesian gives back the point, and
// spherical values in those ranges come back unchanged.
ZYN_API void SphericalToCartesian(MbVector3D& v);
ZYN_API void CartesianToSpherical(MbVector3D& v);
ZYN_API void SphericalToCartesian(MbCartPoint3D& p);
ZYN_API void CartesianToSpherical(MbCartPoint3D& p);
