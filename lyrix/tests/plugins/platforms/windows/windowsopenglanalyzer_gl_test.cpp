// The desktop OpenGL test on a display: Mesa offers OpenGL 2.0 entry points, and the test's
// window class is gone afterwards, so it can run again.

#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"

#include <w32/libloader.h>
#include <w32/wgl.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

namespace {

TEST(DesktopGlTest, PassesAndCleansUp)
{
    EXPECT_TRUE(LYR::WindowsOpenGLAnalyzer::TestDesktopOpenGL());
    WNDCLASSW windowClass;
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), u"lyropengltest", &windowClass));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(LYR::WindowsOpenGLAnalyzer::TestDesktopOpenGL());
}

} // namespace
