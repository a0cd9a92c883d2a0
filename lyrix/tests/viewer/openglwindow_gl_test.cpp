// The OpenGL window and the off-screen area over the platform's own windows and contexts: on the
// X server (gl) a shown window draws with its own 4-sample context; a context is made current on
// the hidden window of an off-screen area. Without a window system (headless) a window gets no
// valid context and draws nothing, throwing nothing.

#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_openglwindow.h"
#include "viewer/lyr_openglwindow_p.h"

#include "corelib/kernel/lyr_eventloop.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <w32/windowsystem.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool OgwgPumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    LYR::EventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        loop.ProcessEvents(LYR::EventLoop::AllEvents, 10);
    }
    return true;
}

// Clears red and reads the centre pixel back before the swap.
class OgwgRedWindow : public LYR::OpenGLWindow
{
public:
    std::vector<std::string> m_log;
    unsigned char m_centre[4] = {0, 0, 0, 0};
    int m_swapped = 0;
    OgwgRedWindow()
    {
        LYR::Object::Connect(this, &OpenGLWindow::sigOpenGLSwapped, this, [this] { ++m_swapped; });
    }

protected:
    void InitOpenGL() override { m_log.emplace_back("init"); }
    void ResizeOpenGL(const LYR::Size&) override { m_log.emplace_back("resize"); }
    void DrawOpenGL() override
    {
        m_log.emplace_back("draw");
        LYR::OpenGLFunctionListInterface* gl = GetContext()->GetFunctionList();
        gl->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, m_centre);
    }
};

#if defined(LYR_OGW_ON_DISPLAY)

class OpenGLWindowOnDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
        m_application = std::make_unique<LYR::Application>();
    }
    void TearDown() override { m_application.reset(); }

    std::unique_ptr<LYR::Application> m_application;
};

TEST_F(OpenGLWindowOnDisplayTest, AShownWindowDrawsWithItsOwnFourSampleContextAndSwaps)
{
    OgwgRedWindow window;
    window.SetVisible(true);
    ASSERT_TRUE(OgwgPumpUntil([&] { return window.m_swapped > 0; }));
    ASSERT_TRUE(window.IsValid());
    ASSERT_GE(window.m_log.size(), 3u);
    EXPECT_EQ(window.m_log[0], "init");
    EXPECT_EQ(std::count(window.m_log.begin(), window.m_log.end(), "init"), 1);
    EXPECT_EQ(window.m_centre[0], 255);
    EXPECT_EQ(window.m_centre[1], 0);
    EXPECT_EQ(window.m_centre[2], 0);
    const LYR::RenderingAreaFormat format = window.GetContext()->GetFormat();
    EXPECT_EQ(format.GetSamples(), 4);
    EXPECT_GE(format.GetDepthBufferSize(), 24);
    EXPECT_GE(format.GetStencilBufferSize(), 8);

    // An explicit update draws again.
    const int swapped = window.m_swapped;
    window.UpdateWindow();
    ASSERT_TRUE(OgwgPumpUntil([&] { return window.m_swapped > swapped; }));
    window.SetVisible(false);
}

TEST_F(OpenGLWindowOnDisplayTest, AContextIsMadeCurrentOnTheHiddenWindowOfAnOffScreenArea)
{
    LYR::OffRenderingArea area;
    area.Create();
    ASSERT_TRUE(area.IsValid());
    LYR::OpenGLContext context;
    context.SetFormat(area.GetRequestedFormat());
    ASSERT_TRUE(context.Create());
    ASSERT_TRUE(context.MakeCurrent(&area));
    const auto* version = context.GetFunctionList()->glGetString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(std::string(reinterpret_cast<const char*>(version)).empty());
    context.DoneCurrent();
    EXPECT_TRUE(LYR::WinApplication::GetTopLevelWindows().empty());
}

#else

class OpenGLWindowHeadlessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_HEADLESS);
        m_application = std::make_unique<LYR::Application>();
    }
    void TearDown() override { m_application.reset(); }

    std::unique_ptr<LYR::Application> m_application;
};

TEST_F(OpenGLWindowHeadlessTest, WithoutADrawableTheWindowDrawsNothingAndThrowsNothing)
{
    OgwgRedWindow window;
    EXPECT_NO_THROW({
        window.SetVisible(true);
        window.UpdateWindow();
        LYR::WindowSystemInterface::HandleExposeEvent(&window, LYR::Region(0, 0, 640, 480));
        OgwgPumpUntil([] { return false; }, 100);
    });
    EXPECT_NE(window.GetContext(), nullptr); // tried, and not usable
    EXPECT_FALSE(window.IsValid());
    EXPECT_TRUE(window.m_log.empty());
    EXPECT_EQ(window.m_swapped, 0);
}

#endif

} // namespace
