// The clear colour reaches the current context.

#include "gltest_fixture.h"

#include "corelib/kernel/lyr_color.h"
#include "render/framegraph/lyr_forwardrenderer.h"

#include <array>

namespace {

using namespace LYR;

class ForwardRendererGLTest : public lyr_test::GLTest
{
protected:
    ForwardRendererGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}
};

TEST_F(ForwardRendererGLTest, ClearColourIsTheContextsClearValue)
{
    // Has to come first: glGetFloatv below reads the state of the context that is current, and the
    // clear colour must reach that same one.
    auto context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    ForwardRenderer renderer;
    renderer.SetClearColor(Color(51, 102, 153, 255));
    std::array<float, 4> value{};
    ::glGetFloatv(GL_COLOR_CLEAR_VALUE, value.data());
    // Channels are scaled from 0..255 to 0..1: 51 / 255 = 0.2, 102 / 255 = 0.4, 153 / 255 = 0.6.
    EXPECT_NEAR(value[0], 0.2f, 1e-3f);
    EXPECT_NEAR(value[1], 0.4f, 1e-3f);
    EXPECT_NEAR(value[2], 0.6f, 1e-3f);
    EXPECT_NEAR(value[3], 1.0f, 1e-3f);
}

} // namespace
