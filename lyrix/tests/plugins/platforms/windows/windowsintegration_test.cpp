// The Windows integration under an Application: monitors from the headless table become screens
// (primary first), the lock screen, dots per inch without a physical size, the virtual desktop;
// the integration and dispatcher live and die with the application.

#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "plugins/platforms/windows/lyr_windowsscreen.h"

#include "corelib/io/lyr_resource.h"
#include "corelib/io/lyr_resource_p.h"
#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object_p.h"
#include "opengl/lyr_openglcontext.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using LYR::Application;
using LYR::IntRect;
using LYR::Screen;
using LYR::WinApplication;
using LYR::WindowsScreen;
using LYR::WindowsScreenData;

// Takes four edges, not a position and a size, so Rect(1920, 0, 3000, 1920) is 1080 wide and 1920
// high.
IntRect Rect(int left, int top, int right, int bottom)
{
    IntRect r;
    r.InitCoords(left, top, right, bottom);
    return r;
}

// The monitor table for one application's life.
class Monitors
{
public:
    // A null table leaves the variable untouched, which gives the test the built-in single
    // monitor. Declare the object before the Application, so that the table is in place when the
    // screens are made and goes away only after the application does.
    explicit Monitors(const char* table)
    {
        if (table)
            setenv("W32_MONITORS", table, 1);
    }
    // Removes the variable instead of restoring an earlier value, so the next test starts from the
    // default monitor.
    ~Monitors() { unsetenv("W32_MONITORS"); }
};

// The static_cast holds only for screens made by the Windows integration, and the handle is read
// through the screen, so the application must still be alive.
unsigned Flags(const Screen* screen)
{
    return static_cast<const WindowsScreen*>(screen->handle())->GetData().m_flags;
}

// The inner scope ends the application's life in the middle of the test, so the same globals can
// be checked before, during and after it.
TEST(WindowsIntegrationTest, TheApplicationInstallsAndRemovesIt)
{
    EXPECT_EQ(LYR::lyr_GetPlatformIntegration(), nullptr);
    const LYR::String blacklist(":/orvane/windows/openglblacklists/default.json");
    // Takes the bundle away first. Otherwise the check at the end of the scope would pass even if
    // the integration registered nothing.
    ASSERT_TRUE(LYR::detail::lyr_UnregisterResourcesBlacklist());
    EXPECT_FALSE(LYR::Resource(blacklist).IsValid());
    {
        Application application;
        auto* integration = LYR::WindowsIntegration::GetInstance();
        ASSERT_NE(integration, nullptr);
        EXPECT_EQ(LYR::lyr_GetPlatformIntegration(), integration);
        LYR::AbsEventDispatcher* dispatcher = LYR::BaseApplicationPrivate::m_eventDispatcher.load();
        ASSERT_NE(dispatcher, nullptr);
        EXPECT_EQ(dispatcher->GetObjectName(), LYR::String("WindowsGuiEventDispatcher"));
        // Without a parent, no object tree deletes the dispatcher. The null pointer expected after
        // the scope therefore has to come from the application's own teardown.
        EXPECT_EQ(dispatcher->GetParent(), nullptr);
        EXPECT_EQ(dispatcher->GetThread(), application.GetThread());
        // Nothing for a null window or context.
        EXPECT_EQ(integration->CreatePlatformWindow(nullptr), nullptr);
        EXPECT_EQ(integration->CreatePlatformOpenGLContext(nullptr), nullptr);
        // Without a display the desktop library still loads; its contexts are invalid, not a crash.
        LYR::WindowsStaticOpenGLContext* staticContext = LYR::WindowsIntegration::GetStaticOpenGLContext();
        ASSERT_NE(staticContext, nullptr);
        EXPECT_EQ(staticContext->GetModuleType(), 0);
        // A second call must return the same object, so the context is made once and then kept.
        EXPECT_EQ(LYR::WindowsIntegration::GetStaticOpenGLContext(), staticContext);
        LYR::OpenGLContext context;
        EXPECT_FALSE(context.Create());
        EXPECT_FALSE(context.IsValid());
        EXPECT_EQ(std::string(application.GetMetaObject()->GetClassName()), "Application");
        // The integration registers the blacklist bundle again.
        EXPECT_TRUE(LYR::Resource(blacklist).IsValid());
    }
    EXPECT_EQ(LYR::WindowsIntegration::GetInstance(), nullptr);
    EXPECT_EQ(LYR::lyr_GetPlatformIntegration(), nullptr);
    EXPECT_EQ(LYR::BaseApplicationPrivate::m_eventDispatcher.load(), nullptr);
    EXPECT_TRUE(WinApplication::GetScreens().empty());
}

TEST(WindowsIntegrationTest, DefaultMonitor)
{
    Monitors monitors(nullptr);
    Application application;
    const std::vector<Screen*> screens = WinApplication::GetScreens();
    ASSERT_EQ(screens.size(), 1u);
    const Screen* s = screens[0];
    EXPECT_EQ(s->geometry(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(s->depth(), 32);
    // The only monitor is primary although its table entry never says so, since no table was given
    // at all.
    EXPECT_EQ(Flags(s), WindowsScreenData::PrimaryScreen | WindowsScreenData::VirtualDesktop);
    EXPECT_DOUBLE_EQ(s->physicalSize().GetWidth(), 508.0);
    // 508 mm are 20 inches, so 1920 pixels make 96 dots per inch. The tolerance allows for
    // rounding in the division.
    EXPECT_NEAR(s->logicalDotsPerInchX(), 1920 * 25.4 / 508, 1e-9);
    EXPECT_DOUBLE_EQ(s->refreshRate(), 60.0);
    EXPECT_EQ(s->name(), ""); // whatever the device is called
    EXPECT_DOUBLE_EQ(application.GetDevicePixelRatio(), 1.0);
}

TEST(WindowsIntegrationTest, PrimaryListedSecondComesFirst)
{
    // Semicolons separate the monitors. Each has a name, its four edges and optional settings. B
    // is marked primary and moves to the front, while A and C keep their order behind it.
    Monitors monitors("A 0,0,1920,1080 work=0,0,1920,1040; B 1920,0,3000,1920 primary; C -800,0,0,600");
    Application application;
    const std::vector<Screen*> screens = WinApplication::GetScreens();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(WinApplication::GetFirstScreen(), screens[0]);
    EXPECT_EQ(screens[0]->geometry(), Rect(1920, 0, 3000, 1920));
    EXPECT_EQ(screens[0]->primaryOrientation(), Screen::PortraitOrientation);
    // The work area ends at 1040 and not at 1080, so this fails if the available size is taken
    // from the full geometry.
    EXPECT_EQ(screens[1]->availableSize(), LYR::Size(1920, 1040));
    EXPECT_EQ(Flags(screens[1]), WindowsScreenData::VirtualDesktop);
    EXPECT_EQ(screens[2]->geometry(), Rect(-800, 0, 0, 600));
    // One virtual desktop: the union of all three, from the first sibling on.
    EXPECT_EQ(screens[1]->virtualGeometry(), Rect(-800, 0, 3000, 1920));
    // The siblings include the screen itself, hence three and not two.
    EXPECT_EQ(screens[2]->virtualSiblings().size(), 3u);
}

TEST(WindowsIntegrationTest, MonitorsWithoutPhysicalSize)
{
    // The lock screen row gives 16 bits and 250x125 mm, yet depth 32 and width -1 are expected:
    // its device values are not used, just as when there is no device context. It also carries the
    // bit 0x4 on top of the 0x3 of the others. In the last row the device is read, so 24 bits and
    // a width of 0 come through.
    const struct {
        const char* name;
        const char* table;
        unsigned flags;
        int depth;
        double widthMm;
    } rows[] = {
        {"lock screen", "WinDisc 0,0,1000,500 bits=16 mm=250x125", 0x7, 32, -1.0},
        {"no device context", "D 0,0,1000,500 nodc", 0x3, 32, -1.0},
        {"zero millimetres", "D 0,0,1000,500 mm=0x0 bits=24", 0x3, 24, 0.0},
    };
    // Each row needs an application of its own, because the screens come from the table in force
    // when it starts. At the end of a pass the application goes first, then the variable.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Monitors monitors(row.table);
        Application application;
        ASSERT_EQ(WinApplication::GetScreens().size(), 1u);
        const Screen* s = WinApplication::GetFirstScreen();
        EXPECT_EQ(Flags(s), row.flags);
        EXPECT_EQ(s->depth(), row.depth);
        EXPECT_DOUBLE_EQ(s->physicalSize().GetWidth(), row.widthMm);
        // 100 dpi instead of negative or infinite values.
        EXPECT_DOUBLE_EQ(s->logicalDotsPerInch(), 100.0);
        EXPECT_DOUBLE_EQ(s->physicalDotsPerInch(), 100.0);
    }
}

class Counter : public LYR::Object
{
public:
    // Counts User events only and still hands every event to the base class, so the normal
    // handling of the object is kept.
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        if (event->GetType() == LYR::ProcessEvent::User)
            ++m_count;
        return LYR::Object::OnEvent(event);
    }
    int m_count = 0;
};

TEST(WindowsIntegrationTest, ALaterApplicationWorks)
{
    // Declared outside the scope, so the receiver is still there when the first application is
    // destroyed with an event pending for it.
    std::unique_ptr<Counter> receiver;
    {
        Application first;
        receiver = std::make_unique<Counter>(); // of the application thread, which outlives it
        // Posting gives the event away: it must be on the heap and must not be deleted here.
        LYR::BaseApplication::OnProcessPostEvent(receiver.get(), new LYR::ProcessEvent(LYR::ProcessEvent::User));
    } // deleted undelivered
    EXPECT_EQ(receiver->m_count, 0);
    // The receiver keeps its own count of pending events. It has to fall back to zero when they
    // are dropped, or the object would go on claiming events that no longer exist.
    EXPECT_EQ(static_cast<int>(receiver->lyr_d().m_postedEvents), 0);
    Application second;
    EXPECT_EQ(WinApplication::GetScreens().size(), 1u);
    LYR::BaseApplication::OnProcessPostEvent(receiver.get(), new LYR::ProcessEvent(LYR::ProcessEvent::User));
    // Posting only queues, so delivery is forced here. A count of exactly 1 also shows that the
    // event of the first application did not come back.
    LYR::BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver->m_count, 1);
}

} // namespace
