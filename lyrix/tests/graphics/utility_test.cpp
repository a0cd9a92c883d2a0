/*
 * Checks the easing curve, the conversions between quaternions and matrices, and the animated
 * change from one camera to another. The numeric tests compare results with hand-worked values or
 * with rotations built by the kernel. Tests on the fixture swap the animation clock for a counter
 * that jumps 16 ms per reading, so their step counts do not depend on the machine's speed. A
 * recorder receives the draw events and copies the camera at each one, and the tests then examine
 * that list. The counter is global, so the fixture resets it before a test and puts the earlier
 * clock back afterwards.
 */
#include "graphics/lyr_utility.h"
#include "graphics/lyr_utility_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_object.h"
#include "graphics/lyr_camera.h"

#include <gtest/gtest.h>

#include <zyn/constants.h>
#include <zyn/matrix.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace LYR;

namespace {

// ---- quaternions and matrices ---------------------------------------------------------------

struct Quaternion {
    // Order x, y, z, w: the scalar part is last, so the identity is {0, 0, 0, 1}.
    double q[4];
};

// The axis may have any nonzero length, because the by-value copy is normalised first. The half
// angle goes into the sine and cosine: a turn of 1.0 about y gives about (0, 0.479, 0, 0.878).
Quaternion FromAxisAngle(MbVector3D axis, double angle)
{
    axis.Normalize();
    const double s = std::sin(angle / 2);
    return {{axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)}};
}

// The kernel's rotation as 16 doubles.
std::vector<double> RotationMatrix(const MbVector3D& axis, double angle)
{
    MbMatrix3D m;
    m.RotateAbout(axis, angle);
    // Copied out because the matrix's own storage ends with this function.
    return std::vector<double>(m.GetData(), m.GetData() + 16);
}

void ExpectMatrixNear(const double* actual, const double* expected, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// ---- the animation --------------------------------------------------------------------------

// A clock that moves on by a fixed step at every reading.
std::int64_t g_now = 0;
// Nanoseconds added per reading; left at zero, the clock would stand still.
std::int64_t g_tick = 0;
std::int64_t SteppingClock()
{
    // The sum is stored before it is returned, so the first reading after a reset is already one
    // tick. It also means that g_now stays at its start value exactly when nobody has read the
    // clock.
    return g_now += g_tick;
}

class ClockFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Globals outlive a test, so without this reset the readings would carry on from the test
        // before.
        g_now = 0;
        g_tick = 16 * 1000 * 1000; // 16 ms per reading
        // The setter hands back the clock it replaces. TearDown needs it, or tests outside this
        // fixture would go on running on stepped time.
        m_previous = detail::lyr_SetAnimationClock(SteppingClock);
    }
    void TearDown() override { detail::lyr_SetAnimationClock(m_previous); }

    detail::AnimationClock m_previous = nullptr;
};

// Records the camera at every draw event it is sent.
class Recorder : public Object
{
public:
    // Only the pointer is kept: the camera must outlive the recorder, and it must be the same
    // object the transition writes to.
    explicit Recorder(const Camera* camera) : m_camera(camera) {}

    bool OnEvent(ProcessEvent* event) override
    {
        if (event->GetType() == ProcessEvent::Draw) {
            // The type check above makes this cast valid. An empty region is expected with each
            // draw event.
            EXPECT_TRUE(static_cast<DrawEvent*>(event)->GetRegion().IsEmpty());
            // A copy is needed, since the transition goes on changing the same camera after this
            // event returns.
            m_steps.push_back(*m_camera);
        }
        return Object::OnEvent(event);
    }

    const Camera* m_camera;
    std::vector<Camera> m_steps;
};

Camera MakeCamera(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up)
{
    Camera camera;
    camera.Init(position, target, up);
    return camera;
}

// Where p lies along the segment a -> b, as a fraction; its distance from the segment's line.
void ProjectOnSegment(const MbCartPoint3D& p, const MbCartPoint3D& a, const MbCartPoint3D& b, double* fraction,
                      double* offLine)
{
    // The points a and b must differ, otherwise ab * ab is zero and both results become NaN. For a
    // = (0, 0, 10), b = (4, -2, 40) and p = (2, -1, 25) the fraction is 0.5 and the distance 0.
    const MbVector3D ab = b - a;
    const MbVector3D ap = p - a;
    *fraction = (ap * ab) / (ab * ab);
    *offLine = (ap - ab * *fraction).Length();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(EaseInEaseOut, Values)
{
    // a, b and c are the lengths of the accelerating, even and decelerating parts. With 0.25, 0.5,
    // 0.25 the speed is 2 / 1.5 = 1.3333. Acceleration therefore covers 0.25 * 0.5 * 1.3333 =
    // 0.1667, and at t = 0.875 the part still to go is 1.3333 * 0.125 * 0.125 / 0.5 = 0.041667,
    // which leaves 0.958333.
    struct Row {
        const char* name;
        float t, a, b, c;
        float expected;
    };
    // v = 2 / (2b + a + c): the speed of the even part.
    const Row rows[] = {
        {"start", 0.0f, 0.49f, 0.02f, 0.49f, 0.0f},
        {"middle", 0.5f, 0.49f, 0.02f, 0.49f, 0.5f},
        {"end", 1.0f, 0.49f, 0.02f, 0.49f, 1.0f},
        {"end of acceleration", 0.25f, 0.25f, 0.5f, 0.25f, 0.25f * 0.5f * (2.0f / 1.5f)},
        {"inside the even part", 0.5f, 0.25f, 0.5f, 0.25f, 0.5f},
        {"half way through deceleration", 0.875f, 0.25f, 0.5f, 0.25f, 0.958333f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(Utility::EaseInEaseOut(row.t, row.a, row.b, row.c), row.expected, 1e-6f) << row.name;
}

TEST(EaseInEaseOut, RisesFromZeroToOneWithoutGoingBack)
{
    // The three parts of each shape add up to 1, so t = 1 falls at the end of the deceleration.
    const float shapes[][3] = {{0.49f, 0.02f, 0.49f}, {0.1f, 0.8f, 0.1f}, {0.3f, 0.3f, 0.4f}};
    for (const auto& shape : shapes) {
        float previous = 0.0f;
        for (int i = 0; i <= 1000; ++i) {
            const float e = Utility::EaseInEaseOut(i / 1000.0f, shape[0], shape[1], shape[2]);
            // The small slack allows for single-precision rounding between neighbouring samples.
            // The upper limit below has no slack: an eased value above 1 would carry an
            // interpolation past its end.
            ASSERT_GE(e, previous - 1e-6f) << "t = " << i / 1000.0f;
            ASSERT_LE(e, 1.0f);
            previous = e;
        }
        // After the loop this holds the value for t = 1.
        EXPECT_NEAR(previous, 1.0f, 1e-5f);
    }
}

TEST(CameraMatrix, RowsAreTheCameraAxesAndTranslation)
{
    double m[16];
    // Target at the origin, eye on +z, up +y: the frame looks down -z.
    Utility::GetMatrixFromCamera(MbVector3D(0, 0, 0), MbVector3D(0, 0, 5), MbVector3D(0, 2, 0), MbVector3D(1, 2, 3),
                                 m);
    // The third row is the unit vector from (0, 0, 5) to the origin. The first is up x third: (0,
    // 1, 0) x (0, 0, -1) = (-1, 0, 0). The input lengths 5 and 2 must not show, and the
    // translation fills the last row.
    const double expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1};
    ExpectMatrixNear(m, expected, 1e-12);
}

// The identity needs no rounding, so both directions are held to equal values instead of a
// tolerance.
TEST(Quaternion, IdentityBothWays)
{
    double m[16];
    const double identity[4] = {0, 0, 0, 1};
    Utility::QuaternionToMatrix(identity, m);
    ExpectMatrixNear(m, MbMatrix3D::identity.GetData(), 0.0);
    double q[4];
    Utility::MatrixToQuaternion(MbMatrix3D::identity.GetData(), q);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q[i], identity[i]);
}

// The conversions agree with the kernel's rotations, including half turns, where the trace is
// not positive and each of the three axes leads in turn.
TEST(Quaternion, RoundTripOverRotations)
{
    // The trace of the 3x3 part is 1 + 2 cos(angle): -1 for the half turns, about -0.6 for 2.5,
    // and nearly 3 for 1e-3, where the vector part of the quaternion almost vanishes.
    std::vector<std::pair<MbVector3D, double>> rotations = {
        {{1, 0, 0}, Math::PI}, {{0, 1, 0}, Math::PI}, {{0, 0, 1}, Math::PI}, {{1, 1, 0}, 0.9 * Math::PI},
        {{0, 1, 1}, 2.5},      {{1, 0, 1}, -2.5},     {{1, 2, 3}, 1e-3},
    };
    // A fixed seed repeats the same sequence, so a failing case comes back on the next run.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-Math::PI, Math::PI);
    for (int i = 0; i < 500; ++i)
        rotations.push_back({{coordinate(random), coordinate(random), coordinate(random)}, angle(random)});

    for (const auto& [axis, theta] : rotations) {
        // Adds the axis and angle to any failure message below, since the random cases have no
        // names.
        SCOPED_TRACE(::testing::Message()
                     << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << "), angle " << theta);
        const std::vector<double> rotation = RotationMatrix(axis, theta);
        double q[4];
        Utility::MatrixToQuaternion(rotation.data(), q);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-6);
        double back[16];
        Utility::QuaternionToMatrix(q, back);
        // One component passes through single precision on the half-turn side.
        ExpectMatrixNear(back, rotation.data(), 1e-6);

        // The same rotation as an axis and angle, up to the quaternion's sign.
        const Quaternion expected = FromAxisAngle(axis, theta);
        // q and -q describe the same rotation, and the conversion may return either. A negative
        // dot product means the opposite one came back, so it is flipped before the components are
        // compared.
        const double sign =
            (q[0] * expected.q[0] + q[1] * expected.q[1] + q[2] * expected.q[2] + q[3] * expected.q[3]) < 0 ? -1.0
                                                                                                            : 1.0;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(sign * q[k], expected.q[k], 1e-6) << "component " << k;
    }
}

TEST(Quaternion, TransitionEndsAndMiddle)
{
    // Both rotations share one axis, so points on the arc between them are turns about y by an
    // angle from 0.2 to 1.8.
    const Quaternion from = FromAxisAngle(MbVector3D(0, 1, 0), 0.2);
    const Quaternion to = FromAxisAngle(MbVector3D(0, 1, 0), 1.8);
    double r[4];
    Utility::TransitionQuaternion(from.q, to.q, 0.0f, r);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], from.q[i], 1e-12);
    Utility::TransitionQuaternion(from.q, to.q, 1.0f, r);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], to.q[i], 1e-12);
    // Half way along the arc is the rotation by the mean angle.
    Utility::TransitionQuaternion(from.q, to.q, 0.5f, r);
    // The mean of 0.2 and 1.8 is 1.0. A plain average of the components would have a length of
    // only cos 0.4, about 0.92, and would miss this value.
    const Quaternion middle = FromAxisAngle(MbVector3D(0, 1, 0), 1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], middle.q[i], 1e-9);
    // Equal ends, and the result may be written over an input.
    double same[4] = {from.q[0], from.q[1], from.q[2], from.q[3]};
    // The arc here has zero length, so a formula that divides by the sine of the arc would produce
    // NaN. The array is both first input and output, so no input may be read after its element is
    // overwritten.
    Utility::TransitionQuaternion(same, from.q, 0.3f, same);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(same[i], from.q[i], 1e-12);
}

// ---------------------------------------------------------------------------------------------

TEST_F(ClockFixture, EqualCamerasSendOneDrawEventAndLeaveTheCamera)
{
    const Camera view = MakeCamera(MbCartPoint3D(3, 4, 5), MbCartPoint3D(1, 1, 1), MbVector3D(0, 1, 0));
    // Deliberately unlike the view, so that writing the view into the camera would show up as a
    // change.
    Camera camera = MakeCamera(MbCartPoint3D(9, 9, 9), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
    const Camera before = camera;
    Recorder recorder(&camera);
    Utility::SmoothTransition(view, view, &camera, &recorder, 1.0f);
    EXPECT_EQ(recorder.m_steps.size(), 1u);
    EXPECT_EQ(camera, before);
    // The receiver of draw events is optional; a null one is accepted.
    Utility::SmoothTransition(view, view, &camera, nullptr, 1.0f);
    EXPECT_EQ(camera, before);
    EXPECT_EQ(g_now, 0) << "no clock reading for equal cameras";
}

TEST_F(ClockFixture, TransitionsEndAtTheDestination)
{
    struct Row {
        const char* name;
        Camera from;
        Camera to;
        float duration;
    };
    const MbCartPoint3D origin(0, 0, 0);
    const MbVector3D y(0, 1, 0);
    // The half turn is the awkward case: a straight line between the two eyes would run through
    // the target. The last three rows give durations that cannot serve as a divisor or a limit;
    // every ordered comparison with NaN is false, so a check for "zero or less" alone would let it
    // through.
    const Row rows[] = {
        {"quarter turn about the target", MakeCamera({0, 0, 10}, origin, y), MakeCamera({10, 0, 0}, origin, y),
         1.0f},
        {"half turn about the target", MakeCamera({0, 0, 10}, origin, y), MakeCamera({0, 0, -10}, origin, y), 0.5f},
        {"roll only", MakeCamera({0, 0, 10}, origin, y), MakeCamera({0, 0, 10}, origin, {1, 0, 0}), 0.3f},
        {"turn, zoom and pan", MakeCamera({5, 5, 5}, {1, 0, 0}, {0, 0, 1}), MakeCamera({-2, 30, 1}, {0, 2, 0}, y),
         2.0f},
        {"straight move", MakeCamera({0, 0, 10}, origin, y), MakeCamera({4, 2, 30}, {4, 2, 0}, y), 1.0f},
        {"zero duration", MakeCamera({0, 0, 10}, origin, y), MakeCamera({10, 0, 0}, origin, y), 0.0f},
        {"negative duration", MakeCamera({0, 0, 10}, origin, y), MakeCamera({10, 0, 0}, origin, y), -1.0f},
        {"NaN duration", MakeCamera({0, 0, 10}, origin, y), MakeCamera({10, 0, 0}, origin, y), std::nanf("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera = row.from;
        Recorder recorder(&camera);
        Utility::SmoothTransition(row.from, row.to, &camera, &recorder, row.duration);
        EXPECT_EQ(camera, row.to);
        // At least one computed step and the destination itself. It is an ASSERT because back() on
        // an empty list is undefined.
        ASSERT_GE(recorder.m_steps.size(), 2u);
        EXPECT_EQ(recorder.m_steps.back(), row.to);
        // Every step is a proper camera on the way.
        for (const Camera& step : recorder.m_steps) {
            const MbCartPoint3D& p = step.GetPosition();
            // Catches NaN or infinity from a division by the duration or from a direction that has
            // collapsed.
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << ::testing::PrintToString(step);
        }
    }
}

TEST_F(ClockFixture, ZeroDurationTakesOneStep)
{
    const Camera from = MakeCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const Camera to = MakeCamera({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    Camera camera = from;
    Recorder recorder(&camera);
    Utility::SmoothTransition(from, to, &camera, &recorder, 0.0f);
    // The steps are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(recorder.m_steps.size(), 2u);
    // The first step is computed by interpolation and only comes close to the destination; the
    // second is the destination itself.
    EXPECT_NEAR(recorder.m_steps[0].GetPosition().DistanceToPoint(to.GetPosition()), 0.0, 1e-4);
    EXPECT_EQ(recorder.m_steps[1], to);
}

// Same direction and up: eye and target slide along straight lines, each at the same fraction.
TEST_F(ClockFixture, StraightMoveKeepsEyeAndTargetInStep)
{
    // Both cameras look along -z. The eye's distance grows from 10 to 40 while the target moves by
    // (4, -2, 0); at one half the eye is at (2, -1, 25) and the target at (2, -1, 0).
    const Camera from = MakeCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const Camera to = MakeCamera({4, -2, 40}, {4, -2, 0}, {0, 1, 0});
    Camera camera = from;
    Recorder recorder(&camera);
    Utility::SmoothTransition(from, to, &camera, &recorder, 1.0f);
    ASSERT_GT(recorder.m_steps.size(), 10u);
    double previous = 0.0;
    // The final step, which is the destination itself, is left out.
    for (std::size_t i = 0; i + 1 < recorder.m_steps.size(); ++i) {
        const Camera& step = recorder.m_steps[i];
        double eyeFraction, eyeOff, targetFraction, targetOff;
        ProjectOnSegment(step.GetPosition(), from.GetPosition(), to.GetPosition(), &eyeFraction, &eyeOff);
        ProjectOnSegment(step.GetTargetPosition(), from.GetTargetPosition(), to.GetTargetPosition(),
                         &targetFraction, &targetOff);
        EXPECT_NEAR(eyeOff, 0.0, 1e-9) << "step " << i;
        EXPECT_NEAR(targetOff, 0.0, 1e-9) << "step " << i;
        EXPECT_NEAR(eyeFraction, targetFraction, 1e-6) << "step " << i;
        // Easing changes the pace but may never send the eye backwards.
        EXPECT_GE(eyeFraction, previous) << "step " << i;
        previous = eyeFraction;
    }
}

// While turning, the eye keeps to the interpolated distance from the target and the up vector
// stays a unit vector across the view.
TEST_F(ClockFixture, TurningStepsAreProperCameras)
{
    // A quarter turn about y while the distance doubles from 10 to 20, so rotation and zoom are
    // checked together.
    const Camera from = MakeCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const Camera to = MakeCamera({20, 0, 0}, {0, 0, 0}, {0, 1, 0});
    Camera camera = from;
    Recorder recorder(&camera);
    Utility::SmoothTransition(from, to, &camera, &recorder, 1.0f);
    ASSERT_GT(recorder.m_steps.size(), 10u);
    double previousDistance = 10.0;
    for (const Camera& step : recorder.m_steps) {
        SCOPED_TRACE(::testing::PrintToString(step));
        const MbVector3D view = step.GetTargetPosition() - step.GetPosition();
        const MbVector3D& up = step.GetUpVector();
        EXPECT_NEAR(up.Length(), 1.0, 1e-6);
        // The view vector is not normalised, so this dot product scales with a distance of up to
        // 20.
        EXPECT_NEAR(up * view, 0.0, 1e-6);
        // The distance may only grow, apart from rounding, and must not overshoot 20.
        EXPECT_GE(view.Length(), previousDistance - 1e-5);
        EXPECT_LE(view.Length(), 20.0 + 1e-9);
        previousDistance = view.Length();
    }
}

// The animation's time runs from its own start: a process that has been up for fifty days
// animates in as many steps as one just started.
TEST_F(ClockFixture, StepsDoNotCoarsenWithUptime)
{
    const Camera from = MakeCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const Camera to = MakeCamera({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    std::size_t steps[2];
    // The first factor is 64-bit because the product, 4.32e15, would overflow int. After fifty
    // days a float counting seconds can only move in steps of 0.5 s, and a 32-bit count of
    // milliseconds has already wrapped.
    const std::int64_t starts[2] = {0, std::int64_t(50) * 24 * 3600 * 1000000000};
    for (int i = 0; i < 2; ++i) {
        // Replaces the fixture's zero start; the tick stays at 16 ms for both passes.
        g_now = starts[i];
        Camera camera = from;
        Recorder recorder(&camera);
        Utility::SmoothTransition(from, to, &camera, &recorder, 1.0f);
        steps[i] = recorder.m_steps.size();
    }
    // 0.9 s left after the first step's head start, at 16 ms per step.
    EXPECT_GE(steps[0], 50u);
    // 0.9 s at 16 ms makes about 56 steps, so the bound of 50 leaves some room. The two runs must
    // match exactly, since they see the same differences between readings.
    EXPECT_EQ(steps[1], steps[0]);
}

TEST(SmoothTransition, NullCameraAsserts)
{
    const Camera a;
    const Camera b = MakeCamera({1, 2, 3}, {0, 0, 0}, {0, 1, 0});
    // The null receiver is allowed, as the equal-camera test shows, so the null camera is what has
    // to raise the exception.
    EXPECT_THROW(Utility::SmoothTransition(a, b, nullptr, nullptr, 1.0f), AssertionViolationException);
}

// With the real clock the transition ends too, after steps of its own.
TEST(SmoothTransition, RealClockEnds)
{
    const Camera from = MakeCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const Camera to = MakeCamera({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    Camera camera = from;
    Recorder recorder(&camera);
    Utility::SmoothTransition(from, to, &camera, &recorder, 0.2f);
    EXPECT_EQ(camera, to);
    // A zero duration gives exactly two steps, so more than two shows that real time was spent in
    // between.
    EXPECT_GT(recorder.m_steps.size(), 2u);
}
