/*
 * Intersects one triangle with a ray and moves triangles by a matrix. The intersection runs in
 * single precision, but the hit point is worked out from the ray itself in double.
 */
#include "render/internal/lyr_triangleboundingsize.h"

#include <zyn/matrix.h>
#include <zyn/measure.h>
#include <zyn/placement.h>

namespace LYR {

namespace {

constexpr float kTriangleTolerance = 1e-10f;

} // namespace

TriangleBoundingSize::~TriangleBoundingSize() = default;

bool TriangleBoundingSize::IntersectRay(const Ray3D& ray, MbCartPoint3D* point) const
{
    // The axis runs over the whole ray, so the kernel's parameter is a fraction of its length.
    const double length = ray.GetDistance();
    const MbFloatAxis3D axis(MbFloatPoint3D(ray.GetOrigin()), MbFloatVector3D(ray.GetDirection() * length));
    float t = 0.0f;
    const bool hit = LineTriangleIntersect(MbFloatPoint3D(m_a), MbFloatPoint3D(m_b), MbFloatPoint3D(m_c), axis,
                                           kTriangleTolerance, t);
    if (hit && point) {
        // The fraction must be scaled back to a distance: on a ray of length 10, t = 0.25 is the
        // point 2.5 from the origin.
        const MbVector3D at = ray.PointAt(length * static_cast<double>(t));
        point->Init(at.x, at.y, at.z);
    }
    return hit;
}

TriangleBoundingSize TriangleBoundingSize::Transformed(const MbMatrix3D& matrix) const
{
    // Transform changes a point in place, so copies are moved and this triangle stays as it was.
    MbCartPoint3D a = m_a;
    MbCartPoint3D b = m_b;
    MbCartPoint3D c = m_c;
    a.Transform(matrix);
    b.Transform(matrix);
    c.Transform(matrix);
    return TriangleBoundingSize(m_key, a, b, c);
}

} // namespace LYR
