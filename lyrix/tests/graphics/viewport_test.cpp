// The viewport's size, signal and colour rules without an OpenGL context (the graphics context
// tests cover it on a context).

#include "corelib/kernel/lyr_exception.h"
#include "graphics/lyr_viewport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using LYR::Size;
using LYR::Viewport;

std::string lyr_AssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LYR::AssertionViolationException& e) {
        return e.message().c_str();
    }
    return "";
}

TEST(Viewport, ANewViewport)
{
    Viewport viewport;
    EXPECT_TRUE(viewport.IsOrthographicProjection());
    EXPECT_DOUBLE_EQ(viewport.GetCameraAngle(), 35.0);
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToNearClippingPlane(), 0.1);
    EXPECT_DOUBLE_EQ(viewport.GetDistanceToFarClippingPlane(), 500.0);
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 1.0);
    EXPECT_DOUBLE_EQ(viewport.GetScale(), 1.0);
    EXPECT_EQ(viewport.GetViewportSize(), Size(0, 0));
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    EXPECT_NE(viewport.GetCamera(), nullptr);
}

TEST(Viewport, SizeRulesAndTheSignal)
{
    Viewport viewport;
    std::vector<Size> sizes;
    ASSERT_TRUE(LYR::Object::Connect(&viewport, &Viewport::ViewportSizeModified, &viewport,
                                     [&](const Size& size) { sizes.push_back(size); }));
    viewport.SetSizeViewport(800, 0, false);
    EXPECT_EQ(viewport.GetViewportSize(), Size(800, 1));
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 800.0);
    // The requested height (0) is compared with the stored one (1): it runs again.
    viewport.SetSizeViewport(800, 0, false);
    viewport.SetSizeViewport(700, 350, true); // no context: stored and signalled only
    viewport.SetSizeViewport(700, 350, true);
    EXPECT_THAT(sizes, ::testing::ElementsAre(Size(800, 1), Size(800, 1), Size(700, 350)));
    EXPECT_DOUBLE_EQ(viewport.GetAspectRatio(), 2.0);
    const MbMatrix3D before = viewport.GetProjectionMatrix();
    viewport.UpdateProjectionMatrix(); // no context: nothing
    EXPECT_EQ(viewport.GetProjectionMatrix(), before);
}

TEST(Viewport, TheBackgroundColourIsStoredBeforeTheContextCheck)
{
    Viewport viewport;
    viewport.SetBackgroundColour(LYR::Color()); // invalid: nothing, no check
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    EXPECT_THAT(lyr_AssertionText([&] { viewport.SetBackgroundColour(LYR::Color(10, 20, 30, 255)); }),
                ::testing::StartsWith("func != nullptr"));
    EXPECT_EQ(viewport.GetBackgroundColour(), LYR::Color(10, 20, 30, 255));
    EXPECT_THAT(lyr_AssertionText([&] { viewport.InitOpenGl(); }), ::testing::StartsWith("ctx != nullptr"));
}

} // namespace
