/*
 * Holds the failure path of ProjectionParameter and the text form of a ray.
 */
#include "render/detectionray/lyr_ray3d.h"

#include "corelib/lyr_global.h"

#include <ostream>

namespace LYR {

void Ray3D::FailZeroDirection()
{
    // Must not return: ProjectionParameter would go on to divide by a zero squared length.
    lyr_Assert("MbVector3D::zero != m_direction", "src/render/detectionray/lyr_ray3d", 217);
}

void PrintTo(const Ray3D& ray, std::ostream* os)
{
    const MbCartPoint3D o = ray.GetOrigin();
    const MbVector3D d = ray.GetDirection();
    *os << "Ray3D{(" << o.x << ", " << o.y << ", " << o.z << ") -> (" << d.x << ", " << d.y << ", " << d.z << "), "
        << ray.GetDistance() << "}";
}

} // namespace LYR
