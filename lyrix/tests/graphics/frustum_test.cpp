/*
 * Checks frustum classification against an independent calculation: random points are sent through
 * the same matrix to clip coordinates, and both answers must agree. The projections are built by
 * hand as row-vector matrices, so a view matrix is multiplied from the left. A second test works
 * on a simple cube with known planes and covers touching, crossing and oversized spheres, boxes,
 * replaced planes and copies. The frustum remembers its last matrix and reports whether it rebuilt
 * its planes, so the order of the update calls matters there.
 */
#include "graphics/lyr_frustum.h"

#include "graphics/lyr_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace LYR;

namespace {

// The 16 doubles glOrtho and glFrustum produce, which are our row-vector matrices.
MbMatrix3D lyr_OrthoMatrix(double l, double r, double b, double t, double n, double f)
{
    // The matrix starts as the identity, so just the scale terms and the bottom row are set. The
    // bottom row holds the translation because points are row vectors.
    MbMatrix3D m;
    m.SetEl(0, 0, 2 / (r - l));
    m.SetEl(1, 1, 2 / (t - b));
    m.SetEl(2, 2, -2 / (f - n));
    m.SetRow(3, -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1.0);
    return m;
}

MbMatrix3D lyr_FrustumMatrix(double l, double r, double b, double t, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, 2 * n / (r - l));
    m.SetEl(1, 1, 2 * n / (t - b));
    m.SetEl(2, 0, (r + l) / (r - l));
    m.SetEl(2, 1, (t + b) / (t - b));
    m.SetEl(2, 2, -(f + n) / (f - n));
    // This makes the clip w equal to -z of the eye point, which is positive in front of the eye.
    // The 1 that the identity has in the last corner must be cleared as well, or w would be off by
    // one.
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2 * f * n / (f - n));
    m.SetEl(3, 3, 0.0);
    return m;
}

} // namespace

TEST(Frustum, APointIsInsideExactlyWhenItsClipCoordinatesAre)
{
    // A fixed seed keeps the sample the same on each run, so a failure can be found again by its n
    // and k.
    std::mt19937 random(21);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> unit(0.5, 3.0);
    int inside = 0;
    for (int n = 0; n < 200; ++n) {
        const Camera camera(MbCartPoint3D(coordinate(random), coordinate(random), coordinate(random)),
                            MbCartPoint3D(coordinate(random), coordinate(random), coordinate(random)),
                            MbVector3D(coordinate(random), coordinate(random), coordinate(random)));
        const double w = unit(random), h = unit(random), nearDistance = unit(random) * 0.5;
        // Odd rounds are orthographic with the near plane behind the eye, even ones are
        // perspective, where the near distance must be positive.
        const MbMatrix3D projection = n % 2 ? lyr_OrthoMatrix(-w * 5, w * 5, -h * 5, h * 5, -nearDistance, 40.0)
                                            : lyr_FrustumMatrix(-w, w, -h, h, nearDistance, 40.0);
        const MbMatrix3D m = camera.GetModelViewMatrix() * projection;
        Frustum frustum;
        ASSERT_TRUE(frustum.UpdateFrustumPlanes(m));
        for (int k = 0; k < 50; ++k) {
            const MbCartPoint3D p(coordinate(random), coordinate(random), coordinate(random));
            MbHomogeneous3D c(p);
            c.Transform(m);
            // The comparisons are strict because a point on a plane is classified as Intersect and
            // not as Inside. The test on w rejects points behind the eye.
            const bool clipInside = c.w > 0 && std::fabs(c.x) < c.w && std::fabs(c.y) < c.w && std::fabs(c.z) < c.w;
            inside += clipInside;
            EXPECT_EQ(frustum.ClassificationSphere(p, 0.0) == Inside, clipInside) << n << "/" << k;
        }
    }
    // Guards against a sample in which nearly every point is outside, where the agreement would
    // prove little.
    EXPECT_GT(inside, 100); // the sample reaches into the frusta
}

TEST(Frustum, Cases)
{
    Frustum frustum;
    // The identity is the matrix it starts from: no rebuild.
    EXPECT_FALSE(frustum.UpdateFrustumPlanes(MbMatrix3D()));
    EXPECT_EQ(frustum.GetClippingPlane(0), SamplePlane());
    MbMatrix3D scaled;
    scaled.Scale(0.5); // the cube of side 4
    EXPECT_TRUE(frustum.UpdateFrustumPlanes(scaled));
    EXPECT_FALSE(frustum.UpdateFrustumPlanes(scaled));
    // Halving the coordinates puts the clip limit |0.5 x| = 1 at |x| = 2, so the origin is 2 from
    // the plane, with a positive sign on the inner side.
    EXPECT_NEAR(frustum.GetClippingPlane(0).DistanceToPoint(MbCartPoint3D(0, 0, 0)), 2.0, 1e-12);

    struct Row {
        const char* name;
        MbCartPoint3D centre;
        double radius;
        FrustumClassification expected;
    };
    // Planes x, y, z = ±2.
    const Row rows[] = {
        {"well inside", {0, 0, 0}, 1.0, Inside},
        {"outside plane 1 while crossing plane 0", {3, 0, 0}, 0.5, Outside},
        {"touching a plane exactly", {1, 0, 0}, 1.0, Intersect},
        {"crossing one plane", {1.5, 0, 0}, 1.0, Intersect},
        {"larger than the frustum", {0, 0, 0}, 10.0, Intersect},
        {"beyond the far plane", {0, 0, 5}, 1.0, Outside},
    };
    // By distance to the nearest plane: the sphere at x = 3 is 1 beyond x = 2 with radius 0.5, so
    // it is outside. At x = 1 with radius 1 it just reaches the plane, which already counts as
    // Intersect.
    for (const Row& row : rows)
        EXPECT_EQ(frustum.ClassificationSphere(row.centre, row.radius), row.expected) << row.name;
    // A box is its bounding sphere: centre (1, 0, 0), half diagonal 1 touches x = 2.
    const double e = 1.0 / std::sqrt(3.0);
    EXPECT_EQ(frustum.ClassificationBox(MbCube(MbCartPoint3D(1 - e, -e, -e), MbCartPoint3D(1 + e, e, e))),
              Intersect);
    // The half diagonal is about 1.73, still less than 2, so the bounding sphere fits.
    EXPECT_EQ(frustum.ClassificationBox(MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1))), Inside);

    // A plane set from outside replaces the built one as it is; copies carry planes and matrix.
    frustum.SetClippingPlane(5, SamplePlane(0, 0, 2, 4));
    const Frustum copy(frustum);
    // A normalised plane would hold 1 here; the 2 shows that it was stored as given.
    EXPECT_EQ(copy.GetClippingPlane(5).data()[2], 2.0);
    Frustum assigned;
    assigned = frustum;
    // False means that the matrix was copied too. Otherwise the planes would be rebuilt and the
    // one set by hand lost.
    EXPECT_FALSE(assigned.UpdateFrustumPlanes(scaled));
    EXPECT_EQ(assigned.GetClippingPlane(5).data()[3], 4.0);
}
