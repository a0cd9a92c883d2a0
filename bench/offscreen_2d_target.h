// A lyrix compatibility context current on an off-screen area, drawing into a framebuffer object
// of a given size under an orthographic projection: where the 2D drawing benchmarks (labels,
// dimensions) draw their frames. EGL under Xvfb.
#pragma once

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <functional>

namespace zv::bench {

class Offscreen2DTarget
{
public:
    struct Ortho {
        double left, right, bottom, top;
    };

    // false from ok() when no context could be made current.
    Offscreen2DTarget(int width, int height, const Ortho& ortho)
    {
        m_context.SetFormat(lyr_test::lyr_CompatibilityFormat());
        m_ok = m_context.Create() && m_context.MakeCurrent(&m_area);
        if (!m_ok)
            return;
        LYR::GlobalFlags::Initialize();
        m_f = m_context.GetFunctionList();
        m_f->glGenFramebuffers(1, &m_fbo);
        m_f->glGenRenderbuffers(1, &m_colour);
        m_f->glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        m_f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        m_f->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        m_f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ::glViewport(0, 0, width, height);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glOrtho(ortho.left, ortho.right, ortho.bottom, ortho.top, -1000, 1000);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_DEPTH_TEST);
        ::glClearColor(1, 1, 1, 1);
    }
    ~Offscreen2DTarget()
    {
        if (!m_ok)
            return;
        m_f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_f->glDeleteFramebuffers(1, &m_fbo);
        m_f->glDeleteRenderbuffers(1, &m_colour);
        m_context.DoneCurrent();
    }
    Offscreen2DTarget(const Offscreen2DTarget&) = delete;
    Offscreen2DTarget& operator=(const Offscreen2DTarget&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }

    // One frame: cleared, drawn and finished, in milliseconds.
    static double Frame(const std::function<void()>& draw)
    {
        const auto start = Clock::now();
        ::glClear(GL_COLOR_BUFFER_BIT);
        draw();
        ::glFinish();
        return Ms(start, Clock::now());
    }

private:
    lyr_test::AdoptedThread m_thread;
    lyr_test::ScopedIntegration m_integration{lyr_test::Backend::Egl};
    lyr_test::OffscreenArea m_area;
    LYR::OpenGLContext m_context;
    LYR::OpenGLFunctionListInterface* m_f = nullptr;
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    bool m_ok = false;
};

} // namespace zv::bench
