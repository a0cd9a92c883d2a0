// The placement triad drawn by a view's event handler on a compatibility context: the first draw
// places and draws the nine view objects without throwing, in the axes' colours.

#include "gltest_fixture.h"

#include "interaction/widgets/lyr_placement3d.h"
#include "opengl/lyr_opengl.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace LYR;

// Draws the placement widget through a GraphicView, reads the pixels back and counts those in
// which one channel dominates. The fixture first makes a compatibility context current and
// prepares a square target, identity matrices, one light and a black background, and the view is
// drawn on top of that state.
constexpr int kSize = 200;

class Placement3DGLTest : public lyr_test::GLTest
{
protected:
    Placement3DGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kSize, kSize, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
        ::glViewport(0, 0, kSize, kSize);
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        context->oglMatrixMode(GL_PROJECTION);
        context->oglLoadIdentity();
        context->oglMatrixMode(GL_MODELVIEW);
        context->oglLoadIdentity();
        ::glEnable(GL_LIGHT0); // white, from the viewer
        ::glClearColor(0, 0, 0, 1);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { m_target.reset(); }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

TEST_F(Placement3DGLTest, TheFirstDrawPlacesAndDrawsTheTriad)
{
    GraphicView view;
    auto* placement = new Placement3D(nullptr);
    view.AddWidget(placement);
    view.GetEventHandler()->AddWidget(placement); // the manager set again: still nine objects
    // Under identity matrices -1 to 1 spans the 200 pixels, so -0.2 falls on pixel 80 and leaves
    // more room to the right and above, where the axes go.
    placement->SetPosition(MbCartPoint3D(-0.2, -0.2, 0.0));
    EXPECT_NO_THROW(view.OGLDraw());
    ::glFinish();
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    ::glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int red = 0, green = 0, blue = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        // A channel counts when it is above 40 and the others are under half of it, by integer
        // division: with r = 101 the others must be below 50. Grey and black pixels count for
        // none.
        red += r > 40 && g < r / 2 && b < r / 2;
        green += g > 40 && r < g / 2 && b < g / 2;
        blue += b > 40 && r < b / 2 && g < b / 2;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
    EXPECT_GT(blue, 5) << "the Z letter faces the viewer; its axis points at it";
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The widget is taken out by its key while the view still exists; the test does not delete it
    // itself.
    view.RemoveWidget(placement->GetUniqueKey());
}

} // namespace
