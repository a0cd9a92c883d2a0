#pragma once

// Library contexts made by the real Windows integration: an Application (which installs the
// integration), a hidden OpenGL window with its native window, and a context the integration made,
// current on that window. Under Xvfb the contexts are WGL over GLX (W32_WINDOW_SYSTEM=x11).

#include "opengl/lyr_openglcontext.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_renderingarea.h"
#include "viewer/lyr_renderingareaformat.h"
#include "viewer/lyr_window.h"

#include <w32/windowsystem.h>

#include <gtest/gtest.h>

#include <memory>

namespace lyr_test {

// What the views ask for: a 4.5 compatibility context that keeps the fixed-function entry points.
inline LYR::RenderingAreaFormat lyr_ViewFormat(int samples = 0)
{
    LYR::RenderingAreaFormat format;
    format.SetVersion(4, 5);
    format.SetProfile(LYR::RenderingAreaFormat::ProfileCompatibility);
    format.SetOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions);
    format.SetDepthBufferSize(24);
    format.SetStencilBufferSize(8);
    if (samples > 0)
        format.SetSamples(samples);
    return format;
}

// A library window of the OpenGL kind with its native window, hidden until shown.
inline std::unique_ptr<LYR::Window> lyr_MakeGLWindow(int width = 64, int height = 64)
{
    auto window = std::make_unique<LYR::Window>();
    window->SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
    window->SetGeometry(10, 10, width, height);
    window->Create();
    return window;
}

// A created library context of `format` made through the installed integration; `created` tells
// whether Create succeeded.
inline std::unique_ptr<LYR::OpenGLContext> lyr_MakeIntegrationContext(const LYR::RenderingAreaFormat& format,
                                                                      bool* created = nullptr,
                                                                      LYR::OpenGLContext* share = nullptr)
{
    auto context = std::make_unique<LYR::OpenGLContext>();
    context->SetFormat(format);
    context->SetShareContext(share);
    const bool ok = context->Create();
    if (created)
        *created = ok;
    return context;
}

// An Application, a hidden window and an integration-made context current on it.
class IntegrationGLTest : public ::testing::Test
{
protected:
    explicit IntegrationGLTest(const LYR::RenderingAreaFormat& format = lyr_ViewFormat()) : m_format(format) {}

    void SetUp() override
    {
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
        m_application = std::make_unique<LYR::Application>();
        m_window = lyr_MakeGLWindow();
        bool created = false;
        m_context = lyr_MakeIntegrationContext(m_format, &created);
        ASSERT_TRUE(created);
        ASSERT_TRUE(m_context->MakeCurrent(m_window.get()));
    }
    void TearDown() override
    {
        if (m_context)
            m_context->DoneCurrent();
        m_context.reset();
        m_window.reset();
        m_application.reset();
    }

    LYR::RenderingAreaFormat m_format;
    std::unique_ptr<LYR::Application> m_application;
    std::unique_ptr<LYR::Window> m_window;
    std::unique_ptr<LYR::OpenGLContext> m_context;
};

} // namespace lyr_test
