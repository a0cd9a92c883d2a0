// The viewport on a compatibility context: the projection it loads against GL's own, depth
// unprojection over scissored clears, and the picking frustum, all into a framebuffer object of
// our own on a surfaceless EGL context.

#include "gltest_fixture.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewmath.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"

#include <zyn/constants.h>

#include <cmath>
#include <memory>

namespace {

using namespace LYR;

constexpr int kSide = 64;
// Mesa keeps its matrices in single precision.
constexpr double kFloat = 1e-6;

class ViewportGLTest : public lyr_test::GLTest
{
protected:
    ViewportGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kSide, kSide, GL_DEPTH_COMPONENT24);
        ASSERT_TRUE(m_target->IsComplete());
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    // Depth `depth` into the rows [row, row + rows) counted from the bottom.
    static void ClearRows(int row, int rows, double depth)
    {
        ::glEnable(GL_SCISSOR_TEST);
        ::glScissor(0, row, kSide, rows);
        ::glClearDepth(depth);
        ::glClear(GL_DEPTH_BUFFER_BIT);
        ::glDisable(GL_SCISSOR_TEST);
        ::glFinish();
    }

    static MbMatrix3D GLMatrix(GLenum which)
    {
        double m[16];
        ::glGetDoublev(which, m);
        MbMatrix3D r;
        r.SetData(m);
        return r;
    }

    static void ExpectSameMatrix(const MbMatrix3D& a, const MbMatrix3D& b, double tolerance)
    {
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                EXPECT_NEAR(a.El(i, j), b.El(i, j), tolerance * std::max(1.0, std::fabs(b.El(i, j))))
                    << i << "," << j;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

TEST_F(ViewportGLTest, TheStoredProjectionIsGLsOwn)
{
    Viewport viewport;
    viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 100), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport.SetSizeViewport(700, 350, true);
    const double h = 100 * std::tan(35.0 * Math::DEGRAD);
    const double w = 2 * h;
    const double n = viewport.GetDistanceToNearClippingPlane(), f = viewport.GetDistanceToFarClippingPlane();
    const MbMatrix3D stored = viewport.GetProjectionMatrix();
    ExpectSameMatrix(stored, GLMatrix(GL_PROJECTION_MATRIX), kFloat);
    EXPECT_NEAR(viewport.GetScale(), 350 / h, 1e-9);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glOrtho(-w / 2, w / 2, -h / 2, h / 2, n, f);
    ExpectSameMatrix(stored, GLMatrix(GL_PROJECTION_MATRIX), kFloat);

    viewport.SetOrthographicProjection(false);
    const double t = std::tan(35.0 * Math::PI / 360.0);
    const MbMatrix3D perspective = viewport.GetProjectionMatrix();
    ExpectSameMatrix(perspective, GLMatrix(GL_PROJECTION_MATRIX), kFloat);
    EXPECT_NEAR(viewport.GetScale(), 350 / (2 * 100 * t), 1e-9);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glFrustum(-2 * n * t, 2 * n * t, -n * t, n * t, n, f);
    ExpectSameMatrix(perspective, GLMatrix(GL_PROJECTION_MATRIX), kFloat);
    ::glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A camera on its target has no projection: the last one stays, nothing undefined.
    viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport.SetDistanceClippingPlane(MbCube());
    EXPECT_EQ(viewport.GetProjectionMatrix(), perspective);
}

// The pixel a click lands on is read, the top row included: row height - 1 - y from the bottom.
TEST_F(ViewportGLTest, UnProjectReadsTheClickedRow)
{
    Viewport viewport;
    viewport.SetSizeViewport(kSide, kSide, true);
    viewport.SetOrthographicProjection(false);
    viewport.GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport.SetDistanceToFarClippingPlane(50);
    viewport.SetDistanceToNearClippingPlane(1);
    ClearRows(0, kSide, 0.75);
    ClearRows(kSide - 1, 1, 0.25); // the top row
    ClearRows(0, 1, 0.5);          // the bottom row
    const int rect[4] = {0, 0, kSide, kSide};
    struct Row {
        const char* name;
        int x, y;
        double depth;
    };
    const Row rows[] = {
        {"top row", 10, 0, 0.25},
        {"second row", 10, 1, 0.75},
        {"bottom row", 10, kSide - 1, 0.5},
        {"below the view clamps to the bottom row", 10, kSide + 5, 0.5},
        {"above the view clamps to the top row", kSide + 3, -4, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MbCartPoint3D p = viewport.UnProject(row.x, row.y, GL_FRONT);
        double x, y, z;
        ASSERT_TRUE(UnProjectWindowPoint(row.x, kSide - row.y, row.depth,
                                         viewport.GetCamera()->GetModelViewMatrix(), viewport.GetProjectionMatrix(),
                                         rect, &x, &y, &z));
        EXPECT_NEAR(p.x, x, 1e-5);
        EXPECT_NEAR(p.y, y, 1e-5);
        EXPECT_NEAR(p.z, z, 1e-5);
    }
    // Reading with a framebuffer object bound leaves no GL error behind.
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<MbCartPoint3D> pair = viewport.UnProject(std::vector<int>{10, 0, 10, kSide - 1}, GL_FRONT);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_NEAR(pair[0].z, viewport.UnProject(10, 0, GL_FRONT).z, 1e-12);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ViewportGLTest, SelectionFrustumAroundTheCursor)
{
    Viewport viewport;
    viewport.SetSizeViewport(kSide, kSide, true);
    viewport.SetOrthographicProjection(false);
    viewport.GetCamera()->Init(MbCartPoint3D(1, 2, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport.SetDistanceToFarClippingPlane(50);
    viewport.SetDistanceToNearClippingPlane(1);
    ASSERT_TRUE(viewport.UpdateFrustumPlanes(nullptr));
    ClearRows(0, kSide, 0.9);
    struct Row {
        const char* name;
        int x, y;
        int awayX, awayY;
    };
    const Row rows[] = {
        {"in the middle", 30, 20, 40, 20},
        {"at the top-left corner", 0, 0, 10, 0},
        {"at the bottom-right corner", kSide - 1, kSide - 1, kSide - 1, kSide - 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Frustum frustum = viewport.SelectionFrustum(row.x, row.y);
        const MbCartPoint3D under = viewport.UnProject(row.x, row.y, GL_FRONT);
        const MbCartPoint3D away = viewport.UnProject(row.awayX, row.awayY, GL_FRONT);
        EXPECT_EQ(frustum.ClassificationSphere(under, 0.0), Inside);
        EXPECT_EQ(frustum.ClassificationSphere(away, 0.0), Outside);
        // Near and far are the view's.
        EXPECT_EQ(frustum.GetClippingPlane(4), viewport.GetFrustum().GetClippingPlane(4));
        EXPECT_EQ(frustum.GetClippingPlane(5), viewport.GetFrustum().GetClippingPlane(5));
    }
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ViewportGLTest, InitOpenGlSetsTheDefaults)
{
    Viewport viewport;
    viewport.InitOpenGl();
    EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    ::glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    GLint shade = 0;
    ::glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Zoom to fit frames the box as seen: every corner lands inside the viewport and the box fills
// 80-90 % of the limiting side, for flat, thin and off-centre boxes, in both projections, in wide
// and tall views and from several sides.
TEST_F(ViewportGLTest, ZoomToFitFramesEveryCornerOfTheBox)
{
    struct Box {
        const char* name;
        MbCube box;
    };
    const Box boxes[] = {
        {"cube", MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1))},
        {"flat plate", MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 60, 0.5))},
        {"tall needle", MbCube(MbCartPoint3D(-0.1, -0.1, 0), MbCartPoint3D(0.1, 0.1, 50))},
        {"bar along x", MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(200, 2, 2))},
        {"bar along y", MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 200, 2))},
        {"bar along z", MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 200))},
        {"off the origin", MbCube(MbCartPoint3D(1000, -2000, 500), MbCartPoint3D(1030, -1990, 540))},
    };
    const int sizes[][2] = {{800, 600}, {600, 800}, {1000, 200}};
    const Orientation sides[] = {IsoXYZView, FrontView, TopView, RightView};
    for (const Box& row : boxes) {
        for (const bool orthographic : {true, false}) {
            for (const auto& size : sizes) {
                for (const Orientation side : sides) {
                    SCOPED_TRACE(std::string(row.name) + (orthographic ? ", orthographic " : ", perspective ") +
                                 std::to_string(size[0]) + " x " + std::to_string(size[1]) + ", view " +
                                 std::to_string(int(side)));
                    Viewport viewport;
                    viewport.SetOrthographicProjection(orthographic);
                    viewport.SetSizeViewport(size[0], size[1], true);
                    viewport.GetCamera()->SetViewOrientation(side);
                    viewport.ZoomToFit(row.box, 1.8);
                    // The renderer fits near and far to the scene box before each frame.
                    viewport.SetDistanceClippingPlane(row.box);
                    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
                    for (int corner = 0; corner < 8; ++corner) {
                        const MbCartPoint3D p(corner & 1 ? row.box.pmax.x : row.box.pmin.x,
                                              corner & 2 ? row.box.pmax.y : row.box.pmin.y,
                                              corner & 4 ? row.box.pmax.z : row.box.pmin.z);
                        MbCartPoint3D screen;
                        viewport.WorldPointToScreenPoint(p, screen);
                        const double slack = 1e-6 * std::max(size[0], size[1]);
                        EXPECT_GE(screen.x, -slack) << corner;
                        EXPECT_LE(screen.x, size[0] + slack) << corner;
                        EXPECT_GE(screen.y, -slack) << corner;
                        EXPECT_LE(screen.y, size[1] + slack) << corner;
                        EXPECT_GE(screen.z, -kFloat) << corner;
                        EXPECT_LE(screen.z, 1.0 + kFloat) << corner;
                        low[0] = std::min(low[0], screen.x), high[0] = std::max(high[0], screen.x);
                        low[1] = std::min(low[1], screen.y), high[1] = std::max(high[1], screen.y);
                    }
                    const double fill = std::max((high[0] - low[0]) / size[0], (high[1] - low[1]) / size[1]);
                    EXPECT_GE(fill, 0.8);
                    EXPECT_LE(fill, 0.9);
                }
            }
        }
    }
}

// The factor keeps its meaning: a larger one shows the same box smaller, and 1.8 leaves a
// margin on the limiting side.
TEST_F(ViewportGLTest, ALargerZoomFactorLeavesAWiderMargin)
{
    const MbCube box(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1));
    for (const bool orthographic : {true, false}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        double previous = 1e300;
        for (const double factor : {1.0, 1.8, 3.0}) {
            Viewport viewport;
            viewport.SetOrthographicProjection(orthographic);
            viewport.SetSizeViewport(800, 600, true);
            viewport.GetCamera()->SetViewOrientation(IsoXYZView);
            viewport.ZoomToFit(box, factor);
            viewport.SetDistanceClippingPlane(box);
            double lowest = 1e300, highest = -1e300;
            for (int corner = 0; corner < 8; ++corner) {
                MbCartPoint3D screen;
                viewport.WorldPointToScreenPoint(
                    MbCartPoint3D(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1), screen);
                lowest = std::min(lowest, screen.y);
                highest = std::max(highest, screen.y);
            }
            const double share = (highest - lowest) / 600.0;
            EXPECT_LT(share, previous) << factor;
            if (factor == 1.8) {
                EXPECT_GT(lowest, 0.05 * 600) << "no margin below";
                EXPECT_LT(highest, 0.95 * 600) << "no margin above";
            }
            previous = share;
        }
    }
}

} // namespace
