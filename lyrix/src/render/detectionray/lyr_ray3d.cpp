#include "render/detectionray/lyr_ray3d.h"

#include "corelib/lyr_global.h"

#include <ostream>

namespace LYR {

double Ray3D::ProjectionParameter(const MbVector3D& point) const
{
    if (MbVector3D::zero == m_direction)
        lyr_Assert("MbVector3D::zero != m_direction", "src/render/detectionray/lyr_ray3d", 217);
    const MbVector3D v = point - m_origin;
    const MbVector3D& d = m_direction;
    // The numerator's order of summation is kept so results match to the last bit.
    const double numerator = d.y * v.y + d.x * v.x + d.z * v.z;
    return numerator / (d.x * d.x + d.y * d.y + d.z * d.z);
}

void PrintTo(const Ray3D& ray, std::ostream* os)
{
    const MbCartPoint3D o = ray.GetOrigin();
    const MbVector3D d = ray.GetDirection();
    *os << "Ray3D{(" << o.x << ", " << o.y << ", " << o.z << ") -> (" << d.x << ", " << d.y << ", " << d.z << "), "
        << ray.GetDistance() << "}";
}

} // namespace LYR
