#pragma once

// A ray as the picking builds it: an origin, a direction that is neither normalised nor
// checked, and the length between the two points it was made from.

#include "corelib/lyr_export.h"

#include <zyn/values3d.h>

#include <iosfwd>

namespace LYR {

class LYR_API Ray3D
{
public:
    // Origin (0, 0, 0), direction (0, 0, 1), distance 1.
    Ray3D() = default;
    Ray3D(const MbCartPoint3D& origin, const MbVector3D& direction, double distance)
        : m_origin(origin), m_direction(direction), m_distance(distance)
    {
    }

    [[nodiscard]] MbCartPoint3D GetOrigin() const { return m_origin; }
    [[nodiscard]] MbVector3D GetDirection() const { return m_direction; }
    [[nodiscard]] double GetDistance() const { return m_distance; }

    // origin + t * direction.
    [[nodiscard]] MbVector3D PointAt(double t) const
    {
        return {m_origin.x + m_direction.x * t, m_origin.y + m_direction.y * t, m_origin.z + m_direction.z * t};
    }

    // The parameter of the foot of the perpendicular from `point` onto the ray's line;
    // negative behind the origin. A zero direction fails lyr_Assert
    // ("MbVector3D::zero != m_direction").
    [[nodiscard]] double ProjectionParameter(const MbVector3D& point) const
    {
        if (MbVector3D::zero == m_direction)
            FailZeroDirection();
        const MbVector3D v = point - m_origin;
        const MbVector3D& d = m_direction;
        // The numerator's order of summation is kept so results match to the last bit.
        const double numerator = d.y * v.y + d.x * v.x + d.z * v.z;
        return numerator / (d.x * d.x + d.y * d.y + d.z * d.z);
    }

private:
    // Out of line: the test above stays small enough to inline.
    [[noreturn]] static void FailZeroDirection();

    MbCartPoint3D m_origin{0.0, 0.0, 0.0};
    MbVector3D m_direction{0.0, 0.0, 1.0};
    double m_distance = 1.0;
};

LYR_API void PrintTo(const Ray3D& ray, std::ostream* os);

} // namespace LYR
