// The camera processes on a real camera and viewport, without a context: pan keeps the grabbed
// point under the cursor, rotation turns about the box centre by the drag over the view size,
// zoom slides the target by the total vertical drag, the orbit's trackball angles and their
// replay, and views without pixels or wild input that must leave a finite camera.

#include "corelib/kernel/lyr_event.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcamera_p.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerarotate.h"
#include "interaction/lyr_prcamerazoom.h"

#include <zyn/box.h>
#include <zyn/constants.h>
#include <zyn/matrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

constexpr int kCpWidth = 800;
constexpr int kCpHeight = 600;

// A viewport of 800 x 600 pixels whose camera looks at `target` from `position`.
struct CpView {
    // A new viewport is 0 x 0: a size of 0 x 0 leaves it so.
    CpView(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up, int width = kCpWidth,
           int height = kCpHeight)
    {
        if (width != 0 || height != 0)
            viewport.SetSizeViewport(width, height, false);
        Cam().Init(position, target, up);
    }
    CpView(int width = kCpWidth, int height = kCpHeight)
        : CpView(MbCartPoint3D(0.0, 0.0, 100.0), MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0), width,
                 height)
    {
    }
    Camera& Cam() { return *viewport.GetCamera(); }

    Viewport viewport;
};

bool CpIsFinite(const MbCartPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool CpIsFinite(const Camera& camera)
{
    const MbVector3D& up = camera.GetUpVector();
    return CpIsFinite(camera.GetPosition()) && CpIsFinite(camera.GetTargetPosition()) &&
           CpIsFinite(MbCartPoint3D(up.x, up.y, up.z));
}

void CpExpectNear(const MbCartPoint3D& a, const MbCartPoint3D& b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void CpExpectSameView(const Camera& a, const Camera& b, double tolerance)
{
    CpExpectNear(a.GetPosition(), b.GetPosition(), tolerance, "position");
    CpExpectNear(a.GetTargetPosition(), b.GetTargetPosition(), tolerance, "target");
    const MbVector3D& ua = a.GetUpVector();
    const MbVector3D& ub = b.GetUpVector();
    CpExpectNear(MbCartPoint3D(ua.x, ua.y, ua.z), MbCartPoint3D(ub.x, ub.y, ub.z), tolerance, "up");
}

// Where an orthographic view of the given size shows the world point, in pixels from the top
// left: the view spans distance x tan(angle) world units from top to bottom.
MbCartPoint CpPixelOf(const Viewport& viewport, const MbCartPoint3D& world)
{
    const Camera& camera = *viewport.GetCamera();
    MbCartPoint3D eye = world;
    eye.Transform(camera.GetModelViewMatrix());
    const double unitsPerPixel = camera.DistanceCameraToTarget() * viewport.GetTangentCamera() / kCpHeight;
    return MbCartPoint(kCpWidth / 2.0 + eye.x / unitsPerPixel, kCpHeight / 2.0 - eye.y / unitsPerPixel);
}

// The camera turned about `centre` with the kernel's rotation, as a rotation process should.
void CpTurn(MbCartPoint3D& position, MbCartPoint3D& target, MbVector3D& up, const MbVector3D& axis, double angle,
            const MbCartPoint3D& centre)
{
    MbMatrix3D rotation;
    rotation.RotateAbout(axis, angle);
    MbVector3D p(centre, position);
    MbVector3D t(centre, target);
    p.Transform(rotation);
    t.Transform(rotation);
    up.Transform(rotation);
    position = centre + p;
    target = centre + t;
}

} // namespace

TEST(CameraPanTest, AGrabbedPointStaysUnderTheCursor)
{
    // An oblique camera, so that camera axes and world axes differ.
    CpView view(MbCartPoint3D(30.0, -40.0, 50.0), MbCartPoint3D(1.0, 2.0, 3.0), MbVector3D(0.0, 0.0, 1.0));
    PrCameraPan pan(&view.viewport);
    const MbCartPoint3D grabbed = view.Cam().GetTargetPosition(); // at the view centre
    CameraEvent event(kCpWidth / 2.0, kCpHeight / 2.0);
    pan.Activate(&event);
    // Repeated, outside the view, negative, and back again.
    for (const auto& [x, y] :
         {std::pair{410.0, 305.0}, {410.0, 305.0}, {730.5, 12.25}, {-250.0, 900.0}, {1e6, -3e5}, {400.0, 300.0}}) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        event.SetPosition(x, y);
        EXPECT_TRUE(pan.Motion(&event));
        const MbCartPoint pixel = CpPixelOf(view.viewport, grabbed);
        EXPECT_NEAR(pixel.x, x, 1e-6 * std::max(1.0, std::fabs(x)));
        EXPECT_NEAR(pixel.y, y, 1e-6 * std::max(1.0, std::fabs(y)));
    }
    CpExpectNear(view.Cam().GetTargetPosition(), grabbed, 1e-9, "back at the start");
}

TEST(CameraRotateTest, TurnsAboutTheBoxCentreByTheDragOverTheViewSize)
{
    struct Row {
        const char* m_name;
        double m_dx;
        double m_dy;
        bool m_emptyBox;
        double m_a; // about the up vector
        double m_b; // about the side axis
    };
    const std::vector<Row> rows = {
        {"right and down", 80.0, 60.0, false, -0.8, 0.8},
        {"purely horizontal", -200.0, 0.0, false, 2.0, 0.0},
        {"an empty box turns about the origin", 40.0, -30.0, true, -0.4, -0.4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        CpView view(MbCartPoint3D(10.0, 20.0, 110.0), MbCartPoint3D(1.0, 2.0, 4.0), MbVector3D(0.0, 1.0, 0.0));
        PrCameraRotate rotate(&view.viewport);
        CameraEvent event(300.0, 200.0);
        MbCartPoint3D centre(0.0, 0.0, 0.0);
        if (!row.m_emptyBox) {
            event.SetBoundingBox(MbCube(MbCartPoint3D(-1.0, 0.0, 2.0), MbCartPoint3D(3.0, 4.0, 6.0)));
            centre = MbCartPoint3D(1.0, 2.0, 4.0);
        }
        rotate.Activate(&event);
        MbCartPoint3D position = view.Cam().GetPosition();
        MbCartPoint3D target = view.Cam().GetTargetPosition();
        MbVector3D up = view.Cam().GetUpVector();
        const double distance = std::sqrt(position.DistanceToPoint2(centre));

        event.SetPosition(300.0 + row.m_dx, 200.0 + row.m_dy);
        ASSERT_TRUE(rotate.Motion(&event));

        CpTurn(position, target, up, MbVector3D(up), row.m_a, centre);
        CpTurn(position, target, up, (-MbVector3D(position, target)) | up, row.m_b, centre);
        const Camera expected(position, target, up);
        CpExpectSameView(view.Cam(), expected, 1e-9);
        EXPECT_NEAR(std::sqrt(view.Cam().GetPosition().DistanceToPoint2(centre)), distance, 1e-9);
    }
}

TEST(CameraRotateTest, ASecondMotionTurnsOnlyByTheStepSinceThePrevious)
{
    CpView view;
    PrCameraRotate rotate(&view.viewport);
    CpView reference;
    PrCameraRotate once(&reference.viewport);
    CameraEvent event(400.0, 300.0);
    rotate.Activate(&event);
    once.Activate(&event);
    event.SetPosition(440.0, 300.0);
    rotate.Motion(&event);
    event.SetPosition(480.0, 300.0);
    rotate.Motion(&event);
    once.Motion(&event);
    // Two steps about the same up vector add up to the one step.
    CpExpectSameView(view.Cam(), reference.Cam(), 1e-9);
}

TEST(CameraZoomTest, TheTargetSlidesByTheTotalVerticalDrag)
{
    CpView view; // 100 units from its target
    PrCameraZoom zoom(&view.viewport);
    CameraEvent event(400.0, 300.0);
    zoom.Activate(&event);
    struct Step {
        double m_y;
        double m_targetZ; // the target on the line of sight, from the camera at z 100
    };
    // dy = 0.5 (50 units), dy = 0.99 (stays where the previous motion put it), dy = -1 (200
    // units), and back at the start.
    for (const Step& step : {Step{150.0, 50.0}, Step{3.0, 50.0}, Step{600.0, -100.0}, Step{300.0, 0.0}}) {
        SCOPED_TRACE(step.m_y);
        event.SetPosition(123.0, step.m_y);
        EXPECT_TRUE(zoom.Motion(&event));
        CpExpectNear(view.Cam().GetTargetPosition(), MbCartPoint3D(0.0, 0.0, step.m_targetZ), 1e-9, "target");
        CpExpectNear(view.Cam().GetPosition(), MbCartPoint3D(0.0, 0.0, 100.0), 0.0, "position");
    }
    // Just below 0.99 still moves (truncated pixels: 3.9 is 3).
    event.SetPosition(400.0, 4.0);
    zoom.Motion(&event);
    EXPECT_NEAR(view.Cam().GetTargetPosition().z, 100.0 - 100.0 * (8.0 / 600.0), 1e-9);
    event.SetPosition(400.0, 3.9);
    zoom.Motion(&event);
    EXPECT_NEAR(view.Cam().GetTargetPosition().z, 100.0 - 100.0 * (8.0 / 600.0), 1e-9);
}

TEST(CameraZoomTest, TheGuardsLetOnlyTheAllowedDragsThrough)
{
    struct Row {
        const char* m_name;
        double m_maxZoomFactor;
        double m_distance; // camera to target
        double m_y;
        bool m_moves;
    };
    const double aspect = 800.0 / 600.0;
    const std::vector<Row> rows = {
        {"aspect at the maximum: an upward drag is refused", aspect, 100.0, 150.0, false},
        {"aspect at the maximum: a downward drag goes through", aspect, 100.0, 600.0, true},
        {"aspect below the maximum: upward refused", 10.0, 100.0, 150.0, false},
        {"aspect above the maximum: upward goes through", 1.3, 100.0, 150.0, true},
        {"camera within 1e-7 of its target: refused", 1e-6, 5e-8, 600.0, false},
        {"just beyond 1e-7: moves", 1e-6, 2e-7, 600.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        // The camera at the origin looking down -z.
        CpView view(MbCartPoint3D(0.0, 0.0, 0.0), MbCartPoint3D(0.0, 0.0, -1.0), MbVector3D(0.0, 1.0, 0.0));
        view.Cam().InitTarget(MbCartPoint3D(0.0, 0.0, -row.m_distance));
        PrCameraZoom zoom(&view.viewport);
        zoom.SetMaxZoomFactor(row.m_maxZoomFactor);
        EXPECT_EQ(zoom.GetMaxZoomFactor(), row.m_maxZoomFactor);
        CameraEvent event(400.0, 300.0);
        zoom.Activate(&event);
        event.SetPosition(400.0, row.m_y);
        EXPECT_TRUE(zoom.Motion(&event));
        const double dy = 1.0 - 2.0 * row.m_y / 600.0;
        const double z = row.m_moves ? -(row.m_distance - row.m_distance * dy) : -row.m_distance;
        EXPECT_NEAR(view.Cam().GetTargetPosition().z, z, 1e-12 * row.m_distance);
    }
}

TEST(CameraZoomTest, ADuplicateKeepsTheLineOfSightButNotTheCursor)
{
    CpView view;
    PrCameraZoom zoom(&view.viewport);
    zoom.SetMaxZoomFactor(0.5);
    CameraEvent event(400.0, 150.0); // dy would be 0 for the original here
    zoom.Activate(&event);
    const std::unique_ptr<Process> copy(zoom.Duplicate());
    auto* duplicate = dynamic_cast<PrCameraZoom*>(copy.get());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->GetMaxZoomFactor(), 0.5);
    EXPECT_EQ(duplicate->GetViewport(), &view.viewport);
    // The duplicate's start point is 0, so the same position is a drag of 0.5 for it.
    EXPECT_TRUE(duplicate->Motion(&event));
    CpExpectNear(view.Cam().GetTargetPosition(), MbCartPoint3D(0.0, 0.0, 50.0), 1e-9, "duplicate");
    EXPECT_TRUE(zoom.Motion(&event));
    CpExpectNear(view.Cam().GetTargetPosition(), MbCartPoint3D(0.0, 0.0, 0.0), 1e-9, "original");
}

TEST(CameraOrbitTest, TheLiftAndTheTurnBounds)
{
    const MbCartPoint3D centre = lyr_OrbitLift(MbCartPoint(0.0, 0.0), false);
    EXPECT_EQ(centre, MbCartPoint3D(0.0, 0.0, 1.0));
    const MbCartPoint3D rim = lyr_OrbitLift(MbCartPoint(3.0, -4.0), true);
    EXPECT_DOUBLE_EQ(rim.x, 0.6);
    EXPECT_DOUBLE_EQ(rim.y, -0.8);
    EXPECT_EQ(rim.z, 0.0);
    // The height is rounded to float only when asked.
    const MbCartPoint inside(0.3, 0.1);
    const double z = std::sqrt(1.0 - (0.3 * 0.3 + 0.1 * 0.1));
    EXPECT_EQ(lyr_OrbitLift(inside, false).z, z);
    EXPECT_EQ(lyr_OrbitLift(inside, true).z, static_cast<double>(static_cast<float>(z)));

    const double low = static_cast<double>(0.999f);
    const double high = static_cast<double>(1.001f);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(lyr_OrbitTurn(low), 0.0);
    EXPECT_EQ(lyr_OrbitTurn(high), 0.0);
    EXPECT_EQ(lyr_OrbitTurn(1.0), 0.0);
    EXPECT_EQ(lyr_OrbitTurn(std::nextafter(low, 0.0)), std::acos(std::nextafter(low, 0.0)));
    EXPECT_GT(lyr_OrbitTurn(std::nextafter(low, 0.0)), 0.0);
    EXPECT_EQ(lyr_OrbitTurn(std::nextafter(low, inf)), 0.0);
    EXPECT_EQ(lyr_OrbitTurn(std::nextafter(high, 0.0)), 0.0);
    // Past the upper bound acos has no value; squared sums of a unit vector never get there.
    EXPECT_TRUE(std::isnan(lyr_OrbitTurn(std::nextafter(high, inf))));
    // The double 0.999 lies below the float bound.
    EXPECT_EQ(lyr_OrbitTurn(0.999), std::acos(0.999));
    EXPECT_DOUBLE_EQ(lyr_OrbitTurn(0.0), Math::PI / 2.0);
}

TEST(CameraOrbitTest, AHorizontalDragFromTheCentreOrbitsAboutTheUpVector)
{
    CpView view;
    CpView reference;
    PrCameraOrbit orbit(&view.viewport);
    CameraEvent event(400.0, 300.0);
    orbit.Activate(&event);
    event.SetPosition(480.0, 300.0); // 0.2 in normalised coordinates
    EXPECT_TRUE(orbit.Motion(&event));
    double first = 1.0;
    double second = 1.0;
    double third = 1.0;
    orbit.GetAngles(first, second, third);
    EXPECT_DOUBLE_EQ(first, -(Math::PI / 2.0) * 90.0 * 0.2);
    EXPECT_EQ(second, 0.0);
    EXPECT_EQ(third, 0.0);
    reference.Cam().Orbit(first * Math::PI / 180.0, 0.0);
    CpExpectSameView(view.Cam(), reference.Cam(), 1e-12);
}

TEST(CameraOrbitTest, ADragToTheCornerUsesTheRim)
{
    CpView view;
    PrCameraOrbit orbit(&view.viewport);
    CameraEvent event(400.0, 300.0);
    orbit.Activate(&event);
    event.SetPosition(800.0, 0.0); // (1, 1): lifted to (0.707, 0.707, 0)
    orbit.Motion(&event);
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    orbit.GetAngles(first, second, third);
    // Axis (-0.707, 0.707, 0): both orbit angles acos(0.5) times 90 x sqrt(2), no roll.
    const double expected = -(Math::PI / 3.0) * 90.0 * std::sqrt(2.0);
    EXPECT_NEAR(first, expected, 1e-12);
    EXPECT_NEAR(second, expected, 1e-12);
    EXPECT_EQ(third, 0.0);
    EXPECT_TRUE(CpIsFinite(view.Cam()));
}

TEST(CameraOrbitTest, TheAnglesReplayTheLastTurnAndOutliveDeactivation)
{
    CpView view;
    PrCameraOrbit orbit(&view.viewport);
    // Round the view's centre, so that the turn has a roll as well.
    CameraEvent event(600.0, 300.0);
    orbit.Activate(&event);
    event.SetPosition(580.0, 220.0);
    orbit.Motion(&event);
    const Camera beforeLast(view.Cam());
    event.SetPosition(540.0, 160.0);
    orbit.Motion(&event);
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    orbit.GetAngles(first, second, third);
    EXPECT_NE(first, 0.0);
    EXPECT_NE(second, 0.0);
    EXPECT_NE(third, 0.0);
    // What a continuous spin applies again.
    Camera replay(beforeLast);
    replay.Orbit(first * Math::PI / 180.0, second * Math::PI / 180.0);
    replay.Roll(third * Math::PI / 180.0);
    CpExpectSameView(view.Cam(), replay, 1e-12);

    // The same position again: no turn, camera and angles as they were.
    const Camera afterLast(view.Cam());
    orbit.Motion(&event);
    CpExpectSameView(view.Cam(), afterLast, 0.0);
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    orbit.GetAngles(a, b, c);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    EXPECT_EQ(c, third);

    // Kept through deactivation, activation and duplication; gone after ResetAngles.
    orbit.Deactivate();
    orbit.Activate(&event);
    orbit.GetAngles(a, b, c);
    EXPECT_EQ(a, first);
    const std::unique_ptr<Process> copy(orbit.Duplicate());
    auto* duplicate = dynamic_cast<PrCameraOrbit*>(copy.get());
    ASSERT_NE(duplicate, nullptr);
    duplicate->GetAngles(a, b, c);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    EXPECT_EQ(c, third);
    EXPECT_STREQ(duplicate->GetMetaObject()->GetClassName(), "PrCameraOrbit");
    orbit.ResetAngles();
    orbit.GetAngles(a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
}

TEST(CameraOrbitTest, ADragAlongARayOutsideTheCircleDoesNotTurn)
{
    // Every position on such a ray lifts to one rim point, give or take rounding; the rounding
    // must not read as a turn.
    CpView view;
    const Camera start(view.Cam());
    PrCameraOrbit orbit(&view.viewport);
    int motions = 0;
    // Whole pixels on rays from the view's centre, from just outside the circle on.
    for (const auto& [dx, dy] : {std::pair{3, 4}, {-1, 1}, {7, -2}, {-5, -9}, {1, 0}}) {
        const double rate = std::hypot(dx / 400.0, dy / 300.0);
        const int first = static_cast<int>(1.0 / rate) + 1;
        CameraEvent event(400.0 + dx * first, 300.0 - dy * first);
        orbit.Activate(&event);
        for (int k = first + 1; k <= first + 59; ++k) {
            event.SetPosition(400.0 + dx * k, 300.0 - dy * k);
            orbit.Motion(&event);
            ++motions;
        }
    }
    EXPECT_EQ(motions, 5 * 59);
    CpExpectSameView(view.Cam(), start, 0.0);
    double first = 1.0;
    double second = 1.0;
    double third = 1.0;
    orbit.GetAngles(first, second, third);
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(second, 0.0);
    EXPECT_EQ(third, 0.0);
}

namespace {

enum CpKind { CpPan, CpZoom, CpRotate, CpOrbit };

std::unique_ptr<Process> CpMake(CpKind kind, Viewport* viewport)
{
    switch (kind) {
    case CpPan:
        return std::make_unique<PrCameraPan>(viewport);
    case CpZoom:
        return std::make_unique<PrCameraZoom>(viewport);
    case CpRotate:
        return std::make_unique<PrCameraRotate>(viewport);
    case CpOrbit:
        return std::make_unique<PrCameraOrbit>(viewport);
    }
    return nullptr;
}

const char* CpName(CpKind kind)
{
    static const char* const names[] = {"pan", "zoom", "rotate", "orbit"};
    return names[kind];
}

} // namespace

TEST(CameraProcessesTest, AViewWithoutPixelsNeverLosesTheCamera)
{
    // A new viewport is 0 x 0; a height set to 0 is stored as 1, so only negative heights reach
    // the processes.
    const std::vector<std::pair<int, int>> sizes = {{0, 0}, {0, 600}, {-10, 600}, {800, -4}};
    for (const auto& [width, height] : sizes) {
        for (CpKind kind : {CpPan, CpZoom, CpRotate, CpOrbit}) {
            SCOPED_TRACE(::testing::Message() << CpName(kind) << " in " << width << " x " << height);
            CpView view(width, height);
            const Camera before(view.Cam());
            const std::unique_ptr<Process> process = CpMake(kind, &view.viewport);
            CameraEvent event(100.0, 100.0);
            event.SetBoundingBox(MbCube(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(1.0, 1.0, 1.0)));
            process->Activate(&event);
            for (const auto& [x, y] : {std::pair{300.0, 50.0}, {-7.0, 1e9}}) {
                event.SetPosition(x, y);
                const bool moved = process->Motion(&event);
                if (kind == CpPan || kind == CpRotate) {
                    EXPECT_FALSE(moved);
                    CpExpectSameView(view.Cam(), before, 0.0);
                }
                EXPECT_TRUE(CpIsFinite(view.Cam()));
            }
        }
    }
}

TEST(CameraProcessesTest, WildInputLeavesAFiniteCamera)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (CpKind kind : {CpPan, CpZoom, CpRotate, CpOrbit}) {
        SCOPED_TRACE(CpName(kind));
        CpView view;
        const std::unique_ptr<Process> process = CpMake(kind, &view.viewport);
        // Deactivated and moved before any activation.
        process->Deactivate();
        CameraEvent event(-5e8, 7e8);
        process->Motion(&event);
        process->Activate(&event);
        for (const auto& [x, y] : {std::pair{-1e12, 3e12},
                                   {-1e12, 3e12},
                                   {1e300, -1e300},
                                   {nan, 5.0},
                                   {400.0, inf},
                                   {-1.0, -1.0},
                                   {3e9, -3e9}}) {
            event.SetPosition(x, y);
            process->Motion(&event);
            EXPECT_TRUE(CpIsFinite(view.Cam())) << x << ", " << y;
        }
        // A process event that is not a camera event changes nothing.
        const Camera before(view.Cam());
        ProcessEvent other(ProcessEvent::Timer);
        process->Activate(&other);
        process->Motion(&other);
        process->Activate(nullptr);
        process->Motion(nullptr);
        CpExpectSameView(view.Cam(), before, 0.0);
        process->Deactivate();
    }
}
