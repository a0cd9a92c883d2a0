/*
 * Holds the library's shared settings and converts between Cartesian and spherical coordinates in
 * place. The multithreading mode is kept in an atomic, so it can be read and set from different
 * threads. Points and vectors share the same two conversion helpers.
 */
#include "zyn/constants.h"

#include <atomic>
#include <cmath>

#include "zyn/values3d.h"

namespace Math {

double visualSag = 0.1;

unsigned int MathID()
{
    return 0x5A594E00u;
}

namespace {
std::atomic<int> g_multithreadedMode{mtm_Items};
}

MbeMultithreadedMode MultithreadedMode()
{
    return static_cast<MbeMultithreadedMode>(g_multithreadedMode.load());
}

void SetMultithreadedMode(MbeMultithreadedMode mode)
{
    // Values outside the known modes are clamped to the nearest end before they are stored.
    int m = static_cast<int>(mode);
    if (m < mtm_Off)
        m = mtm_Off;
    if (m > mtm_Max)
        m = mtm_Max;
    g_multithreadedMode.store(m);
}

} // namespace Math

namespace {

void ToCartesian(double& a, double& b, double& c)
{
    // The arguments are overwritten below, so the inputs are copied first. The polar angle is
    // measured from +Z.
    const double r = a, azimuth = b, polar = c;
    const double s = std::sin(polar);
    a = r * s * std::cos(azimuth);
    b = r * s * std::sin(azimuth);
    c = r * std::cos(polar);
}

void ToSpherical(double& a, double& b, double& c)
{
    const double x = a, y = b, z = c;
    const double rxy = std::hypot(x, y);
    const double r = std::hypot(rxy, z);
    double azimuth = 0.0;
    double polar = 0.0;
    // At the origin both angles stay 0; on the Z axis only the azimuth does.
    if (r > 0.0) {
        polar = std::atan2(rxy, z); // [0, pi]
        if (rxy > 0.0) {
            azimuth = std::atan2(y, x);
            // Brings the azimuth into [0, 2pi): for x = 0, y = -1 atan2 gives -pi/2, which becomes
            // 3pi/2.
            if (azimuth < 0.0)
                azimuth += Math::PI2;
            if (azimuth >= Math::PI2) // -0 rounding can land exactly on 2pi
                azimuth = 0.0;
        }
    }
    a = r;
    b = azimuth;
    c = polar;
}

} // namespace

void SphericalToCartesian(MbVector3D& v)
{
    ToCartesian(v.x, v.y, v.z);
}
void CartesianToSpherical(MbVector3D& v)
{
    ToSpherical(v.x, v.y, v.z);
}
void SphericalToCartesian(MbCartPoint3D& p)
{
    ToCartesian(p.x, p.y, p.z);
}
void CartesianToSpherical(MbCartPoint3D& p)
{
    ToSpherical(p.x, p.y, p.z);
}
