#include "graphics/lyr_camera.h"

#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <cmath>
#include <random>

using namespace LYR;

namespace {

MbVector3D Unit(double x, double y, double z)
{
    MbVector3D v(x, y, z);
    v.Normalize();
    return v;
}

void ExpectNear(const MbVector3D& actual, const MbVector3D& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

MbVector3D ThroughView(const Camera& camera, const MbVector3D& direction)
{
    MbVector3D v(direction);
    v.Transform(camera.GetViewMatrix());
    return v;
}

} // namespace

TEST(Camera, DefaultLooksDownNegativeZWithIdentityView)
{
    const Camera camera;
    EXPECT_EQ(camera.GetPosition(), MbCartPoint3D(0, 0, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
    EXPECT_EQ(camera.GetUpVector(), MbVector3D(0, 1, 0));
    EXPECT_EQ(camera.GetViewMatrix(), MbMatrix3D::identity);
}

TEST(Camera, InitMakesTheUpVectorPerpendicularUnit)
{
    struct Row {
        const char* name;
        MbVector3D up;
        MbVector3D expected;
    };
    // The eye sits at (0, 0, 10) looking at the origin.
    const Row rows[] = {
        {"tilted towards the eye", {0, 1, 1}, {0, 1, 0}},
        {"tilted away from the eye", {0, 1, -1}, {0, 1, 0}},
        {"perpendicular, not unit", {0, 3, 0}, {0, 1, 0}},
        {"diagonal", {1, 1, 0.5}, Unit(1, 1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        camera.Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), row.up);
        ExpectNear(camera.GetUpVector(), row.expected);
    }
}

TEST(Camera, InitWithUpAlongTheViewLineStillGivesAPerpendicularUp)
{
    for (const MbVector3D& up : {MbVector3D(0, 0, 1), MbVector3D(0, 0, -2)}) {
        Camera camera;
        camera.Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), up);
        const MbVector3D& u = camera.GetUpVector();
        EXPECT_NEAR(u.Length(), 1.0, 1e-12);
        EXPECT_NEAR(u.z, 0.0, 1e-12);
        EXPECT_TRUE(std::isfinite(camera.GetViewMatrix().El(0, 0)));
    }
}

// Whatever Init is given, the view matrix turns the viewing direction to -z and the up vector
// to +y; an up vector within 0.01 rad of perpendicular is kept as it is, so "to" within that.
TEST(Camera, ViewMatrixMapsTheCameraAxes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (int i = 0; i < 200; ++i) {
        const MbCartPoint3D position(coordinate(random), coordinate(random), coordinate(random));
        const MbCartPoint3D target(coordinate(random), coordinate(random), coordinate(random));
        const MbVector3D up(coordinate(random), coordinate(random), coordinate(random));
        Camera camera;
        camera.Init(position, target, up);
        SCOPED_TRACE(::testing::PrintToString(camera));
        const MbVector3D forward = Unit(target.x - position.x, target.y - position.y, target.z - position.z);
        const double kAngle = 0.0101;
        EXPECT_NEAR(camera.GetUpVector().Length(), 1.0, 1e-12);
        EXPECT_LE(std::fabs(camera.GetUpVector() * forward), kAngle);
        ExpectNear(ThroughView(camera, forward), MbVector3D(0, 0, -1), kAngle);
        ExpectNear(ThroughView(camera, camera.GetUpVector()), MbVector3D(0, 1, 0), kAngle);
    }
}

TEST(Camera, SetPositionTurnsTheUpVectorWithTheView)
{
    struct Row {
        const char* name;
        MbCartPoint3D position;
        MbVector3D expectedUp;
    };
    // From the default camera: eye (0, 0, 1), target origin, up (0, 1, 0).
    const Row rows[] = {
        {"across the target", {0, 0, -1}, {0, -1, 0}},
        {"closer along the view line", {0, 0, 5}, {0, 1, 0}},
        {"round to the side", {1, 0, 0}, {0, 1, 0}},
        {"up over the target", {0, 1, 0}, {0, 0, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        camera.SetPosition(row.position);
        EXPECT_EQ(camera.GetPosition(), row.position);
        EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
        ExpectNear(camera.GetUpVector(), row.expectedUp);
    }
}

TEST(Camera, SetPositionTargetTurnsTheUpVectorWithTheView)
{
    Camera camera;
    // The view turns from -z to +y: the up vector turns with it from +y to +z.
    camera.SetPositionTarget(MbCartPoint3D(0, 2, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 2, 1));
    ExpectNear(camera.GetUpVector(), MbVector3D(0, 0, 1));
}

TEST(Camera, ChangesBelowTheToleranceOrAlongTheViewAreIgnored)
{
    const double small = Math::metricEpsilon / 2;
    Camera camera;
    camera.Init(MbCartPoint3D(0, 0, 1), MbVector3D(0, 2, 0)); // up kept as given, not unit
    camera.SetPosition(MbCartPoint3D(small, -small, 1 + small));
    camera.SetPositionTarget(MbCartPoint3D(small, small, -small));
    camera.SetUpVector(MbVector3D(0, 0, -1)); // along the viewing direction
    camera.SetUpVector(MbVector3D(0, 2, 0));  // the current one
    EXPECT_EQ(camera.GetPosition(), MbCartPoint3D(0, 0, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
    EXPECT_EQ(camera.GetUpVector(), MbVector3D(0, 2, 0));
}

TEST(Camera, SetUpVectorAcrossTheViewIsMadePerpendicular)
{
    Camera camera;
    camera.SetUpVector(MbVector3D(1, 0, 1));
    ExpectNear(camera.GetUpVector(), MbVector3D(1, 0, 0));
}

TEST(Camera, EqualityComparesPositionTargetAndUp)
{
    Camera a;
    Camera b;
    EXPECT_EQ(a, b);
    b.Init(MbCartPoint3D(0, 0, 1 + Math::region / 2));
    EXPECT_EQ(a, b);
    b.Init(MbCartPoint3D(0, 0, 2));
    EXPECT_NE(a, b);
    b = a;
    b.InitTarget(MbCartPoint3D(0, 1e-3, 0));
    EXPECT_NE(a, b);
    b = a;
    b.Init(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0));
    EXPECT_NE(a, b);
    const Camera copy(b);
    EXPECT_EQ(copy, b);
}
