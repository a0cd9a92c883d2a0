// The viewport's size, signal and colour rules without an OpenGL context (the graphics context
// tests cover it on a context).

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_image.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "graphics/lyr_viewport_p.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using LYR::Size;
using LYR::Viewport;

// Runs f and returns the text of the assertion it raises, so a test can match the failed condition
// at the start of the message. Another exception type is not caught here and travels on to the
// test itself.
std::string lyr_AssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LYR::AssertionViolationException& e) {
        // The return type is std::string, so the characters are copied out before the exception
        // object ends with this handler.
        return e.message().c_str();
    }
    return "";
}

// Pins the values the later tests start from. The aspect ratio reads 1.0 while the stored size is
// still 0 by 0, so before the first resize it is a preset and not width divided by height.
TEST(Viewport, ANewViewport)
{
    Viewport viewport;
    EXPECT_TRUE(viewport.IsOrthographicProjection());
    EXPECT_DOUBLE_EQ(viewport.GetCameraAngle(), 35.0);
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToNearClippingPlane(), 0.1);
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToFarClippingPlane(), 500.0);
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 1.0);
    EXPECT_DOUBLE_EQ(viewport.GetScale(), 1.0);
    EXPECT_EQ(viewport.GetViewportSize(), Size(0, 0));
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    EXPECT_NE(viewport.GetCamera(), nullptr);
}

TEST(Viewport, SizeRulesAndTheSignal)
{
    Viewport viewport;
    std::vector<Size> sizes;
    // Connected before the first resize, so that the list holds all the signals in order. The
    // lambda takes the size as its argument, which lets the test check what was announced as well
    // as how often.
    ASSERT_TRUE(LYR::Object::Connect(&viewport, &Viewport::ViewportSizeModified, &viewport,
                                     [&](const Size& size) { sizes.push_back(size); }));
    // A height of 0 is stored as 1, which keeps the aspect ratio finite: 800 / 1 = 800.
    viewport.SetSizeViewport(800, 0, false);
    EXPECT_EQ(viewport.GetViewportSize(), Size(800, 1));
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 800.0);
    // The requested height (0) is compared with the stored one (1): it runs again.
    viewport.SetSizeViewport(800, 0, false);
    viewport.SetSizeViewport(700, 350, true); // no context: stored and signalled only
    // Both sides equal the stored 700 by 350, so this call sends nothing. That is why four further
    // calls after the first resize are not seen: the list ends at three entries for four calls.
    viewport.SetSizeViewport(700, 350, true);
    EXPECT_THAT(sizes, ::testing::ElementsAre(Size(800, 1), Size(800, 1), Size(700, 350)));
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 2.0);
    // The ratio is already 2.0 here, so a matrix rebuilt from it could differ from the stored one.
    // Equality after the update shows that the call returned without touching it.
    const MbMatrix3D before = viewport.GetProjectionMatrix();
    viewport.UpdateProjectionMatrix(); // no context: nothing
    EXPECT_EQ(viewport.GetProjectionMatrix(), before);
}

TEST(Viewport, TheBackgroundColourIsStoredWithoutAContext)
{
    Viewport viewport;
    viewport.SetBackgroundColour(LYR::Color()); // invalid: nothing
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    // An options dialog sets it with no context current: stored for the next frame, no failure.
    EXPECT_NO_THROW(viewport.SetBackgroundColour(LYR::Color(10, 20, 30, 255)));
    EXPECT_EQ(viewport.GetBackgroundColour(), LYR::Color(10, 20, 30, 255));
    EXPECT_NO_THROW(viewport.ClearColor());
    // Storing a colour and clearing work without a context, but initialising insists on one. The
    // failure must be the assertion on ctx, raised before any OpenGL call is made.
    EXPECT_THAT(lyr_AssertionText([&] { viewport.InitOpenGl(); }), ::testing::StartsWith("ctx != nullptr"));
}

// The four background states without a context: none, colour, gradient, image (which waits for
// its first draw to upload). Nothing here needs or touches OpenGL.
TEST(Viewport, BackgroundStatesWithoutAContext)
{
    Viewport viewport;
    EXPECT_EQ(viewport.GetBackgroundView(), nullptr);
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());

    viewport.SetGradientBackgroundColour(LYR::Color(255, 0, 0, 255), LYR::Color(0, 0, 255, 255));
    // The view comes back through a base pointer, so the cast proves which kind was installed. The
    // pointer is also kept to show below that an invalid colour leaves the very same object in
    // place.
    auto* gradient = dynamic_cast<LYR::GradientBackgroundView*>(viewport.GetBackgroundView());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetTopColour(), LYR::Color(255, 0, 0, 255));
    EXPECT_EQ(gradient->GetBottomColour(), LYR::Color(0, 0, 255, 255));
    viewport.SetBackgroundColour(LYR::Color()); // invalid: the gradient stays
    EXPECT_EQ(viewport.GetBackgroundView(), gradient);
    // Drawing without a context has to return early. The program flag staying false shows that the
    // build was put off and not marked as done.
    EXPECT_NO_THROW(viewport.OGLDrawBackground());
    EXPECT_FALSE(gradient->IsProgramBuilt());

    // A valid colour replaces the gradient, and the view getter returns null again. From here on
    // the gradient pointer is no longer used.
    viewport.SetBackgroundColour(LYR::Color(1, 2, 3, 4));
    EXPECT_EQ(viewport.GetBackgroundView(), nullptr);
    EXPECT_EQ(viewport.GetBackgroundColour(), LYR::Color(1, 2, 3, 4));

    // One pixel of 24 bits needs exactly three bytes, the smallest picture that can be loaded.
    const unsigned char bits[3] = {10, 20, 30};
    LYR::Image image;
    ASSERT_TRUE(image.Init(1, 1, LYR::Image::Bits24, bits));
    EXPECT_TRUE(viewport.LoadBackgroundImage(image));
    auto* picture = dynamic_cast<LYR::BackgroundView*>(viewport.GetBackgroundView());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->IsTextureLoaded());
    // The image also drops the colour (1, 2, 3, 4) set just before. Colour and view exclude each
    // other, so the drawing code has a single background to consider.
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    EXPECT_NO_THROW(viewport.OGLDrawBackground());
    // A file that cannot be loaded reports false and leaves the current picture alone. The next
    // line compares pointers, so replacing the view with an equal one would fail too.
    EXPECT_FALSE(viewport.LoadBackgroundImage("/nonexistent/folder/background.png"));
    EXPECT_EQ(viewport.GetBackgroundView(), picture);

    // Deleting the image leads to the state with no background at all. The colour that was valid
    // before the image does not come back.
    viewport.DeleteBackgroundImage();
    EXPECT_EQ(viewport.GetBackgroundView(), nullptr);
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    EXPECT_NO_THROW(viewport.ClearColor());
}

} // namespace

namespace {

using LYR::Camera;

// Checks the derived values before any size is known. Both culling ratios divide by the view's
// longer side, and with a 0 by 0 view they are reported as infinity until a resize supplies a side
// to divide by.
TEST(Viewport, DefaultsOfTheCompleteViewport)
{
    Viewport viewport;
    EXPECT_EQ(viewport.GetSelectionAreaSize(), 4);
    EXPECT_EQ(viewport.GetPixelCullingSize(), 15);
    EXPECT_EQ(viewport.GetStaticPixelCullingRatio(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(viewport.GetDynamicPixelCullingRatio(), std::numeric_limits<double>::infinity());
    // The tangent is taken of the full 35 degrees, about 0.7002, in the default orthographic mode.
    // The fitting and conversion tests below build their expected numbers on it.
    EXPECT_DOUBLE_EQ(viewport.GetTangentCamera(), std::tan(35.0 * Math::DEGRAD));
    EXPECT_EQ(viewport.GetProjectionMatrix(), MbMatrix3D());
    // The default camera is the viewport's child.
    EXPECT_EQ(static_cast<LYR::Object*>(viewport.GetCamera())->GetParent(), &viewport);
}

TEST(Viewport, SizeTableWithSignalsAndRatios)
{
    // The signal count is a running total over one shared viewport, and a row may depend on the
    // size its predecessor stored. Rows therefore cannot be reordered or removed without
    // recounting.
    struct Row {
        const char* name;
        int width, height;
        int signals; // signals so far
        LYR::Size stored;
        // The culling size as a percentage of the longer side. For 800 by 1 it is 15 / 800 * 100 =
        // 1.875, for 300 by 600 it is 2.5, and for -20 by 10 the larger number is 10, which gives
        // 150.
        double staticRatio;
    };
    const Row rows[] = {
        {"zero height", 800, 0, 1, {800, 1}, 15.0 / 800 * 100},
        {"zero height again runs again", 800, 0, 2, {800, 1}, 15.0 / 800 * 100},
        {"taller than wide", 300, 600, 3, {300, 600}, 15.0 / 600 * 100},
        {"the same size", 300, 600, 3, {300, 600}, 15.0 / 600 * 100},
        {"negative kept", -20, 10, 4, {-20, 10}, 15.0 / 10 * 100},
    };
    Viewport viewport;
    int signals = 0;
    ASSERT_TRUE(LYR::Object::Connect(&viewport, &Viewport::ViewportSizeModified, &viewport,
                                     [&](const Size&) { ++signals; }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        viewport.SetSizeViewport(row.width, row.height, false);
        EXPECT_EQ(signals, row.signals);
        EXPECT_EQ(viewport.GetViewportSize(), row.stored);
        EXPECT_DOUBLE_EQ(viewport.GetStaticPixelCullingRatio(), row.staticRatio);
        // The dynamic ratio is twice the static one, so 3.75 goes with 1.875 in the first row.
        EXPECT_DOUBLE_EQ(viewport.GetDynamicPixelCullingRatio(), 2 * row.staticRatio);
        // The cast forces a floating point division; with integers 300 / 600 would be 0. The
        // negative row expects -20 / 10 = -2, so the sign of a stored width reaches the ratio.
        EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(),
                         static_cast<double>(row.stored.GetWidth()) / row.stored.GetHeight());
    }
    // A new culling size is applied to the stored size at once, with no resize needed: 30 / 10 *
    // 100 = 300.
    viewport.SetPixelCullingSize(30);
    EXPECT_DOUBLE_EQ(viewport.GetStaticPixelCullingRatio(), 30.0 / 10 * 100);
}

TEST(Viewport, Conversions)
{
    Viewport viewport;
    viewport.SetSizeViewport(800, 400, false);
    // Looking down -z with y up makes the screen axes agree with world x and y, so the expected
    // vectors can be written without a rotation.
    viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    // World units per pixel in the plane through the target. The visible height there is 10 * tan
    // 35, about 7.0, spread over 400 pixels, which gives about 0.0175.
    const double k = 10 * std::tan(35.0 * Math::DEGRAD) / 400;
    EXPECT_EQ(viewport.PositionMouseToVector(400, 200), MbVector3D(0, 0, 0));
    // The pixel lies 100 to the right of the centre (400, 200) and 100 above it. Screen y grows
    // downwards, so the smaller y turns into a positive component.
    EXPECT_EQ(viewport.PositionMouseToVector(500, 100), MbVector3D(100 * k, 100 * k, 0));
    // The fractions mean pixel (600, 100): 0.75 * 800 and 0.25 * 400. That is 200 right of the
    // centre and 100 above it.
    EXPECT_EQ(viewport.NormalizedPositionMouseToVector(0.75, 0.25), MbVector3D(200 * k, 100 * k, 0));
    // The top left pixel becomes (-1, 1) and the far corner (1, -1), so y is flipped here. The
    // normalised mouse position below keeps y downwards: 100 / 400 = 0.25.
    EXPECT_EQ(viewport.ScreenPointToOpenGLScreen(0, 0), MbCartPoint(-1, 1));
    EXPECT_EQ(viewport.ScreenPointToOpenGLScreen(800, 400), MbCartPoint(1, -1));
    EXPECT_EQ(viewport.NormalizedMousePosition(200, 100), MbCartPoint(0.25, 0.25));
    // With a 0 by 0 view there is nothing to divide by, and the result is the origin instead of an
    // infinity.
    Viewport empty;
    EXPECT_EQ(empty.NormalizedMousePosition(5, 5), MbCartPoint(0, 0));
}

// Identity projection: world and screen meet through the camera alone; w = 0 writes (0, 0, 0).
TEST(Viewport, ScreenWorldRoundTripWithoutAContext)
{
    Viewport viewport;
    viewport.SetSizeViewport(200, 100, false);
    const MbCartPoint3D world(0.25, -0.5, 0.5); // in front of the default camera at z 1
    MbCartPoint3D screen;
    // With the identity projection x gives (0.25 + 1) / 2 * 200 = 125 and y gives (-0.5 + 1) / 2 *
    // 100 = 25. This y counts from the bottom edge.
    viewport.WorldPointToScreenPoint(world, screen);
    EXPECT_NEAR(screen.x, 125.0, 1e-12);
    EXPECT_NEAR(screen.y, 25.0, 1e-12);
    MbCartPoint3D back;
    // The way back expects y from the top edge, hence 100 - 25 = 75. Passing screen.y unchanged
    // would return the point mirrored in y.
    viewport.ScreenPointToWorldPoint(MbCartPoint3D(screen.x, 100 - screen.y, screen.z), back);
    EXPECT_NEAR(back.x, world.x, 1e-12);
    EXPECT_NEAR(back.y, world.y, 1e-12);
    EXPECT_NEAR(back.z, world.z, 1e-12);
    MbCartPoint3D parallel;
    // The pixel is the centre of the view, not the one that world projects to. Just the depth is
    // compared, because the result has to lie in the plane through world that is parallel to the
    // screen.
    viewport.ConvertScreenPointToParallelScreenPlane(MbCartPoint(100, 50), world, parallel);
    EXPECT_NEAR(parallel.z, world.z, 1e-12);
}

TEST(Viewport, ClippingFit)
{
    // The two distances are what the fit should store for the box, given the projection mode.
    struct Row {
        const char* name;
        bool orthographic;
        MbCube box;
        double nearDistance, farDistance;
    };
    // Camera at (0, 0, 10) looking at the origin.
    const double r = std::sqrt(3.0); // half the diagonal of the cube of side 2
    // With a box, the fit takes the distance to its centre and allows 1.1 half diagonals on both
    // sides: 10 - 1.905 = 8.095 and 10 + 1.905 = 11.905. An empty box gives half and all of the
    // camera distance. Around the eye the orthographic near becomes -1.905, while perspective
    // needs a positive one and takes the smaller of 2.5 and 0.0173.
    const Row rows[] = {
        {"empty box", true, MbCube(), 5.0, 10.0},
        {"cube at the target", true, MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1)), 10 - 1.1 * r,
         10 + 1.1 * r},
        {"orthographic around the eye keeps its near", true,
         MbCube(MbCartPoint3D(-1, -1, 9), MbCartPoint3D(1, 1, 11)), 0 - 1.1 * r, 1.1 * r},
        {"perspective around the eye", false, MbCube(MbCartPoint3D(-1, -1, 9), MbCartPoint3D(1, 1, 11)),
         std::min(10 * 0.25, r * 0.01), 1.1 * r},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport;
        // The mode is set before the fit because the near distance depends on it; the last two
        // rows share a box and differ in that alone.
        viewport.SetOrthographicProjection(row.orthographic);
        viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        viewport.SetDistanceClippingPlane(row.box);
        EXPECT_NEAR(viewport.GetDistanceToNearClippingPlane(), row.nearDistance, 1e-12);
        EXPECT_NEAR(viewport.GetDistanceToFarClippingPlane(), row.farDistance, 1e-12);
    }

    Viewport viewport;
    // The sign is dropped, so -600 is stored as 600. That makes 600 the bound which the near plane
    // must stay below in the next call.
    EXPECT_TRUE(viewport.SetDistanceToFarClippingPlane(-600));
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToFarClippingPlane(), 600.0);
    // Near must be less than far; equality is refused too, and the old 0.1 remains.
    EXPECT_FALSE(viewport.SetDistanceToNearClippingPlane(600));
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToNearClippingPlane(), 0.1);
    EXPECT_TRUE(viewport.SetDistanceToNearClippingPlane(-2));
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToNearClippingPlane(), 2.0);
    // With near now at 2, a far distance of 1 would turn the range around, so it is refused.
    EXPECT_FALSE(viewport.SetDistanceToFarClippingPlane(1));
}

// Works through the fit case by case with one box, whose centre (1, 2, 2) is the expected target.
// The sub-blocks give each case a fresh viewport, because a fit starts from the camera the last
// one left.
TEST(Viewport, ZoomToFit)
{
    const MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 4, 4)); // diagonal 6
    {
        Viewport viewport;
        // A factor of 0 moves the target to the centre and shifts the eye with it, leaving
        // direction and distance as they were.
        viewport.ZoomToFit(box, 0.0);
        Camera* camera = viewport.GetCamera();
        EXPECT_EQ(camera->GetTargetPosition(), MbCartPoint3D(1, 2, 2));
        EXPECT_EQ(camera->GetPosition(), MbCartPoint3D(1, 2, 3)); // distance 1 kept
    }
    {
        // Square view, orthographic, looking down -z: the box's 4 high side spans 85 % of the
        // visible height d * tan 35.
        Viewport viewport;
        // The distance is 4 / (0.85 * 0.7002), about 6.72. The 2 wide side would need half of
        // that, so the height decides.
        viewport.ZoomToFit(box, 1.8);
        EXPECT_NEAR(viewport.GetCamera()->DistanceCameraToTarget(), 4 / (0.85 * std::tan(35.0 * Math::DEGRAD)), 1e-12);
        EXPECT_EQ(viewport.GetCamera()->GetTargetPosition(), MbCartPoint3D(1, 2, 2));
    }
    {
        // A tall view is limited by its width: the 2 wide side spans 85 % of a third of the height.
        Viewport viewport;
        viewport.SetSizeViewport(200, 600, false);
        // At 200 by 600 the visible width is d * tan 35 / 3. Fitting the width 2 into 85 % of it
        // gives 6 / (0.85 * 0.7002), about 10.08, more than the 6.72 the height asks for.
        viewport.ZoomToFit(box, 1.8);
        EXPECT_NEAR(viewport.GetCamera()->DistanceCameraToTarget(), 6 / (0.85 * std::tan(35.0 * Math::DEGRAD)), 1e-12);
    }
    {
        // Perspective: the near face's corners (2 above the axis, 2 nearer than the centre) touch
        // 85 % of the half angle.
        Viewport viewport;
        viewport.SetOrthographicProjection(false);
        viewport.ZoomToFit(box, 1.8);
        // Perspective uses half the camera angle, 17.5 degrees, so k is about 0.268. The eye must
        // be 2 / k, about 7.46, from the near face, and that face is 2 in front of the centre:
        // about 9.46 in total.
        const double k = 0.85 * std::tan(17.5 * Math::DEGRAD);
        EXPECT_NEAR(viewport.GetCamera()->DistanceCameraToTarget(), 2 / k + 2, 1e-12);
        EXPECT_EQ(viewport.GetCamera()->GetTargetPosition(), MbCartPoint3D(1, 2, 2));
    }
    {
        // A larger factor, a farther camera.
        Viewport near, far;
        near.ZoomToFit(box, 1.8);
        far.ZoomToFit(box, 3.6);
        EXPECT_NEAR(far.GetCamera()->DistanceCameraToTarget(), 2 * near.GetCamera()->DistanceCameraToTarget(), 1e-12);
    }
    {
        // One point: the camera moves there, the distance stays (a distance of 0 would be final).
        Viewport viewport;
        // A single point has no extent, so the fitted distance would come out as 0, from which no
        // later scaling could recover.
        viewport.ZoomToFit(MbCube(MbCartPoint3D(5, 5, 5), MbCartPoint3D(5, 5, 5)), 1.8);
        EXPECT_EQ(viewport.GetCamera()->GetTargetPosition(), MbCartPoint3D(5, 5, 5));
        EXPECT_DOUBLE_EQ(viewport.GetCamera()->DistanceCameraToTarget(), 1.0);
        viewport.ZoomToFit(MbCube(), 1.8); // empty: nothing
        EXPECT_EQ(viewport.GetCamera()->GetTargetPosition(), MbCartPoint3D(5, 5, 5));
    }
}

// A box with a non-finite coordinate is treated as empty: the camera stays finite and a good box
// fits afterwards.
TEST(Viewport, ZoomToFitIgnoresNonFiniteBoxes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each coordinate of this box is finite, but high minus low overflows to infinity. Testing the
    // corners alone would let it through, so the diagonal has to be checked as well.
    const double huge = std::numeric_limits<double>::max();
    // The corners are set as a host would, past the constructor's ordering.
    const auto corners = [](const MbCartPoint3D& low, const MbCartPoint3D& high) {
        // Starts from the empty box and assigns the corners directly, which leaves NaN and
        // infinite values exactly as written.
        MbCube box;
        box.pmin = low;
        box.pmax = high;
        return box;
    };
    struct Row {
        const char* name;
        MbCube box;
    };
    const Row rows[] = {
        {"all NaN", corners(MbCartPoint3D(nan, nan, nan), MbCartPoint3D(nan, nan, nan))},
        {"one NaN", corners(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, nan, 1))},
        {"+inf", corners(MbCartPoint3D(0, 0, 0), MbCartPoint3D(inf, 1, 1))},
        {"-inf..+inf", corners(MbCartPoint3D(-inf, -inf, -inf), MbCartPoint3D(inf, inf, inf))},
        {"a diagonal beyond double", corners(MbCartPoint3D(-huge, -huge, -huge), MbCartPoint3D(huge, huge, huge))},
    };
    const MbCube good(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 4, 4));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport;
        Camera* camera = viewport.GetCamera();
        const MbCartPoint3D position = camera->GetPosition();
        // Both ways through the fit are tried, since a factor of 0 moves the camera without
        // computing a distance and could let a bad centre in by itself.
        viewport.ZoomToFit(row.box, 1.8);
        viewport.ZoomToFit(row.box, 0.0);
        EXPECT_EQ(camera->GetPosition(), position);
        EXPECT_EQ(camera->GetTargetPosition(), MbCartPoint3D(0, 0, 0));
        // A NaN left in the camera would show up here, because the fit builds on its present
        // direction. The result must be the same 6.72 as for an untouched camera.
        viewport.ZoomToFit(good, 1.8);
        EXPECT_EQ(camera->GetTargetPosition(), MbCartPoint3D(1, 2, 2));
        EXPECT_NEAR(camera->DistanceCameraToTarget(), 4 / (0.85 * std::tan(35.0 * Math::DEGRAD)), 1e-12);
    }
}

// A camera handed in belongs to its engine: replacing it, or the viewport's end, leaves it be.
TEST(Viewport, SetCameraDeletesOnlyItsOwnCamera)
{
    // Declared outside the inner block so that it outlives the viewport and can be used after it.
    Camera engineCamera;
    bool defaultGone = false;
    {
        Viewport viewport;
        // The default camera reports its own end through the signal. Its pointer cannot be used
        // for that check once the camera has been deleted.
        ASSERT_TRUE(LYR::Object::Connect(viewport.GetCamera(), &LYR::Node::NodeDestroyed, &viewport,
                                         [&] { defaultGone = true; }));
        // Null is ignored, so a viewport keeps a camera at this point and callers can go on using
        // the getter.
        viewport.SetCamera(nullptr);
        EXPECT_NE(viewport.GetCamera(), nullptr);
        viewport.SetCamera(&engineCamera);
        EXPECT_TRUE(defaultGone);
        EXPECT_EQ(viewport.GetCamera(), &engineCamera);
        Camera other;
        viewport.SetCamera(&other);
        // The other camera is declared after the viewport and is destroyed before it. Handing the
        // engine's camera back first keeps the viewport from ending with a pointer to a dead
        // object. Both are stack objects, so deleting either would break the test.
        viewport.SetCamera(&engineCamera);
    }
    // Still alive and usable after the viewport is gone.
    engineCamera.SetZoom(2);
    EXPECT_DOUBLE_EQ(engineCamera.DistanceCameraToTarget(), 0.5);
}

// Input that cannot be used: an odd number of coordinates is refused by an assertion, while a
// camera without a direction is tolerated.
TEST(Viewport, BadInputWithoutAContext)
{
    Viewport viewport;
    EXPECT_THAT(lyr_AssertionText([&] {
                    (void)viewport.UnProject(std::vector<int>{1, 2, 3}, 0);
                }),
                ::testing::StartsWith("(size % 2) == 0"));
    // Degenerate views change nothing and leave nothing undefined.
    viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport.SetDistanceClippingPlane(MbCube());
    // The empty box takes half the camera distance as near, and that distance is 0 here.
    EXPECT_EQ(viewport.GetDistanceToNearClippingPlane(), 0.0);
    MbCartPoint3D world(1, 1, 1);
    viewport.ScreenPointToWorldPoint(MbCartPoint3D(0, 0, 0.5), world);
    // No particular point is required, since eye and target coincide and no direction exists. The
    // values just have to stay finite.
    EXPECT_TRUE(std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z));
}

} // namespace
