#pragma once

// What the rendering gl tests share: an EGL compatibility context drawing into a framebuffer
// object of its own (surfaceless), with identity matrices.

#include "gltest_fixture.h"

#include "opengl/lyr_opengl.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace lyr_test {

// The condition of the library assertion that `f` raises ("" when none).
inline std::string lyr_AssertedCondition(const std::function<void()>& f)
{
    const std::string message = lyr_AssertionMessage(f);
    return message.substr(0, message.find(" in file "));
}

// Four floats against the expected ones, within `tolerance` each.
inline void lyr_ExpectNear4(const std::array<float, 4>& actual, const std::array<float, 4>& expected,
                            double tolerance = 1.0 / 255)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

class RenderingGLTest : public GLTest
{
protected:
    static constexpr int kSide = 16;

    RenderingGLTest() : GLTest(Backend::Egl) {}

    void SetUp() override
    {
        GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kSide, kSide);
        ::glViewport(0, 0, kSide, kSide);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_DEPTH_TEST);
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        if (!m_context || !m_context->MakeCurrent())
            return;
        auto* f = lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    static std::array<int, 4> Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        ::glFinish();
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // A quad over the whole view, facing the viewer.
    static void DrawQuad()
    {
        ::glBegin(GL_QUADS);
        ::glNormal3f(0.0f, 0.0f, 1.0f);
        ::glVertex3f(-1.0f, -1.0f, 0.0f);
        ::glVertex3f(1.0f, -1.0f, 0.0f);
        ::glVertex3f(1.0f, 1.0f, 0.0f);
        ::glVertex3f(-1.0f, 1.0f, 0.0f);
        ::glEnd();
    }

    std::unique_ptr<ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

} // namespace lyr_test
