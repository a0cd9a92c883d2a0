// The platform half of a window: its defaults, the title formatting, the original geometry and
// the screen that holds a geometry.

#include "viewer/lyr_platformwindow.h"

#include "viewer/lyr_base_application.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

namespace {

using LYR::IntRect;
using LYR::PlatformWindow;
using LYR::Window;
using lyr_window_test::LayoutScreen;
using lyr_window_test::WtRect;

class PlatformWindowTest : public testing::Test, protected lyr_window_test::WindowFixtureBase
{};

TEST_F(PlatformWindowTest, DefaultsKeepTheGeometryInMemory)
{
    Window window;
    window.SetGeometry(WtRect(10, 10, 650, 490));
    PlatformWindow platform(&window);
    EXPECT_EQ(platform.GetGeometry(), WtRect(10, 10, 650, 490));
    const LYR::Fields margins = platform.GetFrameFields();
    EXPECT_EQ(margins.GetLeft() | margins.GetTop() | margins.GetRight() | margins.GetBottom(), 0);
    EXPECT_DOUBLE_EQ(platform.GetDevicePixelRatio(), 1.0);
    EXPECT_EQ(platform.GetWindow(), &window);
    EXPECT_EQ(platform.GetRenderingArea(), &window);
    EXPECT_EQ(platform.GetWindowId(), nullptr);
    EXPECT_FALSE(platform.IsEmbedded(nullptr));
    EXPECT_FALSE(platform.IsExposed());
    window.SetVisible(true); // no platform window of its own: only the flag
    EXPECT_TRUE(platform.IsExposed());
    platform.SetGeometry(WtRect(1, 2, 3, 4));
    EXPECT_EQ(platform.GetGeometry(), WtRect(1, 2, 3, 4));
    EXPECT_EQ(platform.GetParent(), nullptr);
}

TEST_F(PlatformWindowTest, TitlesAndOriginalGeometry)
{
    const LYR::String saved = LYR::BaseApplication::GetApplName();
    LYR::BaseApplication::SetAppName("Viewer");
    EXPECT_STREQ(PlatformWindow::FormatTitleText("", " - ").c_str(), "Viewer");
    EXPECT_STREQ(PlatformWindow::FormatTitleText("Model", " - ").c_str(), "Model");
    LYR::BaseApplication::SetAppName(saved);
    const IntRect invalid = WtRect(5, 5, -10, -10);
    EXPECT_EQ(PlatformWindow::OriginalGeometry(nullptr, invalid, 640, 480), invalid);
}

TEST_F(PlatformWindowTest, TheScreenForAGeometry)
{
    // Two monitors side by side and a third apart, all virtual siblings.
    auto* left = new LayoutScreen(WtRect(0, 0, 1600, 1200));
    auto* right = new LayoutScreen(WtRect(1600, 0, 3200, 1200));
    auto* apart = new LayoutScreen(WtRect(5000, 0, 5800, 600));
    for (LayoutScreen* s : {left, right, apart})
        s->m_siblings = {left, right, apart};
    m_integration.ScreenAdded(left, true);
    m_integration.ScreenAdded(right, false);
    m_integration.ScreenAdded(apart, false);

    struct Case {
        const char* name;
        IntRect rect;
        LYR::PlatformScreen* expected;
    };
    const Case cases[] = {
        {"on the current screen", WtRect(100, 100, 500, 400), left},
        {"centred on the second monitor", WtRect(1700, 100, 2100, 500), right},
        {"the centre on the shared edge belongs to the right", WtRect(1500, 0, 1700, 100), right},
        {"the centre truncates", WtRect(1598, 0, 1601, 10), left},
        {"centre on no monitor: the last one it overlaps", WtRect(1500, 1100, 1900, 1500), right},
        {"overlapping nothing: the current one", WtRect(4000, 2000, 4100, 2100), left},
        {"invalid: its top-left decides", WtRect(5100, 10, 5000, 0), apart},
    };
    Window window(left->screen());
    lyr_window_test::CountingPlatformWindow platform(&window, nullptr);
    EXPECT_EQ(platform.GetScreen(), left);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform.GetScreenForGeometry(c.rect), c.expected);
    }

    // A child of a created parent keeps its current screen.
    window.Create();
    Window child(&window);
    lyr_window_test::CountingPlatformWindow childPlatform(&child, nullptr);
    EXPECT_EQ(childPlatform.GetParent(), window.GetHandle());
    EXPECT_EQ(childPlatform.GetScreenForGeometry(WtRect(1700, 100, 2100, 500)), left);
}

} // namespace
