#pragma once

// What the gl tests share: the adopted LYR::Thread, the test integration, a library context on
// an off-screen area, and the condition text of a failed check.

#include "gltest_platform.h"

#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lyr_test {

// The message of the AssertionViolationException that `f` throws ("" when it throws none).
inline std::string lyr_AssertionMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LYR::AssertionViolationException& e) {
        return e.message().c_str();
    }
    return "";
}

// The portable function list of the calling thread's current context.
inline LYR::OpenGLFunctionListInterface* lyr_CurrentFunctions()
{
    return LYR::OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
}

// A framebuffer object with an RGBA8 colour buffer and, unless `depthFormat` is 0, a depth buffer
// of that format (GL_DEPTH24_STENCIL8 is attached as depth and stencil). Bound from construction
// on; made and deleted in the context current at construction, which must outlive it.
class TestFramebuffer
{
public:
    TestFramebuffer(int width, int height, GLenum depthFormat = 0)
    {
        LYR::OpenGLFunctionListInterface* f = lyr_CurrentFunctions();
        const GLsizei count = depthFormat ? 2 : 1;
        f->glGenFramebuffers(1, &m_fbo);
        f->glGenRenderbuffers(count, m_buffers);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        f->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        if (depthFormat) {
            f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
            f->glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
            const GLenum attachment =
                depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, m_buffers[1]);
        }
    }
    ~TestFramebuffer()
    {
        LYR::OpenGLFunctionListInterface* f = lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteFramebuffers(1, &m_fbo);
        f->glDeleteRenderbuffers(m_buffers[1] ? 2 : 1, m_buffers);
    }
    TestFramebuffer(const TestFramebuffer&) = delete;
    TestFramebuffer& operator=(const TestFramebuffer&) = delete;

    [[nodiscard]] bool IsComplete() const
    {
        return lyr_CurrentFunctions()->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void Bind() const { lyr_CurrentFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo); }

private:
    GLuint m_fbo = 0;
    GLuint m_buffers[2] = {};
};

// A created library context with its own off-screen area.
struct ContextOnArea {
    explicit ContextOnArea(const LYR::RenderingAreaFormat& format, LYR::OpenGLContext* share = nullptr)
        : m_area(std::make_unique<OffscreenArea>(64, 64))
    {
        m_context = std::make_unique<LYR::OpenGLContext>();
        m_context->SetFormat(format);
        m_context->SetShareContext(share);
        m_created = m_context->Create();
    }
    bool MakeCurrent() { return m_context->MakeCurrent(m_area.get()); }

    std::unique_ptr<OffscreenArea> m_area;
    std::unique_ptr<LYR::OpenGLContext> m_context;
    bool m_created = false;
};

// Adopts the test thread and installs the integration; contexts made here are GLX (desktop) or
// EGL (OpenGL ES), or EGL for everything with Backend::Egl.
class GLTest : public ::testing::Test
{
protected:
    explicit GLTest(Backend desktop = Backend::Glx) : m_integration(desktop) {}

    void SetUp() override { ASSERT_TRUE(lyr_HasDisplay()) << "gl tests need an X display (run under Xvfb)"; }

    // A created, current context of that format.
    std::unique_ptr<ContextOnArea> MakeCurrentContext(const LYR::RenderingAreaFormat& format,
                                                      LYR::OpenGLContext* share = nullptr)
    {
        auto c = std::make_unique<ContextOnArea>(format, share);
        EXPECT_TRUE(c->m_created);
        EXPECT_TRUE(c->MakeCurrent());
        return c;
    }

    AdoptedThread m_thread;
    ScopedIntegration m_integration;
};

} // namespace lyr_test
