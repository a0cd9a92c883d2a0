// The off-screen area without a display: its hidden window (1 x 1, named, outside the application's
// windows), the created and about-to-be-destroyed events, the refusal off the application thread,
// and moving with its screen when that screen goes.

#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_offrenderingarea_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "viewer/lyr_application_p.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using LYR::PlatformRenderingAreaEvent;
using LYR::Screen;
using lyr_window_test::WtRect;

// An area that logs the rendering-area events it receives.
class OraLoggingArea : public LYR::OffRenderingArea
{
public:
    using OffRenderingArea::OffRenderingArea;
    ~OraLoggingArea() override { m_log = nullptr; }
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() == LYR::ProcessEvent::PlatformRenderingArea && m_log)
            m_log->push_back(static_cast<PlatformRenderingAreaEvent*>(event)->GetRenderingAreaEventType() ==
                                     PlatformRenderingAreaEvent::RenderingAreaCreated
                                 ? "created"
                                 : "destroying");
        return OffRenderingArea::OnEvent(event);
    }
    std::vector<std::string>* m_log = &m_events;
    std::vector<std::string> m_events;
};

class OffRenderingAreaTest : public testing::Test, protected lyr_window_test::WindowFixtureBase
{
protected:
    OffRenderingAreaTest()
    {
        m_first = new lyr_window_test::LayoutScreen(WtRect(0, 0, 1600, 1200));
        m_second = new lyr_window_test::LayoutScreen(WtRect(1600, 0, 3200, 1200));
        m_integration.ScreenAdded(m_first, true);
        m_integration.ScreenAdded(m_second, false);
    }
    static bool Listed(const LYR::Window* window)
    {
        const std::vector<LYR::Window*>& all = LYR::detail::lyr_WindowList();
        return std::find(all.begin(), all.end(), window) != all.end();
    }

    lyr_window_test::LayoutScreen* m_first = nullptr;
    lyr_window_test::LayoutScreen* m_second = nullptr;
};

TEST_F(OffRenderingAreaTest, CreateMakesOneHiddenUnlistedOneByOneWindowAndSaysSoOnce)
{
    OraLoggingArea area(nullptr);
    EXPECT_EQ(area.GetScreen(), m_first->screen());
    EXPECT_EQ(area.GetSize(), LYR::Size(1, 1));
    EXPECT_EQ(area.GetRenderingAreaType(), LYR::RenderingArea::OpenGLArea);
    EXPECT_EQ(area.GetRenderingAreaClass(), LYR::RenderingArea::AreaOffscreen);
    EXPECT_FALSE(area.IsValid());
    EXPECT_EQ(area.GetRenderingAreaHandle(), nullptr);

    LYR::RenderingAreaFormat format;
    format.SetSamples(2);
    area.SetFormat(format);
    EXPECT_EQ(area.GetFormat().GetSamples(), 2); // the requested one while nothing exists

    area.Create();
    area.Create();
    EXPECT_EQ(area.m_events, (std::vector<std::string>{"created"}));
    ASSERT_TRUE(area.IsValid());
    const LYR::Window* hidden = area.lyr_d().m_pOffscreenWindow;
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(std::string(hidden->GetObjectName().c_str()), "OffRenderingArea");
    EXPECT_EQ(hidden->GetGeometry(), WtRect(0, 0, 1, 1));
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(hidden->GetRenderingAreaType(), LYR::RenderingArea::OpenGLArea);
    EXPECT_EQ(hidden->GetQueriedFormat().GetSamples(), 2);
    EXPECT_EQ(area.GetRenderingAreaHandle(), hidden->GetHandle());
    EXPECT_EQ(area.GetHandle(), nullptr); // no platform off-screen surfaces
    EXPECT_FALSE(Listed(hidden));
    EXPECT_TRUE(LYR::WinApplication::GetTopLevelWindows().empty());

    area.Destroy();
    area.Destroy(); // said also when nothing exists
    EXPECT_EQ(area.m_events, (std::vector<std::string>{"created", "destroying", "destroying"}));
    EXPECT_FALSE(area.IsValid());
    EXPECT_EQ(m_integration.m_deleted, 1);
}

TEST_F(OffRenderingAreaTest, CreateOffTheApplicationThreadThrowsTheBugcheckAndMakesNothing)
{
    OraLoggingArea area(m_second->screen());
    std::string what;
    bool bugcheck = false;
    std::thread worker([&] {
        try {
            area.Create();
        } catch (const LYR::BugcheckException& e) {
            bugcheck = true;
            what = e.displayText().c_str();
        }
    });
    worker.join();
    EXPECT_TRUE(bugcheck);
    EXPECT_NE(
        what.find("Attempting to create Window-based OffRenderingArea outside the gui thread. Expect failures."),
        std::string::npos)
        << what;
    EXPECT_TRUE(area.m_events.empty());
    EXPECT_FALSE(area.IsValid());
    EXPECT_TRUE(m_integration.m_made.empty());
}

TEST_F(OffRenderingAreaTest, ItFollowsItsScreenAwayAndIsRemadeThereWhenItExisted)
{
    struct Case {
        const char* name;
        bool onFirst; // the area's screen is the first one
        bool created;
    };
    const Case cases[] = {
        {"created, on the second screen", false, true},
        {"created, on the first screen", true, true},
        {"never created", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (LYR::WinApplication::GetScreens().size() < 2) {
            m_first = new lyr_window_test::LayoutScreen(WtRect(0, 0, 1600, 1200));
            m_integration.ScreenAdded(m_first, true);
        }
        Screen* leaving = LYR::WinApplication::GetScreens()[c.onFirst ? 0 : 1];
        Screen* staying = LYR::WinApplication::GetScreens()[c.onFirst ? 1 : 0];
        OraLoggingArea area(leaving);
        std::vector<Screen*> modified;
        LYR::Object::Connect(&area, &LYR::OffRenderingArea::ScreenModified, &area,
                             [&](Screen* s) { modified.push_back(s); });
        if (c.created)
            area.Create();
        m_integration.DestroyScreen(leaving->handle());
        EXPECT_EQ(area.GetScreen(), staying);
        EXPECT_EQ(modified, std::vector<Screen*>{staying});
        EXPECT_EQ(area.IsValid(), c.created);
        EXPECT_EQ(area.m_events, c.created ? (std::vector<std::string>{"created", "destroying", "created"})
                                           : std::vector<std::string>{});
        area.SetScreen(staying); // the same: nothing
        EXPECT_EQ(modified.size(), 1u);
    }
}

TEST_F(OffRenderingAreaTest, TheLastScreenGoingLeavesAnAreaWithoutScreenOrWindow)
{
    OraLoggingArea area(m_first->screen());
    area.Create();
    m_integration.DestroyScreen(m_second);
    m_integration.DestroyScreen(m_first);
    EXPECT_EQ(area.GetScreen(), nullptr);
    EXPECT_FALSE(area.IsValid());
    EXPECT_EQ(area.m_events, (std::vector<std::string>{"created", "destroying"}));
}

} // namespace
