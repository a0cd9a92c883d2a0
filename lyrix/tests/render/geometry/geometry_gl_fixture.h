#pragma once

// A compatibility context drawing into a 64 x 64 framebuffer object with identity matrices, depth
// test and lighting off, and pixels read back.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"

#include <array>
#include <memory>

namespace LYR::test {

// EGL: drawing into a GLX pbuffer makes Mesa's software path fail an X request.
class GeometryGLTest : public lyr_test::GLTest
{
protected:
    GeometryGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        GlobalFlags::Initialize();
        ASSERT_TRUE(GlobalFlags::HasVertexBufferObject());
        // Surfaceless: draw into a framebuffer object of our own.
        m_target = std::make_unique<lyr_test::TestFramebuffer>(64, 64);
        ::glViewport(0, 0, 64, 64);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_LIGHTING);
    }
    void TearDown() override
    {
        GlobalFlags::SetSelectionMode(false);
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    static std::array<unsigned char, 4> Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        ::glFinish();
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

} // namespace LYR::test
