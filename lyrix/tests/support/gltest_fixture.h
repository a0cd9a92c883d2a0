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
