/*
 * Checks LYR::Camera against geometry worked out by hand or from the lookAt formula. Cameras are
 * built from an eye, a target and an up vector, moved through setters, and their stored vectors
 * and derived matrices compared with expected values by small helpers. The default camera, eye (0,
 * 0, 1), target at the origin and +y up, is where many rows start, so a change to that default
 * changes their numbers. Tables hold chosen cases, seeded random loops cover general positions,
 * and the last tests give input the camera must refuse. Tests share no state, so their order does
 * not matter.
 */
#include "graphics/lyr_camera.h"

#include "corelib/kernel/lyr_metaobject.h"

#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace LYR;

namespace {

MbVector3D Unit(double x, double y, double z)
{
    MbVector3D v(x, y, z);
    v.Normalize();
    return v;
}

// The tolerance is absolute and applies to each component. A failure is reported at the lines in
// here, so callers that loop over rows add SCOPED_TRACE to show which row it was.
void ExpectNear(const MbVector3D& actual, const MbVector3D& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Transform works in place, so the direction is copied first and the caller's vector stays as it
// was.
MbVector3D ThroughView(const Camera& camera, const MbVector3D& direction)
{
    MbVector3D v(direction);
    v.Transform(camera.GetViewMatrix());
    return v;
}

} // namespace

// The default viewing direction is (0, 0, 0) - (0, 0, 1) = (0, 0, -1) with +y up. Those are
// already the axes the view matrix maps to, so the matrix has nothing to turn and is the identity.
TEST(Camera, DefaultLooksDownNegativeZWithIdentityView)
{
    const Camera camera;
    EXPECT_EQ(camera.GetPosition(), MbCartPoint3D(0, 0, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
    EXPECT_EQ(camera.GetUpVector(), MbVector3D(0, 1, 0));
    EXPECT_EQ(camera.GetViewMatrix(), MbMatrix3D::identity);
}

// The view line is the z axis here, so the expected up vector is the given one with its z part
// dropped and the rest scaled to length 1: (1, 1, 0.5) becomes (1, 1, 0) and then about (0.707,
// 0.707, 0).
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

// Dropping the part along the view line would leave a zero vector here, which has no direction to
// normalize. Init must pick another up vector; which one is left open, so the checks ask only for
// unit length, a zero z part and a finite matrix element.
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
    // The fixed seed repeats the same cameras from run to run, so a failure can be reproduced.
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
        // Slightly wider than the 0.01 band to leave room for rounding. An up vector 0.01 rad off
        // perpendicular has a dot product with forward of sin(0.01), about 0.0099998, which still
        // passes.
        const double kAngle = 0.0101;
        EXPECT_NEAR(camera.GetUpVector().Length(), 1.0, 1e-12);
        EXPECT_LE(std::fabs(camera.GetUpVector() * forward), kAngle);
        ExpectNear(ThroughView(camera, forward), MbVector3D(0, 0, -1), kAngle);
        ExpectNear(ThroughView(camera, camera.GetUpVector()), MbVector3D(0, 1, 0), kAngle);
    }
}

// The up vector gets the same rotation that takes the old viewing direction to the new one. For
// the eye at (0, 1, 0) the view turns from -z to -y, a quarter turn about x, which takes +y to -z.
// For (0, 0, -1) the view reverses, and the expected -y fixes that half turn to be about the side
// axis, as a turn about y would leave the up vector alone. For (0, 0, 5) the direction is the
// same, so nothing turns.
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

// The new direction is (0, 2, 1) - (0, 0, 1) = (0, 2, 0), which is parallel to the old up vector.
// Keeping the old up would leave the camera without a usable one, so it has to turn too.
TEST(Camera, SetPositionTargetTurnsTheUpVectorWithTheView)
{
    Camera camera;
    // The view turns from -z to +y: the up vector turns with it from +y to +z.
    camera.SetPositionTarget(MbCartPoint3D(0, 2, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 2, 1));
    ExpectNear(camera.GetUpVector(), MbVector3D(0, 0, 1));
}

// The calls run one after another on the same camera, and the state is compared once at the end,
// so a change let through by an earlier call shows up there.
TEST(Camera, ChangesBelowTheToleranceOrAlongTheViewAreIgnored)
{
    const double small = Math::metricEpsilon / 2;
    Camera camera;
    // Length 2 works as a marker: had a later call recomputed the up vector, it would come back
    // with length 1.
    camera.Init(MbCartPoint3D(0, 0, 1), MbVector3D(0, 2, 0)); // up kept as given, not unit
    camera.SetPosition(MbCartPoint3D(small, -small, 1 + small));
    camera.SetPositionTarget(MbCartPoint3D(small, small, -small));
    camera.SetUpVector(MbVector3D(0, 0, -1)); // along the viewing direction
    camera.SetUpVector(MbVector3D(0, 2, 0));  // the current one
    EXPECT_EQ(camera.GetPosition(), MbCartPoint3D(0, 0, 1));
    EXPECT_EQ(camera.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
    EXPECT_EQ(camera.GetUpVector(), MbVector3D(0, 2, 0));
}

// Forward is (0, 0, -1), so the z part of (1, 0, 1) is removed and (1, 0, 0) remains, already of
// unit length.
TEST(Camera, SetUpVectorAcrossTheViewIsMadePerpendicular)
{
    Camera camera;
    camera.SetUpVector(MbVector3D(1, 0, 1));
    ExpectNear(camera.GetUpVector(), MbVector3D(1, 0, 0));
}

// Equality has a tolerance: an eye moved by half of Math::region still compares equal, while a
// target moved by 1e-3 does not. Assigning a back to b between the checks leaves each inequality
// with a single cause.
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

namespace {

MbVector3D Direction(const MbCartPoint3D& from, const MbCartPoint3D& to)
{
    return Unit(to.x - from.x, to.y - from.y, to.z - from.z);
}

// Cofactor expansion along the first row of the upper left 3x3 block. For orthonormal rows the
// result is +1 for a rotation and -1 for a mirroring.
double Determinant3(const MbMatrix3D& m)
{
    return m.El(0, 0) * (m.El(1, 1) * m.El(2, 2) - m.El(1, 2) * m.El(2, 1)) -
           m.El(0, 1) * (m.El(1, 0) * m.El(2, 2) - m.El(1, 2) * m.El(2, 0)) +
           m.El(0, 2) * (m.El(1, 0) * m.El(2, 1) - m.El(1, 1) * m.El(2, 0));
}

// Checks the matrix as well as the vectors, since a NaN can arise while the matrix is derived from
// vectors that are themselves finite.
void ExpectFinite(const Camera& camera)
{
    const MbCartPoint3D& p = camera.GetPosition();
    const MbVector3D& u = camera.GetUpVector();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(u.z));
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(camera.GetViewMatrix().El(i, j)));
}

} // namespace

// The name must be there after copying as well as after default construction.
TEST(Camera, IsAnEssenceNamedCamera)
{
    Camera camera;
    EXPECT_STREQ(camera.GetMetaObject()->GetClassName(), "Camera");
    EXPECT_EQ(camera.GetObjectName(), LYR::String("Camera"));
    const Camera copy(camera);
    EXPECT_EQ(copy.GetObjectName(), LYR::String("Camera"));
    EXPECT_EQ(camera.GetDefaultUpVector(), MbVector3D(0, 1, 0));
}

// GetForward is target minus eye, not normalized, so it carries the distance 10. The side vector
// is forward × up: (0, 0, -1) × (0, 1, 0) = (1, 0, 0).
TEST(Camera, DerivedMatrices)
{
    const Camera camera(MbCartPoint3D(1, 2, 3), MbCartPoint3D(1, 2, -7), MbVector3D(0, 1, 0));
    EXPECT_DOUBLE_EQ(camera.DistanceCameraToTarget(), 10.0);
    EXPECT_EQ(camera.GetForward(), MbVector3D(0, 0, -10));
    ExpectNear(camera.GetSideVector(), MbVector3D(1, 0, 0));
    // The target lies straight ahead, on the camera's -z axis.
    MbCartPoint3D target = camera.GetTargetPosition();
    target.Transform(camera.GetModelViewMatrix());
    EXPECT_NEAR(target.x, 0.0, 1e-12);
    EXPECT_NEAR(target.y, 0.0, 1e-12);
    EXPECT_NEAR(target.z, -10.0, 1e-12);
    // The rows are side, up, forward and eye position. With forward not negated the 3x3 part has
    // determinant -1 here, so this matrix is not simply the inverse of the model-view, whose third
    // axis is -forward.
    const MbMatrix3D world = camera.GetWordTransform();
    ExpectNear(world.GetRow(0), MbVector3D(1, 0, 0));
    ExpectNear(world.GetRow(1), MbVector3D(0, 1, 0));
    ExpectNear(world.GetRow(2), MbVector3D(0, 0, -1)); // forward, not negated
    ExpectNear(world.GetRow(3), MbVector3D(1, 2, 3));
}

// Over random eyes, targets and ups (the 0.01 band around perpendicular left out, where the up
// vector is kept as given) the view matrix is a rotation and the model-view is lookAt's.
TEST(Camera, RandomInitGivesARotationAndTheLookAtModelView)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    // Counts accepted cameras, not draws, so skipped ones do not reduce the coverage.
    int checked = 0;
    while (checked < 300) {
        const MbCartPoint3D position(coordinate(random), coordinate(random), coordinate(random));
        const MbCartPoint3D target(coordinate(random), coordinate(random), coordinate(random));
        const MbVector3D up(coordinate(random), coordinate(random), coordinate(random));
        const MbVector3D forward = Direction(position, target);
        // The angle between the backward direction and the up vector, less a right angle: 0 when
        // they are perpendicular. The clamp keeps a dot product rounded past ±1 from turning acos
        // into NaN, which would then pass the skip test below.
        const double alpha = std::acos(std::clamp(-forward * Unit(up.x, up.y, up.z), -1.0, 1.0)) - Math::PI / 2;
        if (std::fabs(alpha) < 0.0101 || position.DistanceToPoint(target) < 0.1)
            continue;
        ++checked;
        const Camera camera(position, target, up);
        SCOPED_TRACE(::testing::PrintToString(camera));
        const MbMatrix3D& v = camera.GetViewMatrix();
        // Products of the rows with each other must form the identity, which means unit length and
        // mutual perpendicularity.
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(v.GetRow(i) * v.GetRow(j), i == j ? 1.0 : 0.0, 1e-12);
        // Orthonormal rows alone would also admit a mirrored view; +1 rules that out.
        EXPECT_NEAR(Determinant3(v), 1.0, 1e-12);
        // lookAt: rows of the rotation are s, u', -f with u' = s × f; in the row-vector layout
        // those are the columns, and the translation row is (-s·eye, -u'·eye, f·eye).
        const MbVector3D s = Unit((forward | up).x, (forward | up).y, (forward | up).z);
        const MbVector3D u = s | forward;
        const MbVector3D eye(position);
        const MbMatrix3D mv = camera.GetModelViewMatrix();
        const MbVector3D columns[3] = {s, u, -forward};
        for (std::size_t j = 0; j < 3; ++j) {
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(mv.El(i, j), (i == 0 ? columns[j].x : i == 1 ? columns[j].y : columns[j].z), 1e-6);
            // Looser than the rotation check because an error in a column is multiplied here by
            // eye coordinates of up to 10.
            EXPECT_NEAR(mv.El(3, j), -(columns[j] * eye), 1e-5);
        }
    }
}

// Each orientation is tried with y and with z as the default up vector. The directions are from
// the target to the eye, opposite to the viewing direction.
TEST(Camera, OrientationTable)
{
    struct Row {
        Orientation orientation;
        MbVector3D yDirection, yUp, zDirection, zUp;
    };
    const double r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    // The z-up columns are the y-up ones turned a quarter about x, (x, y, z) to (x, -z, y). The
    // isometric up is the default up with its part along the view removed: (0, 1, 0) - (1, 1, 1) /
    // 3 = (-1, 2, -1) / 3, which normalizes to (-1, 2, -1) / √6.
    const Row rows[] = {
        {FrontView, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
        {BackView, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
        {TopView, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}},
        {BottomView, {0, -1, 0}, {0, 0, -1}, {0, 0, -1}, {0, 1, 0}},
        {LeftView, {-1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {RightView, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {IsoXYZView,
         {1 / r3, 1 / r3, 1 / r3},
         {-1 / r6, 2 / r6, -1 / r6},
         {1 / r3, -1 / r3, 1 / r3},
         {-1 / r6, 1 / r6, 2 / r6}},
    };
    // Away from the origin, so that an orientation placed around the origin instead of the target
    // would fail.
    const MbCartPoint3D target(3, -2, 5);
    for (const Row& row : rows) {
        for (const bool zUp : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << row.orientation << (zUp ? ", z up" : ", y up"));
            Camera camera(MbCartPoint3D(10, 20, 30), target, MbVector3D(0, 0, 1));
            camera.SetDefaultUpVector(zUp ? MbVector3D(0, 0, 1) : MbVector3D(0, 1, 0));
            // Taken before the call, because the orientation may change the direction to the eye
            // but not its distance, here √1158 or about 34.03.
            const double distance = camera.DistanceCameraToTarget();
            camera.SetViewOrientation(row.orientation);
            EXPECT_EQ(camera.GetTargetPosition(), target);
            EXPECT_NEAR(camera.DistanceCameraToTarget(), distance, 1e-9);
            ExpectNear(Direction(target, camera.GetPosition()), zUp ? row.zDirection : row.yDirection);
            ExpectNear(camera.GetUpVector(), zUp ? row.zUp : row.yUp);
            EXPECT_EQ(camera.GetDefaultUpVector(), zUp ? MbVector3D(0, 0, 1) : MbVector3D(0, 1, 0));
        }
    }
}

// Zoom divides the distance, 1 / 2 = 0.5. Pan and Translate shift eye and target together.
// SetDistanceCameraToTarget moves the eye and SetDistanceTargetToCamera moves the target: from (0,
// 0, 1), 3 along -z ends at (0, 0, -2).
TEST(Camera, MovementCases)
{
    const double r6 = std::sqrt(6.0);
    struct Row {
        const char* name;
        // Takes the camera by reference, since the checks afterwards read the same object. In the
        // spherical row the eye gets the turn that takes (1, 0, 0) to (0, 0, 1), which carries (0,
        // 0, 1) to (-1, 0, 0).
        std::function<void(Camera&)> act;
        MbCartPoint3D position;
        MbCartPoint3D target;
        MbVector3D up;
    };
    // All from the default camera: eye (0, 0, 1), target origin, up (0, 1, 0).
    const Row rows[] = {
        {"zoom 2 at distance 1", [](Camera& c) { c.SetZoom(2); }, {0, 0, 0.5}, {0, 0, 0}, {0, 1, 0}},
        {"orbit (0, 0)", [](Camera& c) { c.Orbit(0, 0); }, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
        {"orbit a quarter turn", [](Camera& c) { c.Orbit(Math::PI / 2, 0); }, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"orbit up a quarter turn", [](Camera& c) { c.Orbit(0, Math::PI / 2); }, {0, 1, 0}, {0, 0, 0}, {0, 0, -1}},
        {"pan right", [](Camera& c) { c.Pan(MbVector3D(1, 0, 0)); }, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"roll a quarter turn", [](Camera& c) { c.Roll(Math::PI / 2); }, {0, 0, 1}, {0, 0, 0}, {-1, 0, 0}},
        {"translate", [](Camera& c) { c.Translate(MbVector3D(1, 2, 3)); }, {1, 2, 4}, {1, 2, 3}, {0, 1, 0}},
        {"distance to target 4",
         [](Camera& c) { c.SetDistanceCameraToTarget(4); },
         {0, 0, 4},
         {0, 0, 0},
         {0, 1, 0}},
        {"target to distance 3",
         [](Camera& c) { c.SetDistanceTargetToCamera(3); },
         {0, 0, 1},
         {0, 0, -2},
         {0, 1, 0}},
        {"spherical: the right edge comes to the front",
         [](Camera& c) { c.RotateSpherical(MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)); },
         {-1, 0, 0},
         {0, 0, 0},
         {0, 1, 0}},
        {"orientation 7 does nothing",
         [](Camera& c) { c.SetViewOrientation(static_cast<Orientation>(7)); },
         {0, 0, 1},
         {0, 0, 0},
         {0, 1, 0}},
        {"transform by a move",
         [](Camera& c) {
             // A pure move shifts both points by 5 in y and leaves the up vector alone, as a
             // direction has no position.
             MbMatrix3D m;
             m.Move(0, 5, 0);
             c.Transform(m);
         },
         {0, 5, 1},
         {0, 5, 0},
         {0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        row.act(camera);
        ExpectNear(MbVector3D(camera.GetPosition()), MbVector3D(row.position));
        ExpectNear(MbVector3D(camera.GetTargetPosition()), MbVector3D(row.target));
        ExpectNear(camera.GetUpVector(), row.up);
    }

    // The eye already lies on the isometric direction, so it must come back to the same place,
    // with the distance 1000√3 kept.
    Camera far(MbCartPoint3D(1000, 1000, 1000), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    far.SetViewOrientation(IsoXYZView);
    ExpectNear(MbVector3D(far.GetPosition()), MbVector3D(1000, 1000, 1000), 1e-9);
    ExpectNear(far.GetUpVector(), MbVector3D(-1 / r6, 2 / r6, -1 / r6));

    // At distance 1 the table cannot tell dividing the distance by the zoom from setting it to 1 /
    // zoom. At distance 10 the first gives 5 and the second 0.5.
    Camera ten(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    ten.SetZoom(2);
    EXPECT_NEAR(ten.DistanceCameraToTarget(), 5.0, 1e-12);
    EXPECT_EQ(ten.GetTargetPosition(), MbCartPoint3D(0, 0, 0));
}

// Init from another camera takes over the eye, target and up but leaves the default up vector,
// while assignment copies that too. That is why c equals a and d equals b.
TEST(Camera, EqualityAlsoComparesTheDefaultUp)
{
    Camera a;
    Camera b;
    b.SetDefaultUpVector(MbVector3D(0, 0, 1));
    EXPECT_NE(a, b);
    Camera c;
    c.Init(b); // the default up vector is not taken
    EXPECT_EQ(a, c);
    Camera d;
    d = b;
    EXPECT_EQ(d, b);
}

// acos of a dot product rounded past ±1 must not leave NaN in the camera.
TEST(Camera, NearlyEqualDirectionsNeverGiveNaN)
{
    std::mt19937 random(9);
    std::normal_distribution<double> gauss;
    for (int n = 0; n < 500; ++n) {
        const MbVector3D d = Unit(gauss(random), gauss(random), gauss(random));
        Camera camera(MbCartPoint3D(0, 0, 0) + d, MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
        // About 1e-8 away from d, so the cosine of the angle between them differs from 1 by
        // roughly 1e-16, at the limit of double precision, where rounding can carry the dot
        // product past 1.
        const MbVector3D e = Unit(d.x + 1e-8 * gauss(random), d.y + 1e-8 * gauss(random), d.z);
        camera.SetPosition(MbCartPoint3D(0, 0, 0) + e * 2.0);
        // Crosses to the other side of the target, which brings the dot product close to -1, the
        // other end of the range of acos.
        camera.SetPosition(MbCartPoint3D(0, 0, 0) - e * 3.0);
        camera.Init(camera.GetPosition(), camera.GetTargetPosition(), camera.GetUpVector());
        ExpectFinite(camera);
    }
}

// Unlike Init, which finds a substitute, SetUpVector keeps the old up vector. (0, 0.001, 1) is
// about 0.001 rad off the view line, so nearly parallel counts as parallel.
TEST(Camera, UpAlongTheViewEitherWayIsIgnored)
{
    for (const MbVector3D& up : {MbVector3D(0, 0, -1), MbVector3D(0, 0, 3), MbVector3D(0, 0.001, 1)}) {
        Camera camera;
        camera.SetUpVector(up);
        EXPECT_EQ(camera.GetUpVector(), MbVector3D(0, 1, 0));
    }
}

// Lengths the camera cannot come back from are refused: nothing changes.
TEST(Camera, DegenerateDistancesChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with any bound, so a check written as length < epsilon would let it
    // through.
    for (const double length : {0.0, Math::lengthEpsilon / 2, -0.0, nan, inf}) {
        SCOPED_TRACE(length);
        Camera camera;
        camera.SetDistanceCameraToTarget(length);
        camera.SetDistanceTargetToCamera(length);
        EXPECT_EQ(camera, Camera());
    }
    // Zero would divide by zero, -2 would put the eye beyond the target, and 1e300 would shrink
    // the distance to 1e-300, far too short to recover a direction from.
    for (const double k : {0.0, -2.0, nan, inf, 1e300}) {
        SCOPED_TRACE(k);
        Camera camera;
        camera.SetZoom(k);
        EXPECT_EQ(camera, Camera());
    }
    // On its target the camera has no direction to scale.
    Camera onTarget(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1), MbVector3D(0, 1, 0));
    onTarget.SetDistanceCameraToTarget(5);
    onTarget.SetZoom(2);
    EXPECT_EQ(onTarget.GetPosition(), MbCartPoint3D(1, 1, 1));
    ExpectFinite(onTarget);
}
