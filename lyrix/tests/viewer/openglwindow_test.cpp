// Draw devices and OpenGL windows without a display: the metrics as one table, dirty-region
// drawing driven by update requests and exposes, and the OpenGL window's context life over a fake
// platform context that can refuse to be made or made current.

#include "viewer/lyr_drawdevice.h"
#include "viewer/lyr_drawdevicewindow.h"
#include "viewer/lyr_drawdevicewindow_p.h"
#include "viewer/lyr_openglwindow.h"
#include "viewer/lyr_openglwindow_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global_p.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_platformopenglcontext.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using LYR::DrawDevice;
using LYR::IntRect;
using LYR::ProcessEvent;
using LYR::Region;
using LYR::Size;
using lyr_window_test::WtRect;

std::vector<std::string>& OgwDebugMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

// Collects Bugcheck::debugger messages while it lives.
struct OgwDebuggerCapture {
    OgwDebuggerCapture()
    {
        OgwDebugMessages().clear();
        LYR::detail::lyr_SetDebuggerCapture(
            [](const char* message, const char*, int) { OgwDebugMessages().emplace_back(message ? message : ""); });
    }
    ~OgwDebuggerCapture() { LYR::detail::lyr_SetDebuggerCapture(nullptr); }
    static int Count(const std::string& text)
    {
        int n = 0;
        for (const std::string& m : OgwDebugMessages())
            n += m == text ? 1 : 0;
        return n;
    }
};

// A screen with a physical size, logical resolution and pixel ratio of the test's choosing.
class OgwMetricScreen : public lyr_window_test::LayoutScreen
{
public:
    using LayoutScreen::LayoutScreen;
    LYR::DoubleSize physicalSize() const override { return m_physical; }
    std::pair<double, double> logicalDpi() const override { return m_logicalDpi; }
    double GetDevicePixelRatio() const override { return m_ratio; }

    LYR::DoubleSize m_physical{300.0, 200.0};
    std::pair<double, double> m_logicalDpi{96.0, 96.0};
    double m_ratio = 1.0;
};

// Platform windows that answer their screen's pixel ratio.
class OgwPlatformWindow : public lyr_window_test::CountingPlatformWindow
{
public:
    OgwPlatformWindow(LYR::Window* window, int* deleted) : CountingPlatformWindow(window, deleted), m_window(window)
    {
    }
    double GetDevicePixelRatio() const override
    {
        const LYR::Screen* screen = m_window->GetScreen();
        return screen ? screen->devicePixelRatio() : 1.0;
    }
    LYR::Window* m_window;
};

// What the fake contexts were asked, shared by all of them.
struct OgwContextLog {
    int refuseCreations = 0;    // so many creations answer no context
    bool refuseCurrent = false; // make-current fails
    int created = 0;
    int madeCurrent = 0;
    int swaps = 0;
    LYR::RenderingAreaFormat requested;
};

class OgwFakeContext : public LYR::PlatformOpenGLContext
{
public:
    explicit OgwFakeContext(OgwContextLog* log) : m_log(log) {}
    LYR::RenderingAreaFormat GetFormat() const override { return m_log->requested; }
    bool MakeCurrent(LYR::PlatformRenderingArea*) override
    {
        if (m_log->refuseCurrent)
            return false;
        ++m_log->madeCurrent;
        return true;
    }
    void DoneCurrent() override {}
    void SwapBuffers(LYR::PlatformRenderingArea*) override { ++m_log->swaps; }
    bool IsValid() const override { return true; }
    LYR::GLFunctionPointer GetProcAddress(const std::string&) const override { return nullptr; }

private:
    OgwContextLog* m_log;
};

class OgwIntegration : public lyr_window_test::CountingIntegration
{
public:
    LYR::PlatformWindow* CreatePlatformWindow(LYR::Window* window) const override
    {
        auto* made = new OgwPlatformWindow(window, &m_deleted);
        m_made.push_back(made);
        return made;
    }
    LYR::PlatformOpenGLContext* CreatePlatformOpenGLContext(LYR::OpenGLContext* context) const override
    {
        m_log.requested = context->GetFormat();
        if (m_log.refuseCreations > 0) {
            --m_log.refuseCreations;
            return nullptr;
        }
        ++m_log.created;
        return new OgwFakeContext(&m_log);
    }

    mutable OgwContextLog m_log;
};

class OgwFixture : public testing::Test
{
protected:
    OgwFixture()
    {
        LYR::lyr_SetPlatformIntegration(&m_integration);
        m_application = std::make_unique<LYR::Application>();
    }
    ~OgwFixture() override
    {
        m_application.reset();
        for (LYR::Screen* screen : LYR::WinApplication::GetScreens())
            m_integration.DestroyScreen(screen->handle());
        LYR::lyr_SetPlatformIntegration(nullptr);
    }
    OgwMetricScreen* AddScreen(const IntRect& geometry)
    {
        auto* screen = new OgwMetricScreen(geometry);
        m_integration.ScreenAdded(screen, LYR::WinApplication::GetScreens().empty());
        return screen;
    }
    // Queues an expose record for `window` and delivers it, as the native window would.
    static void Expose(LYR::Window* window, bool exposed)
    {
        using P = LYR::WindowSystemInterfacePrivate;
        P::HandleWindowSystemEvent(std::make_unique<P::ExposeEvent>(
            window, exposed, Region(0, 0, window->GetWidth(), window->GetHeight())));
        LYR::WindowSystemInterface::SendWindowSystemEvents(0);
    }
    static bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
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
    static void PumpFor(int milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }

    OgwIntegration m_integration;
    std::unique_ptr<LYR::Application> m_application;
};

// A draw-device window that records the regions it is asked to draw.
class OgwRecordingWindow : public LYR::DrawDeviceWindow
{
public:
    OgwRecordingWindow() : DrawDeviceWindow(*new LYR::DrawDeviceWindowPrivate, nullptr) {}
    std::vector<Region> m_draws;
    std::function<void()> m_onDraw;

protected:
    void OnDrawEvent(LYR::DrawEvent* event) override
    {
        m_draws.push_back(event->GetRegion());
        if (m_onDraw)
            m_onDraw();
    }
};

// An OpenGL window that logs its hooks.
class OgwHookWindow : public LYR::OpenGLWindow
{
public:
    std::vector<std::string> m_log;
    int m_swapped = 0;
    OgwHookWindow()
    {
        LYR::Object::Connect(this, &OpenGLWindow::sigOpenGLSwapped, this, [this] { ++m_swapped; });
    }

protected:
    void InitOpenGL() override { m_log.emplace_back("init"); }
    void DrawOpenGL() override
    {
        // A current library context is what a scene's DrawGL needs.
        m_log.emplace_back(LYR::OpenGLContext::GetInternalCurrentContext() == GetContext() ? "draw"
                                                                                           : "draw uncurrent");
    }
    void ResizeOpenGL(const Size& size) override
    {
        m_log.push_back("resize " + std::to_string(size.GetWidth()) + "x" + std::to_string(size.GetHeight()));
    }
};

// A device with nothing but the defaults.
class OgwPlainDevice : public DrawDevice
{
public:
    LYR::DrawEngine* GetDrawEngine() const override { return nullptr; }
};

// ---------------------------------------------------------------------------------------
// Metrics

TEST_F(OgwFixture, MetricsOfPlainDevicesAndWindowsTruncateOrRoundAsEachMetricSays)
{
    struct Case {
        const char* name;
        bool withScreen;
        std::vector<int> expected; // metrics 1..12
    };
    // Screen 1000 x 800 at 333.9 x 267.7 mm, logical 96.5 x 119.4 dpi, ratio 1.5; window 301 x 199.
    // Millimetres: 333 * 301 / 1000 = 100.2 (not the rounded 100.5) and 267 * 199 / 800 = 66.4;
    // physical dpi 76.07 and 75.95 round to 76 (not truncated to 75).
    const Case cases[] = {
        {"window on a screen", true, {301, 199, 100, 66, 256, 0, 97, 119, 76, 76, 1, 98304}},
        {"window without any screen: the default column", false, {301, 199, 0, 0, 256, 0, 72, 72, 0, 0, 1, 65536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withScreen) {
            // The application reads a screen's values when it is added.
            auto* screen = new OgwMetricScreen(WtRect(0, 0, 1000, 800));
            screen->m_physical = LYR::DoubleSize(333.9, 267.7);
            screen->m_logicalDpi = {96.5, 119.4};
            screen->m_ratio = 1.5;
            m_integration.ScreenAdded(screen, true);
        } else {
            for (LYR::Screen* s : LYR::WinApplication::GetScreens())
                m_integration.DestroyScreen(s->handle());
        }
        OgwRecordingWindow window;
        window.SetGeometry(5, 5, 301, 199);
        window.Create();
        for (int metric = 1; metric <= 12; ++metric)
            EXPECT_EQ(LYR::GetDrawDeviceMetric(&window, static_cast<DrawDevice::DrawDeviceMetric>(metric)),
                      c.expected[metric - 1])
                << "metric " << metric;
        EXPECT_DOUBLE_EQ(window.GetDevicePixelRatioD(), c.withScreen ? 1.5 : 1.0);
    }

    OgwPlainDevice plain;
    const int defaults[] = {0, 0, 0, 0, 256, 0, 72, 72, 0, 0, 1, 65536};
    for (int metric = 1; metric <= 12; ++metric)
        EXPECT_EQ(plain.GetMetric(static_cast<DrawDevice::DrawDeviceMetric>(metric)), defaults[metric - 1])
            << "metric " << metric;
    EXPECT_EQ(plain.GetMetric(static_cast<DrawDevice::DrawDeviceMetric>(99)), 0);
    EXPECT_DOUBLE_EQ(plain.GetDevicePixelRatioD(), 1.0);
    EXPECT_FALSE(plain.IsDrawActive());
}

// ---------------------------------------------------------------------------------------
// Dirty-region drawing

TEST_F(OgwFixture, TwoRectanglesBeforeTheUpdateRequestAreDrawnByOneDrawOfBoth)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    OgwRecordingWindow window;
    window.SetGeometry(10, 10, 100, 50);
    window.Create();
    Expose(&window, true);
    ASSERT_TRUE(window.IsExposed());
    ASSERT_EQ(window.m_draws.size(), 1u); // the expose draws the whole window
    EXPECT_EQ(window.m_draws[0], Region(0, 0, 100, 50));
    window.m_draws.clear();

    window.UpdateWindowRect(IntRect(0, 0, 10, 10));
    window.UpdateWindowRect(IntRect(50, 20, 10, 10));
    EXPECT_TRUE(window.m_draws.empty()); // nothing before the request arrives
    ASSERT_TRUE(PumpUntil([&] { return !window.m_draws.empty(); }));
    PumpFor(30);
    ASSERT_EQ(window.m_draws.size(), 1u);
    EXPECT_EQ(window.m_draws[0], Region(0, 0, 10, 10) + Region(50, 20, 10, 10));
    EXPECT_TRUE(window.GetDirtyRegion().IsEmpty());
}

TEST_F(OgwFixture, AnUnexposedWindowWithADirtyRegionAsksForAnUpdateInsteadOfDrawing)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    OgwRecordingWindow window;
    window.SetGeometry(10, 10, 100, 50);
    window.Create();
    window.UpdateWindowRect(IntRect(1, 2, 3, 4)); // not exposed: no request yet
    EXPECT_FALSE(window.lyr_d().m_updatePending);

    Expose(&window, false);
    EXPECT_TRUE(window.m_draws.empty());
    EXPECT_TRUE(window.lyr_d().m_updatePending);
    ASSERT_TRUE(PumpUntil([&] { return !window.m_draws.empty(); }));
    EXPECT_EQ(window.m_draws[0], Region(1, 2, 3, 4));

    // Nothing dirty: an unexposed expose asks for nothing.
    Expose(&window, false);
    EXPECT_FALSE(window.lyr_d().m_updatePending);
}

TEST_F(OgwFixture, UpdateRequestsWithoutPlatformWindowOrDirtyPartDrawNothing)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    OgwRecordingWindow window;
    window.UpdateWindow();
    ProcessEvent request(ProcessEvent::UpdateRequest);
    EXPECT_TRUE(LYR::BaseApplication::OnProcessSendEvent(&window, &request)); // handled all the same
    EXPECT_TRUE(window.m_draws.empty());

    window.Create();
    window.lyr_d().m_dirtyRegion = Region();
    EXPECT_FALSE(window.lyr_d().DoDraw(Region(0, 0, 10, 10)));
    window.lyr_d().m_dirtyRegion = Region(0, 0, 5, 5);
    EXPECT_FALSE(window.lyr_d().DoDraw(Region(20, 20, 5, 5))); // no overlap with the dirty part
    EXPECT_TRUE(window.m_draws.empty());
}

TEST_F(OgwFixture, ADrawHandlerMayDirtyTheWindowAgain)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    OgwRecordingWindow window;
    window.SetGeometry(10, 10, 100, 50);
    window.Create();
    bool again = true;
    window.m_onDraw = [&] {
        if (std::exchange(again, false))
            window.UpdateWindowRect(IntRect(7, 7, 3, 3));
    };
    window.lyr_d().m_dirtyRegion = Region(0, 0, 20, 20);
    ProcessEvent request(ProcessEvent::UpdateRequest);
    LYR::BaseApplication::OnProcessSendEvent(&window, &request);
    ASSERT_EQ(window.m_draws.size(), 1u);
    EXPECT_EQ(window.GetDirtyRegion(), Region(7, 7, 3, 3)); // kept: taken out before the draw
}

// ---------------------------------------------------------------------------------------
// OpenGL window

TEST_F(OgwFixture, ANewOpenGLWindowHasItsNativeWindowAndNoContextYet)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    LYR::OpenGLWindow window;
    EXPECT_EQ(window.GetGeometry(), WtRect(10, 10, 650, 490));
    EXPECT_EQ(window.Window::GetWidth(), 640);
    EXPECT_NE(window.GetHandle(), nullptr);
    EXPECT_EQ(window.GetRenderingAreaType(), LYR::RenderingArea::OpenGLArea);
    EXPECT_EQ(window.GetContext(), nullptr);
    EXPECT_FALSE(window.IsValid());
    window.MakeCurrent(); // no context: nothing
    window.DoneCurrent();
    EXPECT_EQ(m_integration.m_log.created, 0);
}

TEST_F(OgwFixture, TheFirstResizeMakesTheContextAndInitialisesOnceBeforeEachResizeAndDraw)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    OgwHookWindow window;
    Expose(&window, true); // the pending resize comes first, then the draw
    EXPECT_EQ(window.m_log, (std::vector<std::string>{"init", "resize 640x480", "draw"}));
    ASSERT_TRUE(window.IsValid());
    const LYR::RenderingAreaFormat& format = m_integration.m_log.requested;
    EXPECT_EQ(format.GetSamples(), 4);
    EXPECT_EQ(format.GetDepthBufferSize(), 24);
    EXPECT_EQ(format.GetStencilBufferSize(), 8);
    EXPECT_EQ(format.GetSwapInterval(), 0);

    Expose(&window, true);
    EXPECT_EQ(window.m_log, (std::vector<std::string>{"init", "resize 640x480", "draw", "draw"}));
    EXPECT_EQ(m_integration.m_log.swaps, 2);
    EXPECT_EQ(window.m_swapped, 2);
    EXPECT_EQ(m_integration.m_log.created, 1);
    // The whole window stays dirty after a draw: the next update redraws all of it.
    EXPECT_EQ(window.GetDirtyRegion(), Region(0, 0, 640, 480));
}

TEST_F(OgwFixture, AContextThatCannotBeMadeSkipsTheHooksKeepsTheRegionAndIsTriedAgain)
{
    struct Case {
        const char* name;
        int refuseCreations;
        bool refuseCurrent;
        const char* diagnostic;
        bool valid; // while refused
    };
    const Case cases[] = {
        {"creation refused", 2, false, "OpenGLWindow::StartDraw: Failed to create context", false},
        {"make-current refused", 0, true, "OpenGLWindow::StartDraw: Failed to make context current", true},
    };
    AddScreen(WtRect(0, 0, 1600, 1200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_integration.m_log = OgwContextLog{};
        m_integration.m_log.refuseCreations = c.refuseCreations;
        m_integration.m_log.refuseCurrent = c.refuseCurrent;
        OgwDebuggerCapture capture;
        OgwHookWindow window;

        EXPECT_NO_THROW(Expose(&window, true)); // a resize (pending) and a draw, both refused
        EXPECT_TRUE(window.m_log.empty());
        EXPECT_EQ(window.m_swapped, 0);
        EXPECT_EQ(m_integration.m_log.swaps, 0);
        EXPECT_EQ(window.GetDirtyRegion(), Region(0, 0, 640, 480));
        EXPECT_EQ(OgwDebuggerCapture::Count(c.diagnostic), 2);
        EXPECT_EQ(window.IsValid(), c.valid);

        // The platform gives in: the next draw makes the context, initialises, catches up with the
        // skipped resize and draws.
        m_integration.m_log.refuseCurrent = false;
        Expose(&window, true);
        EXPECT_EQ(window.m_log, (std::vector<std::string>{"init", "resize 640x480", "draw"}));
        EXPECT_EQ(window.m_swapped, 1);
        EXPECT_TRUE(window.IsValid());
    }
}

TEST_F(OgwFixture, AWindowDeletedWhileItsDrawIsPendingIsNeverDrawn)
{
    AddScreen(WtRect(0, 0, 1600, 1200));
    auto* window = new OgwHookWindow;
    Expose(window, true);
    window->UpdateWindow();
    ASSERT_TRUE(window->lyr_d().m_updatePending);
    LYR::WindowSystemInterface::HandleExposeEvent(window, Region(0, 0, 10, 10)); // a record left queued
    delete window;
    EXPECT_NO_THROW(PumpFor(40));
    EXPECT_NO_THROW(LYR::WindowSystemInterface::SendWindowSystemEvents(0));
}

} // namespace
