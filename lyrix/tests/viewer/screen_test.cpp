// Screens: the integration's screen list, the values a Screen caches, dots per inch without a
// physical size, the virtual desktop and the orientation rules.

#include "viewer/lyr_application.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_screen.h"

#include "corelib/kernel/lyr_exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using LYR::DoubleSize;
using LYR::IntRect;
using LYR::PlatformScreen;
using LYR::Screen;
using LYR::WinApplication;

// Drives the integration's screen list and the Screen objects in it with fake platform screens
// that answer from public fields. A test fills a FakeScreen and passes it to Add, which registers
// it and returns its Screen; values that a Screen caches must therefore be set before Add.
// Deleting the platform screen takes its Screen out of the process-wide list, and the fixture
// relies on this to leave the list empty for the next test.
IntRect Rect(int left, int top, int right, int bottom)
{
    IntRect r;
    // The size comes out as right minus left and bottom minus top: (0, 0, 1920, 1080) is 1920 by
    // 1080.
    r.InitCoords(left, top, right, bottom);
    return r;
}

// Platform screen with adjustable answers. The fields are public so that a test can change them
// both before registration and after it, the latter to show which values no longer follow.
class FakeScreen : public PlatformScreen
{
public:
    explicit FakeScreen(IntRect geometry, DoubleSize mm = DoubleSize(-2.0, -2.0)) : m_geometry(geometry), m_mm(mm)
    {
    }
    ~FakeScreen() override
    {
        // Counting is optional. A test that sets the pointer must keep the int alive until this
        // screen is deleted.
        if (m_deleted)
            ++*m_deleted;
    }
    IntRect geometry() const override { return m_geometry; }
    int depth() const override { return 24; }
    DoubleSize physicalSize() const override
    {
        // A width of -2 marks a size that was not given and selects the base class's answer. The
        // values -1 and 0 stay free to be reported as they are, which the dots-per-inch table
        // needs.
        return m_mm.GetWidth() == -2.0 ? PlatformScreen::physicalSize() : m_mm;
    }
    double GetDevicePixelRatio() const override { return m_ratio; }
    double refreshRate() const override { return m_refresh; }
    Screen::ScreenOrientation orientation() const override { return m_orientation; }
    std::vector<PlatformScreen*> virtualSiblings() const override
    {
        // Without siblings set by the test the base class answers, so an empty list is never
        // returned from the field itself.
        return m_siblings.empty() ? PlatformScreen::virtualSiblings() : m_siblings;
    }

    IntRect m_geometry;
    DoubleSize m_mm;
    double m_ratio = 1.0;
    double m_refresh = 60.0;
    Screen::ScreenOrientation m_orientation = Screen::PrimaryOrientation;
    std::vector<PlatformScreen*> m_siblings;
    int* m_deleted = nullptr;
};

// Makes the screen functions of the base callable from the tests. The two factories return null
// because the tests use this object for its screen list only.
class TestIntegration : public LYR::PlatformIntegration
{
public:
    using PlatformIntegration::DestroyScreen;
    using PlatformIntegration::ScreenAdded;
    using PlatformIntegration::SetFirstScreen;
    LYR::PlatformWindow* CreatePlatformWindow(LYR::Window*) const override { return nullptr; }
    LYR::AbsEventDispatcher* CreateEventDispatcher() const override { return nullptr; }
};

class ScreenTest : public testing::Test
{
protected:
    ~ScreenTest() override
    {
        // The list outlives a single test, so leftovers would shift the order and counts seen by
        // the next one. A destructor body runs before the members go, so m_integration still
        // exists here.
        for (Screen* screen : WinApplication::GetScreens())
            delete screen->handle(); // its Screen leaves the list with it
    }
    // Registers the screen before asking for its Screen. A heap screen then stays listed until
    // DestroyScreen or the fixture's destructor deletes it.
    Screen* Add(FakeScreen* screen, bool primary = false)
    {
        m_integration.ScreenAdded(screen, primary);
        return screen->screen();
    }
    TestIntegration m_integration;
};

TEST_F(ScreenTest, PrimaryFirstOthersInOrder)
{
    int deleted = 0;
    auto* a = new FakeScreen(Rect(0, 0, 100, 100));
    auto* b = new FakeScreen(Rect(100, 0, 200, 100));
    auto* c = new FakeScreen(Rect(200, 0, 300, 100));
    b->m_deleted = &deleted;
    Add(a);
    // Arrives second but as the primary, so it moves in front of a. The next one is appended,
    // which gives b, a, c.
    Add(b, true);
    Add(c);
    ASSERT_EQ(WinApplication::GetScreens(), (std::vector<Screen*>{b->screen(), a->screen(), c->screen()}));
    EXPECT_EQ(WinApplication::GetFirstScreen(), b->screen());

    // Deletes the platform screen as well as unlisting it, hence the count of 1. The others keep
    // their order and a becomes the first.
    m_integration.DestroyScreen(b);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(WinApplication::GetScreens(), (std::vector<Screen*>{a->screen(), c->screen()}));

    Screen* stranger = nullptr;
    {
        // Lives on the stack to separate unlisting from deletion: RemoveScreen takes the Screen
        // off the list but leaves it alive, so the same pointer can be passed a second time.
        FakeScreen unlisted(Rect(0, 0, 10, 10));
        stranger = Add(&unlisted);
        LYR::PlatformIntegration::RemoveScreen(stranger);
        LYR::PlatformIntegration::RemoveScreen(stranger); // not listed: nothing changes
        EXPECT_EQ(WinApplication::GetScreens().size(), 2u);
    } // the platform screen takes its Screen along
    // With b gone, a already leads the list. Naming it first again is an assertion violation and
    // not a silent no-op.
    EXPECT_THROW(m_integration.SetFirstScreen(a), LYR::AssertionViolationException);
}

TEST_F(ScreenTest, ValuesAreReadOnceAtCreation)
{
    auto* p = new FakeScreen(Rect(0, 0, 1920, 1080), DoubleSize(508.0, 286.0));
    p->m_refresh = 0.5; // below 1: 60
    Screen* s = Add(p, true);
    // Changed after registration, so the checks below must still see 1920 by 1080.
    p->m_geometry = Rect(0, 0, 10, 10);
    EXPECT_EQ(s->geometry(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(s->size(), LYR::Size(1920, 1080));
    EXPECT_EQ(s->availableGeometry(), Rect(0, 0, 1920, 1080)); // the default answer
    EXPECT_DOUBLE_EQ(s->refreshRate(), 60.0);
    // 508 mm are 20 inches, so 1920 pixels give 96 dots per inch.
    EXPECT_NEAR(s->logicalDotsPerInchX(), 1920 * 25.4 / 508.0, 1e-9);
    // The fake reports PrimaryOrientation, which the Screen resolves from its shape: wider than
    // high means landscape for both values.
    EXPECT_EQ(s->primaryOrientation(), Screen::LandscapeOrientation);
    EXPECT_EQ(s->orientation(), Screen::LandscapeOrientation);
    EXPECT_EQ(s->name(), "");
    EXPECT_EQ(s->depth(), 24);
}

// A screen without a physical size reports that, but counts dots per inch over a 100-dpi size
// instead of coming out negative or infinite.
TEST_F(ScreenTest, NoPhysicalSizeGivesOneHundredDpi)
{
    // Each axis falls back on its own. With a height of zero, x still counts over 508 mm, 1000 /
    // 20 = 50, while y takes 100. In the last row 254 and 127 mm are 10 and 5 inches, so 1000 and
    // 500 pixels both give 100.
    const struct {
        const char* name;
        DoubleSize mm;
        double dpiX;
        double dpiY;
    } rows[] = {
        {"none", DoubleSize(-1.0, -1.0), 100.0, 100.0},
        {"zero", DoubleSize(0.0, 0.0), 100.0, 100.0},
        {"zero height", DoubleSize(508.0, 0.0), 1000 * 25.4 / 508.0, 100.0},
        {"reported", DoubleSize(254.0, 127.0), 100.0, 100.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen* s = Add(new FakeScreen(Rect(0, 0, 1000, 500), row.mm));
        // The fallback serves the division only; the size itself is passed on as reported, even
        // when negative or zero.
        EXPECT_EQ(s->physicalSize().GetWidth(), row.mm.GetWidth());
        EXPECT_EQ(s->physicalSize().GetHeight(), row.mm.GetHeight());
        EXPECT_NEAR(s->physicalDotsPerInchX(), row.dpiX, 1e-9);
        EXPECT_NEAR(s->physicalDotsPerInchY(), row.dpiY, 1e-9);
        // The single figure is the mean of both axes, for example (50 + 100) / 2 = 75 in the row
        // with zero height.
        EXPECT_NEAR(s->physicalDotsPerInch(), (row.dpiX + row.dpiY) / 2, 1e-9);
        EXPECT_NEAR(s->logicalDotsPerInchX(), row.dpiX, 1e-9);
        EXPECT_NEAR(s->logicalDotsPerInchY(), row.dpiY, 1e-9);
    }
}

TEST_F(ScreenTest, VirtualGeometryIsTheUnionOfTheSiblings)
{
    auto* left = new FakeScreen(Rect(10, 20, 110, 120));
    auto* right = new FakeScreen(Rect(110, 20, 210, 220));
    // Each screen names the full group, itself included, so either one can answer for the whole
    // desktop.
    left->m_siblings = right->m_siblings = {left, right};
    Add(left, true);
    Add(right);
    // Starting from the null rectangle would have stretched it to (-1, -1).
    EXPECT_EQ(left->screen()->virtualGeometry(), Rect(10, 20, 210, 220));
    // The union spans 10 to 210 and 20 to 220, which is 200 by 200 and the same from either
    // screen.
    EXPECT_EQ(right->screen()->availableVirtualSize(), LYR::Size(200, 200));
    EXPECT_EQ(left->screen()->virtualSiblings(), (std::vector<Screen*>{left->screen(), right->screen()}));
}

TEST_F(ScreenTest, OrientationRules)
{
    // Higher than wide, so on this screen PrimaryOrientation stands for portrait in the checks
    // that follow.
    Screen* portrait = Add(new FakeScreen(Rect(0, 0, 1080, 1920)));
    EXPECT_EQ(portrait->primaryOrientation(), Screen::PortraitOrientation);
    EXPECT_TRUE(portrait->isPortrait(Screen::PrimaryOrientation));
    EXPECT_FALSE(portrait->isLandscape(Screen::PrimaryOrientation));
    EXPECT_TRUE(portrait->isLandscape(Screen::InvertedLandscapeOrientation));

    // The angle depends on direction: portrait to landscape is 270 and the way back 90, together a
    // full turn. Opposite orientations are 180 apart.
    const struct {
        Screen::ScreenOrientation a;
        Screen::ScreenOrientation b;
        int angle;
    } angles[] = {
        {Screen::PortraitOrientation, Screen::LandscapeOrientation, 270},
        {Screen::LandscapeOrientation, Screen::PortraitOrientation, 90},
        {Screen::InvertedPortraitOrientation, Screen::PortraitOrientation, 180},
        {Screen::PortraitOrientation, Screen::InvertedLandscapeOrientation, 90},
        {Screen::LandscapeOrientation, Screen::LandscapeOrientation, 0},
        {Screen::PrimaryOrientation, Screen::LandscapeOrientation, 270}, // primary is portrait here
    };
    for (const auto& row : angles)
        EXPECT_EQ(portrait->angleBetween(row.a, row.b), row.angle) << row.a << " to " << row.b;
    // The static function has no screen from which to resolve PrimaryOrientation, so it gives 0
    // where the Screen's own method gave 270.
    EXPECT_EQ(PlatformScreen::angleBetween(Screen::PrimaryOrientation, Screen::LandscapeOrientation), 0);

    // A quarter turn swaps the axes: 100 by 200 at (10, 20) becomes 200 by 100 at (20, 10). A half
    // turn leaves the rectangle as it is, and so does the static function when one side is
    // PrimaryOrientation.
    const IntRect r = Rect(10, 20, 110, 220);
    EXPECT_EQ(portrait->mapBetween(Screen::PortraitOrientation, Screen::LandscapeOrientation, r),
              Rect(20, 10, 220, 110));
    EXPECT_EQ(portrait->mapBetween(Screen::PortraitOrientation, Screen::InvertedPortraitOrientation, r), r);
    EXPECT_EQ(PlatformScreen::mapBetween(Screen::PrimaryOrientation, Screen::LandscapeOrientation, r), r);

    auto* turned = new FakeScreen(Rect(0, 0, 100, 50));
    // A definite orientation from the platform is kept and not replaced by the one the shape
    // suggests.
    turned->m_orientation = Screen::InvertedLandscapeOrientation;
    EXPECT_EQ(Add(turned)->orientation(), Screen::InvertedLandscapeOrientation);
}

TEST_F(ScreenTest, DevicePixelRatioIsTheLargestAndComputedOnce)
{
    WinApplication application; // with the default monitor, ratio 1
    auto* sharp = new FakeScreen(Rect(1920, 0, 3840, 1080));
    sharp->m_ratio = 2.0;
    // Has to be listed before the first query, because that query fixes the answer.
    Add(sharp);
    EXPECT_DOUBLE_EQ(application.GetDevicePixelRatio(), 2.0);
    m_integration.DestroyScreen(sharp);
    // Only the monitor with ratio 1 is left, so 2.0 can only be the value kept from the first
    // query.
    EXPECT_DOUBLE_EQ(application.GetDevicePixelRatio(), 2.0);
}

} // namespace
