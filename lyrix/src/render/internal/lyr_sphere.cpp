/*
 * Builds a sphere around points, moves it by a matrix and intersects it with a ray. The build
 * starts from the most distant pair of axis extremes and then grows over all points, so the result
 * encloses them closely but is not always the smallest sphere.
 */
#include "render/internal/lyr_sphere.h"

#include <zyn/matrix.h>

#include <algorithm>
#include <cmath>

namespace LYR {

namespace {

// Squared distance worked out in double, kept as float.
float lyr_Distance2(const MbCartPoint3D& p, const MbCartPoint3D& q)
{
    return static_cast<float>(p.DistanceToPoint2(q));
}

} // namespace

Sphere::~Sphere() = default;

void Sphere::InitFromPoints(const std::vector<MbCartPoint3D>& points)
{
    if (points.empty())
        return;
    // Extremes per axis; only a strictly smaller or greater coordinate moves one, so ties
    // keep the earlier point.
    std::size_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const MbCartPoint3D& p = points[i];
        if (p.x < points[minX].x)
            minX = i;
        if (p.x > points[maxX].x)
            maxX = i;
        if (p.y < points[minY].y)
            minY = i;
        if (p.y > points[maxY].y)
            maxY = i;
        if (p.z < points[minZ].z)
            minZ = i;
        if (p.z > points[maxZ].z)
            maxZ = i;
    }
    const float dx = lyr_Distance2(points[maxX], points[minX]);
    const float dy = lyr_Distance2(points[maxY], points[minY]);
    const float dz = lyr_Distance2(points[maxZ], points[minZ]);
    std::size_t first = minX;
    std::size_t second = maxX;
    // An axis replaces x only when it is strictly longer than both others. If y and z tie above x,
    // the x pair stays; the growing pass then takes in the points outside.
    if (dx < dy && dy > dz) {
        first = minY;
        second = maxY;
    }
    if (dx < dz && dy < dz) {
        first = minZ;
        second = maxZ;
    }
    const MbCartPoint3D& a = points[first];
    const MbCartPoint3D& b = points[second];
    MbCartPoint3D center((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
    float radius = std::sqrt(lyr_Distance2(b, center));

    // Growing pass: a point outside pulls the far side of the sphere out to itself.
    for (const MbCartPoint3D& p : points) {
        const float d2 = lyr_Distance2(p, center);
        if (!(d2 > radius * radius))
            continue;
        const float d = std::sqrt(d2);
        // With centre 0, radius 1 and a point at x = 3, d is 3, the new radius 2 and k 1/3. The
        // centre moves to x = 1, and the sphere now spans -1 to 3, so its far side stays where it
        // was. Here d is greater than the radius, so it is never 0.
        const float grown = (radius + d) * 0.5f;
        const double k = static_cast<double>((grown - radius) / d);
        center.x += (p.x - center.x) * k;
        center.y += (p.y - center.y) * k;
        center.z += (p.z - center.z) * k;
        radius = grown;
    }
    m_center = center;
    m_radius = radius;
}

Sphere Sphere::Transformed(const MbMatrix3D& matrix) const
{
    // The axis points are taken from the centre before it moves. A scale of (1, 3, 1) turns radius
    // 1 into 3, because the y point ends up farthest away.
    const double r = m_radius;
    MbCartPoint3D center = m_center;
    MbCartPoint3D px(m_center.x + r, m_center.y, m_center.z);
    MbCartPoint3D py(m_center.x, m_center.y + r, m_center.z);
    MbCartPoint3D pz(m_center.x, m_center.y, m_center.z + r);
    center.Transform(matrix);
    px.Transform(matrix);
    py.Transform(matrix);
    pz.Transform(matrix);
    const double farthest =
        std::max({center.DistanceToPoint2(px), center.DistanceToPoint2(py), center.DistanceToPoint2(pz)});
    return Sphere(center, static_cast<float>(std::sqrt(farthest)), m_key);
}

bool Sphere::IntersectRay(const Ray3D& ray, MbCartPoint3D* point) const
{
    const MbCartPoint3D origin = ray.GetOrigin();
    const MbVector3D direction = ray.GetDirection();
    const MbVector3D m(origin.x - m_center.x, origin.y - m_center.y, origin.z - m_center.z);
    // Points on the ray meet the sphere where t² + 2bt + c = 0, which needs a direction of unit
    // length. c is negative for an origin inside the sphere, and a positive b means that the
    // centre lies behind the origin.
    const float c = static_cast<float>(m * m) - m_radius * m_radius;
    if (!point && c <= 0.0f)
        return true; // the origin lies in or on the sphere
    const float b = static_cast<float>(direction * m);
    const float discriminant = b * b - c;
    // Written as "not at least 0" so that a NaN anywhere misses.
    if ((c > 0.0f && b > 0.0f) || !(discriminant >= 0.0f))
        return false;
    if (!point)
        return true;
    // The smaller root is the entry point. From x = -3 towards a unit sphere at 0, b is -3, c is 8
    // and the discriminant 1, so t is 2 and the hit lies at x = -1. From inside the root is
    // negative, and the clamp gives the origin.
    const float t = std::max(0.0f, -b - std::sqrt(discriminant));
    const MbVector3D hit = ray.PointAt(t);
    point->Init(hit.x, hit.y, hit.z);
    return true;
}

} // namespace LYR
