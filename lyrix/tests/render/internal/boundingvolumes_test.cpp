// Bounding spheres and triangles: Ritter's sphere on the worked cases, spheres moved by
// matrices, ray tests with and without a hit point, and the triangle test's parameter units.

#include "render/internal/lyr_sphere.h"
#include "render/internal/lyr_triangleboundingsize.h"

#include <zyn/matrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace LYR;

constexpr double kEps = 1e-6;

void ExpectPoint(const MbCartPoint3D& p, double x, double y, double z)
{
    EXPECT_NEAR(p.x, x, kEps);
    EXPECT_NEAR(p.y, y, kEps);
    EXPECT_NEAR(p.z, z, kEps);
}

struct SphereCase {
    const char* m_name;
    std::vector<MbCartPoint3D> m_points;
    MbCartPoint3D m_center;
    float m_radius;
};

TEST(SphereTest, InitFromPointsOnTheWorkedCases)
{
    const std::vector<SphereCase> cases = {
        {"one point", {{3, -1, 2}}, {3, -1, 2}, 0.0f},
        {"two points on x", {{0, 0, 0}, {2, 0, 0}}, {1, 0, 0}, 1.0f},
        // The x pair gives centre (2, 0, 0) and radius 2; (2, 3, 0) grows it.
        {"the growing pass", {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}, {2, 0.5, 0}, 2.5f},
        // Equal spreads on all axes keep the x pair (centre (1, 0, 0), radius 1), which the
        // other two points then grow (figures from an independent float model of the method).
        {"equal extents keep x",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
         {0.6281968531553539, 0.47989969898371054, 0.26370659470558167},
         1.9077868461608887f},
        // y spreads most: the pair is (0,0,0)-(0,4,0), and (1,2,0) lies inside.
        {"y pair", {{0, 0, 0}, {1, 2, 0}, {0, 4, 0}}, {0, 2, 0}, 2.0f},
        {"z pair", {{0, 0, 0}, {0, 0, 6}, {1, 1, 3}}, {0, 0, 3}, 3.0f},
        // Minimum x is tied by the first two points: the first is kept, so the x pair is
        // (0,1,0)-(2,1,0); the later one would have given centre (1, 0, 0), radius 1.414.
        {"ties keep the earlier extreme",
         {{0, 1, 0}, {0, -1, 0}, {2, 1, 0}},
         {0.7236067950725555, 0.4472135901451111, 0.0},
         1.6180340051651f},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        Sphere sphere(NodeKey(7));
        sphere.InitFromPoints(c.m_points);
        ExpectPoint(sphere.GetCenter(), c.m_center.x, c.m_center.y, c.m_center.z);
        EXPECT_NEAR(sphere.GetRadius(), c.m_radius, 1e-6f);
        EXPECT_EQ(sphere.GetNodeKey(), NodeKey(7));
        EXPECT_EQ(sphere.GetBoundingType(), 0);
        for (const MbCartPoint3D& p : c.m_points)
            EXPECT_LE(p.DistanceToPoint(sphere.GetCenter()), sphere.GetRadius() + 1e-5) << "every point inside";
    }
}

TEST(SphereTest, NoPointsLeaveTheSphereAndNaNsNeitherCrashNorHit)
{
    Sphere sphere(MbCartPoint3D(1, 2, 3), 4.0f, NodeKey(9));
    sphere.InitFromPoints({});
    ExpectPoint(sphere.GetCenter(), 1, 2, 3);
    EXPECT_EQ(sphere.GetRadius(), 4.0f);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    Sphere broken;
    broken.InitFromPoints({{nan, 0, 0}, {1, nan, 0}, {0, 0, 0}});
    MbCartPoint3D hit;
    const Ray3D ray(MbCartPoint3D(0, 0, -10), MbVector3D(0, 0, 1), 20.0);
    Sphere nanSphere(MbCartPoint3D(nan, 0, 0), 1.0f, NodeKey());
    EXPECT_FALSE(nanSphere.IntersectRay(ray, &hit));
    EXPECT_FALSE(nanSphere.IntersectRay(ray, nullptr));
    const Ray3D nanRay(MbCartPoint3D(0, 0, -10), MbVector3D(nan, 0, 1), 20.0);
    EXPECT_FALSE(sphere.IntersectRay(nanRay, &hit));
}

TEST(SphereTest, TransformedMovesTheCentreAndScalesTheRadius)
{
    const Sphere unit(MbCartPoint3D(0, 0, 0), 1.0f, NodeKey(5));
    MbMatrix3D scale;
    scale.Scale(2.0);
    const Sphere scaled = unit.Transformed(scale);
    ExpectPoint(scaled.GetCenter(), 0, 0, 0);
    EXPECT_NEAR(scaled.GetRadius(), 2.0f, 1e-6f);
    EXPECT_EQ(scaled.GetNodeKey(), NodeKey(5));

    MbMatrix3D move;
    move.Move(3, -4, 5);
    const Sphere moved = Sphere(MbCartPoint3D(1, 1, 1), 1.5f, NodeKey(5)).Transformed(move);
    ExpectPoint(moved.GetCenter(), 4, -3, 6);
    EXPECT_NEAR(moved.GetRadius(), 1.5f, 1e-6f);

    // A non-uniform scale takes the largest axis.
    MbMatrix3D stretch;
    stretch.Scale(1.0, 3.0, 0.5);
    EXPECT_NEAR(unit.Transformed(stretch).GetRadius(), 3.0f, 1e-6f);
}

struct RayCase {
    const char* m_name;
    Ray3D m_ray;
    bool m_hit;
    MbCartPoint3D m_point; // when hit
};

TEST(SphereTest, RaysAgainstASphere)
{
    // Radius 1 at (0, 0, 5).
    const Sphere sphere(MbCartPoint3D(0, 0, 5), 1.0f, NodeKey(3));
    const std::vector<RayCase> cases = {
        {"straight on", Ray3D({0, 0, 0}, {0, 0, 1}, 10), true, {0, 0, 4}},
        {"pointing away", Ray3D({0, 0, 0}, {0, 0, -1}, 10), false, {}},
        {"passing beside", Ray3D({2, 0, 0}, {0, 0, 1}, 10), false, {}},
        {"grazing", Ray3D({1, 0, 0}, {0, 0, 1}, 10), true, {1, 0, 5}},
        // From inside, -b - sqrt(b^2 - c) is negative: t = 0, the hit is the origin.
        {"from inside", Ray3D({0, 0, 5.5}, {0, 0, 1}, 10), true, {0, 0, 5.5}},
        {"zero-length direction outside", Ray3D({0, 0, 0}, {0, 0, 0}, 0), false, {}},
        {"zero-length direction inside", Ray3D({0, 0, 5}, {0, 0, 0}, 0), true, {0, 0, 5}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        MbCartPoint3D hit(-99, -99, -99);
        EXPECT_EQ(sphere.IntersectRay(c.m_ray, &hit), c.m_hit);
        EXPECT_EQ(sphere.IntersectRay(c.m_ray, nullptr), c.m_hit);
        if (c.m_hit)
            ExpectPoint(hit, c.m_point.x, c.m_point.y, c.m_point.z);
    }
}

TEST(TriangleBoundingSizeTest, HitPointsAlongTheWholeRay)
{
    // The triangle lies in z = 4; a ray of length 10 along +z from the origin meets it at
    // 0.4 of its length, so the hit is (0.25, 0.25, 4) and not 0.4 units from the origin.
    const TriangleBoundingSize triangle(NodeKey(11), {0, 0, 4}, {1, 0, 4}, {0, 1, 4});
    EXPECT_EQ(triangle.GetBoundingType(), 1);
    EXPECT_EQ(triangle.GetNodeKey(), NodeKey(11));
    const struct {
        const char* m_name;
        Ray3D m_ray;
        bool m_hit;
        MbCartPoint3D m_point;
    } cases[] = {
        {"length 10", Ray3D({0.25, 0.25, 0}, {0, 0, 1}, 10), true, {0.25, 0.25, 4}},
        {"length 1, unit direction", Ray3D({0.25, 0.25, 0}, {0, 0, 1}, 1), true, {0.25, 0.25, 4}},
        {"long direction, length 2", Ray3D({0.25, 0.25, 0}, {0, 0, 5}, 2), true, {0.25, 0.25, 4}},
        {"outside the triangle", Ray3D({2, 2, 0}, {0, 0, 1}, 10), false, {}},
        {"parallel to it", Ray3D({0, 0, 4}, {1, 0, 0}, 10), false, {}},
        {"zero length", Ray3D({0.25, 0.25, 0}, {0, 0, 1}, 0), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        MbCartPoint3D hit(-99, -99, -99);
        EXPECT_EQ(triangle.IntersectRay(c.m_ray, &hit), c.m_hit);
        if (c.m_hit)
            ExpectPoint(hit, c.m_point.x, c.m_point.y, c.m_point.z);
    }

    const TriangleBoundingSize degenerate(NodeKey(12), {0, 0, 4}, {1, 0, 4}, {2, 0, 4});
    EXPECT_FALSE(degenerate.IntersectRay(Ray3D({0.5, 0, 0}, {0, 0, 1}, 10), nullptr));

    MbMatrix3D move;
    move.Move(0, 0, 1);
    const TriangleBoundingSize moved = triangle.Transformed(move);
    EXPECT_EQ(moved.GetNodeKey(), NodeKey(11));
    ExpectPoint(moved.GetA(), 0, 0, 5);
    ExpectPoint(moved.GetB(), 1, 0, 5);
    ExpectPoint(moved.GetC(), 0, 1, 5);
}

} // namespace
