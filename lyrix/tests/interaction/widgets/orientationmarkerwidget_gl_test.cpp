// The orientation marker on a compatibility context, drawn by the graphics renderer into an
// 800 x 600 target: only its corner square differs from the background, the square follows the
// corner and the viewport's size, the axes point the camera's way, and the OpenGL state is left as
// it was. Then a scene engine with the marker under the root: neither the root's box nor the
// scene's container takes any of the triad.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "opengl/lyr_opengl.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_absrenderer.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <zyn/matrix.h>
#include <zyn/placement.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

// Draws into an offscreen target, reads the pixels back and reduces them to a bounding box or to
// counts by colour, so the checks rest on what reached the framebuffer. One fixture drives a
// GraphicsRenderer directly, with its own content and camera; the other prepares just a context
// and a target, and its test builds a GraphicsSceneEngine and pumps events until the tree has been
// taken in. Both need the context current and the target bound before anything is drawn. The
// marker's rectangle is computed during a drawing, so tests draw first and ask for it afterwards.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// With both ends inclusive a width is x1 - x0 + 1. The widget's GetCornerRect has exclusive far
// edges instead: its 670 to 800 covers the pixels 670 to 799 here.
struct Rect {
    int x0, y0, x1, y1; // inclusive pixel bounds
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Rect's namespace;
// without it PrintToString would show raw bytes.
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "x " << r.x0 << "-" << r.x1 << ", y " << r.y0 << "-" << r.y1;
}

// The whole target as RGBA rows from the bottom.
class Frame
{
public:
    // Takes whatever framebuffer is bound for reading, so a Frame must be built after the drawing
    // and with the target bound. Rows of four-byte pixels need no padding under the default pack
    // alignment, which lets At compute offsets from the width alone.
    Frame() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight * 4)
    {
        ::glFinish();
        ::glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    // There is no range check: x must lie in 0 to 799 and y in 0 to 599, with y = 0 the bottom
    // row. Alpha is dropped.
    [[nodiscard]] std::array<int, 3> At(int x, int y) const
    {
        // Pixel (735, 65) begins at byte (65 * 800 + 735) * 4 = 210940.
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    // The bounds of the pixels unlike `background`; x1 < x0 when there are none.
    [[nodiscard]] Rect Differing(const std::array<int, 3>& background) const
    {
        // Starts inverted, so that the first differing pixel sets all four bounds. If there is
        // none, x1 stays -1, which the tests read as nothing drawn.
        Rect r{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) != background) {
                    r.x0 = std::min(r.x0, x);
                    r.y0 = std::min(r.y0, y);
                    r.x1 = std::max(r.x1, x);
                    r.y1 = std::max(r.y1, y);
                }
        return r;
    }

private:
    std::vector<unsigned char> m_pixels;
};

bool operator==(const Rect& a, const Rect& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Shared edges count as inside. The empty result of Differing, {800, 600, -1, -1}, passes as well,
// so being inside does not by itself prove that anything was drawn.
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

const std::array<int, 3> kBackground{40, 60, 90};

class OrientationMarkerGLTest : public lyr_test::GLTest
{
protected:
    OrientationMarkerGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before a context is made.
        if (HasFatalFailure())
            return;
        // The framebuffer object needs a current context, so this comes before the target and the
        // renderer.
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kWidth, kHeight, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
        m_content = std::make_unique<SceneContent>();
        m_renderer = std::make_unique<GraphicsRenderer>();
        m_renderer->SetRenderContainer(m_content->GetContainer());
        m_renderer->SetTempObjsContainer(std::make_shared<RenderContainer>());
        m_renderer->Initialize();
        m_viewport = m_renderer->GetViewport();
        // Front view: x to the right, y up, z towards the viewer.
        m_viewport->GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        m_viewport->SetOrthographicProjection(true);
        m_viewport->SetSizeViewport(kWidth, kHeight, true);
        // Must be the colour that DrawnSquare compares with, or the whole viewport would count as
        // drawn.
        m_viewport->SetBackgroundColour(Color(kBackground[0], kBackground[1], kBackground[2], 255));
        m_marker = m_renderer->GetOrientationMarker();
        ASSERT_NE(m_marker, nullptr);
    }

    // GoogleTest calls this even when SetUp stopped early, hence the null check. The renderer is
    // shut down and released before the content whose container it was given, and all of it goes
    // while m_context still exists.
    void TearDown() override
    {
        if (m_renderer)
            m_renderer->Shutdown();
        m_renderer.reset();
        m_content.reset();
        m_target.reset();
    }

    // Measures everything that is not background, not just the marker: the result is the triad's
    // box only while the content is empty.
    Rect DrawnSquare()
    {
        m_renderer->DoRender();
        return Frame().Differing(kBackground);
    }

    // Declared first and so destroyed last, after the members that hold OpenGL objects.
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    std::unique_ptr<SceneContent> m_content;
    std::unique_ptr<GraphicsRenderer> m_renderer;
    // Not owned: this and m_marker come from m_renderer and are used only while it lives.
    Viewport* m_viewport = nullptr;
    OrientationMarkerWidget* m_marker = nullptr;
};

TEST_F(OrientationMarkerGLTest, OnlyTheCornerSquareIsDrawnAndItFollowsCornerAndSize)
{
    const Rect bottomRight = DrawnSquare();
    EXPECT_TRUE(Inside(bottomRight, Rect{670, 0, 799, 129})) << ::testing::PrintToString(bottomRight);
    // An empty drawing would give -1 - 800 = -801 here, so this also shows that something was
    // drawn.
    EXPECT_GT(bottomRight.x1 - bottomRight.x0, 60) << "the triad fills much of its square";
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    m_marker->GetCornerRect(x0, y0, x1, y1);
    // The square has a side of 130: 800 - 130 = 670. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_TRUE((Rect{x0, y0, x1, y1} == Rect{670, 0, 800, 130}));

    int emitted = 0;
    // The lambda holds a reference to a local, so the corner must not change again once this test
    // has returned.
    Object::Connect(m_marker, &OrientationMarkerWidget::CornerModified, m_marker,
                    [&](OrientationMarkerWidget::Corner) { ++emitted; });
    m_marker->SetCorner(OrientationMarkerWidget::TopLeft);
    // Checked with no event processing in between: the signal has to arrive during SetCorner.
    EXPECT_EQ(emitted, 1);
    const Rect topLeft = DrawnSquare();
    EXPECT_TRUE(Inside(topLeft, Rect{0, 470, 129, 599})) << ::testing::PrintToString(topLeft);
    // The same triad, moved.
    EXPECT_EQ(topLeft.x1 - topLeft.x0, bottomRight.x1 - bottomRight.x0);
    // Offsets from each square's own lower left corner; the top left one begins at x = 0 and y =
    // 600 - 130 = 470. Equal offsets and widths mean the triad was shifted by whole pixels and not
    // rescaled.
    EXPECT_EQ(topLeft.x0 - 0, bottomRight.x0 - 670);
    EXPECT_EQ(topLeft.y0 - 470, bottomRight.y0 - 0);

    // A resize moves the square at the next drawing: top left is now lower.
    m_viewport->SetSizeViewport(600, 400, true);
    const Rect resized = DrawnSquare();
    // The square now spans y from 400 - 130 = 270 to 399. Differing still scans all 800 x 600
    // pixels, so the check also requires that the earlier triad at y 470 to 599 has been wiped.
    EXPECT_TRUE(Inside(resized, Rect{0, 270, 129, 399})) << ::testing::PrintToString(resized);
    m_marker->SetCorner(OrientationMarkerWidget::TopRight);
    const Rect topRight = DrawnSquare();
    EXPECT_TRUE(Inside(topRight, Rect{470, 270, 599, 399})) << ::testing::PrintToString(topRight);

    // A viewport narrower than the square still gets one (x0 below 0 on the right-hand side).
    m_viewport->SetSizeViewport(100, 400, true);
    m_marker->SetCorner(OrientationMarkerWidget::BottomRight);
    (void)DrawnSquare();
    m_marker->GetCornerRect(x0, y0, x1, y1);
    // The side stays 130 even where it does not fit: 100 - 130 = -30 on the left, with the right
    // edge still on the viewport's.
    EXPECT_TRUE((Rect{x0, y0, x1, y1} == Rect{-30, 0, 100, 130}));

    m_marker->SetVisible(false);
    m_viewport->SetSizeViewport(kWidth, kHeight, true);
    EXPECT_LT(DrawnSquare().x1, 0) << "hidden, nothing is drawn";
}

// Front view: red (X) reaches out to the right of the ball, green (Y) upwards, and blue (Z),
// pointing at the viewer, stays inside the ball's disc: the rotation signs.
TEST_F(OrientationMarkerGLTest, TheAxesPointTheCamerasWay)
{
    m_renderer->DoRender();
    const Frame frame;
    // The square's centre, (670 + 800) / 2 = 735 and (0 + 130) / 2 = 65, where the triad's origin
    // is expected.
    const int cx = 735;
    const int cy = 65;
    int redRight = 0, redLeft = 0, greenUp = 0, greenDown = 0, blue = 0, blueOutside = 0, yellow = 0;
    for (int y = 0; y < 130; ++y) {
        for (int x = 670; x < 800; ++x) {
            const std::array<int, 3> p = frame.At(x, y);
            const int dx = x - cx;
            const int dy = y - cy;
            // A channel dominates when it is above 60 and more than twice each of the others plus
            // 20, so shading can darken an axis without changing its class. For example (150, 40,
            // 30) is red, since 150 > 100 and 150 > 80.
            if (p[0] > 60 && p[0] > 2 * p[1] + 20 && p[0] > 2 * p[2] + 20) {
                // The comparison adds 0 or 1. Pixels with dx from -8 to 10 count for neither side,
                // which leaves out the surroundings of the ball.
                redRight += dx > 10;
                redLeft += dx < -8;
                // The whole red axis, letter included, has to keep to a band of 12 pixels either
                // side of the centre line; a tilted axis, or one swapped with Y, would leave it.
                EXPECT_LE(std::abs(dy), 12) << "red at " << x << ", " << y;
            } else if (p[1] > 60 && p[1] > 2 * p[0] + 20 && p[1] > 2 * p[2] + 20) {
                greenUp += dy > 10;
                greenDown += dy < -8;
                EXPECT_LE(std::abs(dx), 12) << "green at " << x << ", " << y;
            } else if (p[2] > 60 && p[2] > 2 * p[0] + 20 && p[2] > p[1] + 40) {
                // Green need only be 40 lower here, yet the background is still left out: its blue
                // of 90 is not above 2 * 40 + 20 = 100.
                ++blue;
                if (std::hypot(dx, dy) > 8.5)
                    ++blueOutside;
            } else if (p[0] > 120 && p[1] > 120 && std::abs(p[0] - p[1]) < 40 && p[2] < p[0] / 2) {
                // Yellow means red and green both bright and close together, with blue under half
                // of red. Ball pixels shaded down to 120 or less are not counted.
                ++yellow;
                EXPECT_LE(std::hypot(dx, dy), 8.5)
                    << "the ball at " << x << ", " << y << ": " << p[0] << " " << p[1] << " " << p[2];
            }
        }
    }
    // The minimum proves that the axis is drawn and the zero after it fixes the direction: a wrong
    // rotation sign would move these pixels from redRight to redLeft.
    EXPECT_GT(redRight, 50);
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(greenUp, 50);
    EXPECT_EQ(greenDown, 0);
    EXPECT_GT(blue, 10);
    EXPECT_EQ(blueOutside, 0);
    EXPECT_GT(yellow, 5) << "the ball shows round the blue axis pointing at the viewer";
}

// Calls Render on its own under a deliberately unusual state. With default values a marker that
// reset the state, instead of restoring it, would go unnoticed.
TEST_F(OrientationMarkerGLTest, RenderLeavesTheViewportStacksAndSceneDepthAsTheyWere)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    // A full drawing comes first, so the comparison covers a repeated Render and not the first
    // one.
    m_renderer->DoRender();
    ::glViewport(10, 20, 700, 500);
    // The matrices are loaded through the context interface because they are read back from both
    // sides below, from OpenGL and from the context's own copies.
    context->oglMatrixMode(GL_PROJECTION);
    MbMatrix3D projection;
    projection.Scale(0.5, 0.25, 0.125);
    context->oglLoadMatrix(projection);
    context->oglMatrixMode(GL_MODELVIEW);
    MbMatrix3D modelView;
    modelView.RotateAbout(MbVector3D(1, 1, 0), 0.4);
    modelView.Move(1, 2, -3);
    context->oglLoadMatrix(modelView);
    // The scene's depth, everywhere at 0.5.
    ::glClearDepth(0.5);
    ::glClear(GL_DEPTH_BUFFER_BIT);
    ::glClearDepth(1.0);
    // Switched on so that a Render that turned it off would show. The flag is global, so the
    // test's end sets it back for the tests that follow.
    GlobalFlags::SetPixelCulling(true);

    // Holds what Render must put back. The arrays are compared exactly, so a matrix has to be
    // restored from a saved one; one recomputed with a rounding error would fail.
    struct State {
        std::array<GLint, 4> viewport{};
        std::array<double, 16> projection{};
        std::array<double, 16> modelView{};
        // The stack depths reveal a push without its pop, which equal top matrices would hide.
        GLint projectionDepth = 0;
        GLint modelViewDepth = 0;
        GLint mode = 0;
        GLint scissor = 0;
        GLint depthMask = 0;
        // A restore that reached only OpenGL or only the context would leave the two out of step,
        // hence both are kept.
        MbMatrix3D emulatedModelView;
        MbMatrix3D emulatedProjection;
        bool operator==(const State& o) const
        {
            return viewport == o.viewport && projection == o.projection && modelView == o.modelView &&
                   projectionDepth == o.projectionDepth && modelViewDepth == o.modelViewDepth && mode == o.mode &&
                   scissor == o.scissor && depthMask == o.depthMask && emulatedModelView == o.emulatedModelView &&
                   emulatedProjection == o.emulatedProjection;
        }
    };
    const auto read = [&] {
        State s;
        ::glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        ::glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
        ::glGetDoublev(GL_MODELVIEW_MATRIX, s.modelView.data());
        ::glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelViewDepth);
        ::glGetIntegerv(GL_MATRIX_MODE, &s.mode);
        s.scissor = ::glIsEnabled(GL_SCISSOR_TEST);
        ::glGetIntegerv(GL_DEPTH_WRITEMASK, &s.depthMask);
        s.emulatedModelView = context->GetModelViewMatrix();
        s.emulatedProjection = context->GetProjectionMatrix();
        return s;
    };
    ::glDepthMask(GL_FALSE); // a clear obeys the mask: the marker must still clear its square
    // Read after the depth mask was turned off, so restoring the mask to GL_FALSE is part of the
    // comparison.
    const State before = read();
    m_marker->Render();
    const State after = read();
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(GlobalFlags::IsPixelCulling());
    // These four are not part of State: they are checked as fixed values after Render, whatever
    // they were before.
    EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST)) << "depth test and normalisation stay on";
    EXPECT_TRUE(::glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(::glIsEnabled(GL_BLEND));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ::glDepthMask(GL_TRUE);

    // Depth outside the square is the scene's still; inside, the triad's own.
    GLfloat outside = 0.0f;
    ::glReadPixels(300, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &outside);
    // A clear is bounded by the scissor box and not by the viewport, so without scissoring this
    // pixel would read 1.0. A 24-bit buffer holds 0.5 only to about 3e-8, which the float
    // comparison tolerates.
    EXPECT_FLOAT_EQ(outside, 0.5f);
    GLfloat corner = 0.0f;
    ::glReadPixels(798, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &corner);
    // Pixel (798, 1) lies in the square's outermost corner, clear of the triad's parts, so it
    // shows the cleared value and not the depth of some part.
    EXPECT_FLOAT_EQ(corner, 1.0f) << "the square's depth was cleared";
    GlobalFlags::SetPixelCulling(false);
}

// Covers two ways of having nothing to draw: no viewport at all, then a viewport with an empty
// container.
TEST_F(OrientationMarkerGLTest, NothingIsDrawnWithoutViewportOrTriad)
{
    OrientationMarkerWidget lonely;
    ::glClearColor(0, 0, 0, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    lonely.Render();
    EXPECT_LT(Frame().Differing({0, 0, 0}).x1, 0);
    lonely.SetViewport(m_viewport);
    // Takes out the render objects the widget was built with, so that the viewport set above is
    // not enough for a drawing.
    lonely.GetRenderContainer()->Clear();
    lonely.Render();
    EXPECT_LT(Frame().Differing({0, 0, 0}).x1, 0);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    lonely.GetCornerRect(x0, y0, x1, y1);
    // All four start at 0, so x1 below x0 can only come from the widget's own values: Render gave
    // up before computing the rectangle.
    EXPECT_LT(x1, x0) << "the square stays to be computed";
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Section planes are outlined round the scene: the triad's box, which the renderer adds for its
// depth range, must not widen a 1 mm part's outline to 2.5 units.
TEST_F(OrientationMarkerGLTest, SectionOutlinesFitTheSceneNotTheTriad)
{
    // Built from the inside out: geometry into representation, representation into segment,
    // segment under the root. The test deletes none of them.
    auto* cube = new BoxGeometry(1.0, 1.0, 1.0);
    cube->AddMaterial(new Material(Color(200, 120, 40, 255)));
    cube->UpdateGeometry();
    auto* rep = new GeometryRep;
    rep->AddGeometry(cube);
    auto* segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
    MbMatrix3D placement;
    // The box is centred on its own origin, so this puts it at 0 to 1 in x and y and leaves z at
    // -0.5 to 0.5, with the section plane z = 0 through its middle.
    placement.Move(0.5, 0.5, 0.0);
    segment->CreateRelativeMatrix(placement);
    m_content->GetRootSegment()->AddSegment(segment);
    m_viewport->GetCamera()->Init(MbCartPoint3D(0.5, 0.5, 4), MbCartPoint3D(0.5, 0.5, 0), MbVector3D(0, 1, 0));

    CuttingTool* tool = m_renderer->GetCuttingTool();
    ASSERT_NE(tool, nullptr);
    const SectionPlaneId id = tool->AddSectionPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)));
    tool->Enable(id, false);
    tool->EnableInteractiveMode(id, true);
    tool->Enable(true);
    // Hidden so that DrawnSquare measures just the cube and the outline.
    m_marker->SetVisible(false);
    const Rect drawn = DrawnSquare();

    MbCartPoint3D low;
    MbCartPoint3D high;
    // In the orthographic projection depth does not shift a point on the screen, so corners taken
    // at z = 0 also bound the faces at z = -0.5 and 0.5.
    m_viewport->WorldPointToScreenPoint(MbCartPoint3D(0, 0, 0), low);
    m_viewport->WorldPointToScreenPoint(MbCartPoint3D(1, 1, 0), high);
    // Three pixels of slack on each side allow for the width of lines and for rounding.
    const Rect cube2d{int(std::lround(low.x)) - 3, int(std::lround(low.y)) - 3, int(std::lround(high.x)) + 3,
                      int(std::lround(high.y)) + 3};
    // The slack makes up six of these pixels, so the cube itself must be more than 14 wide.
    ASSERT_GT(cube2d.x1 - cube2d.x0, 20) << "the cube is large enough to tell";
    // With the six pixels of slack taken into account, the drawing may be at most two pixels
    // narrower than the cube. An empty drawing fails here, though Inside would accept it.
    EXPECT_GE(drawn.x1 - drawn.x0, cube2d.x1 - cube2d.x0 - 8) << "the cube and its outline are drawn";
    EXPECT_TRUE(Inside(drawn, cube2d)) << ::testing::PrintToString(drawn) << " beyond the cube's "
                                       << ::testing::PrintToString(cube2d);
}

// The scene engine hangs the marker under the content's root: its representations become part of
// the running scene, yet neither the root's box nor the scene's container takes any of them, so
// fitting a 1 mm part frames the part, not the 2.5-unit triad.
class MarkerInSceneGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lyr_test::lyr_HasDisplay()) << "gl tests need an X display (run under Xvfb)";
        m_context = std::make_unique<lyr_test::ContextOnArea>(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(m_context->m_created);
        ASSERT_TRUE(m_context->MakeCurrent());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kWidth, kHeight, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
    }
    // Releases the framebuffer while m_context, a member destroyed later, still exists.
    void TearDown() override { m_target.reset(); }

    // The application and the integration exist before SetUp makes the context and outlive it,
    // since members are destroyed in reverse order.
    BaseApplication m_application;
    lyr_test::ScopedIntegration m_integration{lyr_test::Backend::Egl};
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

TEST_F(MarkerInSceneGLTest, TheRootsBoxIsThePartsAlone)
{
    auto engine = std::make_unique<GraphicsSceneEngine>();
    GraphicsScene* scene = engine->GetGraphicsScene();
    SceneContent* content = scene->GetSceneContent();
    SceneSegment* root = content->GetRootSegment();
    // A 1 mm cube at (0.5, 0.5, 0.5).
    auto* cube = new BoxGeometry(1.0, 1.0, 1.0);
    cube->AddMaterial(new Material(Color(200, 120, 40, 255)));
    cube->UpdateGeometry();
    auto* rep = new GeometryRep;
    rep->AddGeometry(cube);
    auto* segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
    MbMatrix3D placement;
    placement.Move(0.5, 0.5, 0.5);
    segment->CreateRelativeMatrix(placement);
    root->AddSegment(segment);

    engine->Initialize();
    OrientationMarkerWidget* marker = scene->GetOrientationMarker();
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(marker->GetParentNode(), root);
    m_target->Bind();
    scene->InitializeGL();
    scene->ResizeGL(Size(kWidth, kHeight));
    engine->PreparingToDisplay();

    // Let the engine take the tree in, the marker's representations with it.
    AbsRenderer* renderer = scene->lyr_d().m_pRenderer;
    ASSERT_NE(renderer, nullptr);
    std::int64_t last = renderer->GetTime();
    int ticks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends after five ticks or 20 seconds, so a renderer that stands still fails the check on
    // ticks below instead of hanging the test.
    while (ticks < 5 && std::chrono::steady_clock::now() < deadline) {
        // No event loop runs in a test, so posted events have to be delivered by hand.
        BaseApplication::OnProcessSendPostedEvents();
        // Bound again in each round, since handling events may have left another framebuffer
        // bound.
        m_target->Bind();
        scene->DrawGL();
        // A tick is a change seen since the last look; several advances between two looks count as
        // one.
        if (renderer->GetTime() != last) {
            last = renderer->GetTime();
            ++ticks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(ticks, 5);

    // A unit cube centred on (0.5, 0.5, 0.5) gives 0 to 1 on each axis. With the triad included
    // the box would run from about -0.3 to 2.18.
    const MbCube box = root->GetBoundingBox();
    EXPECT_NEAR(box.pmin.x, 0.0, 1e-6);
    EXPECT_NEAR(box.pmin.y, 0.0, 1e-6);
    EXPECT_NEAR(box.pmin.z, 0.0, 1e-6);
    EXPECT_NEAR(box.pmax.x, 1.0, 1e-6);
    EXPECT_NEAR(box.pmax.y, 1.0, 1e-6);
    EXPECT_NEAR(box.pmax.z, 1.0, 1e-6);
    const std::shared_ptr<RenderContainer> container = content->GetContainer();
    // The cube alone; the triad's ten objects would bring the count to 11.
    EXPECT_EQ(container->GetSize(), 1u);
    // Render objects and features are looked up separately, as a part could have been entered
    // under either key.
    for (const RenderObject* part : marker->GetRenderContainer()->GetObjects())
        EXPECT_FALSE(container->IsExistViewObject3D(part->GetUniqueKey()));
    for (const Feature* feature : marker->GetFeatures())
        EXPECT_FALSE(container->IsExistViewObject3D(feature->GetUniqueKey()));
    const MbCube global = scene->GetGlobalBoundingBox();
    EXPECT_NEAR(global.pmax.x, 1.0, 1e-6);
    EXPECT_NEAR(global.pmin.x, 0.0, 1e-6);

    // The engine goes while the context is still current and the target still exists.
    engine.reset();
}

} // namespace
