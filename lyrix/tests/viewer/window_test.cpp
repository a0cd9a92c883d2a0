// Library windows: defaults, geometry, state and visibility with their signals; the title pushed
// on every call; repaint requests coalescing into one update request; the quit when the last
// visible top-level window closes; close events; the window lists; windows on a removed screen.

#include "viewer/lyr_window.h"
#include "viewer/lyr_window_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using LYR::IntRect;
using LYR::Object;
using LYR::ProcessEvent;
using LYR::Size;
using LYR::WinApplication;
using LYR::Window;
using lyr_window_test::WtRect;

// Signal counts of one window.
struct WtSignals {
    // One more for each signal received, so a test can tell a change reported once from one
    // reported twice or not at all.
    int state = 0;
    int visibility = 0;
    int title = 0;
    Window::VisibilityState lastVisibility = Window::VisibilityHidden;
};

// Connects all three signals to counters. The lambdas hold s by reference, so s has to stay alive
// for as long as the window can still send one of them.
void WtCount(Window& window, Object& context, WtSignals& s)
{
    Object::Connect(&window, &Window::WindowStateModified, &context, [&s](LYR::WindowState) { ++s.state; });
    Object::Connect(&window, &Window::VisibilityModified, &context, [&s](Window::VisibilityState v) {
        ++s.visibility;
        s.lastVisibility = v;
    });
    Object::Connect(&window, &Window::WindowTitleModified, &context, [&s](const LYR::String&) { ++s.title; });
}

// The shared base supplies the application, m_integration with its record of platform windows,
// PumpUntil and PlatformOf.
class WindowTest : public testing::Test, protected lyr_window_test::WindowFixtureBase
{};

TEST_F(WindowTest, DefaultsGeometryStateAndVisibility)
{
    // One row holds an action and the complete state expected after it. With created set, the
    // window gets its platform window before the action; the two platform fields are checked for
    // those rows only.
    struct Case {
        const char* name;
        bool created;
        std::function<void(Window&)> act;
        IntRect geometry;
        LYR::WindowState state;
        bool visible;
        Window::VisibilityState visibility;
        int stateSignals, visibilitySignals, titleSignals;
        int platformGeometryCalls;
        std::vector<std::string> platformTitles;
    };
    // The rectangle of a window that was never given a geometry; creating the platform window does
    // not change it.
    const IntRect none = WtRect(0, 0, -1, -1);
    const Case cases[] = {
        {"a new window",
         false,
         [](Window&) {},
         none,
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"geometry before creation",
         false,
         [](Window& w) { w.SetGeometry(10, 20, 300, 200); },
         WtRect(10, 20, 310, 220),
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"a size keeps the corner",
         false,
         [](Window& w) {
             // SetGeometry takes a corner and a size, while WtRect takes edges. The size set next
             // is added to the kept corner: 10 + 640 = 650 and 20 + 480 = 500.
             w.SetGeometry(10, 20, 300, 200);
             w.SetSize(640, 480);
         },
         WtRect(10, 20, 650, 500),
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"a position keeps the size",
         false,
         [](Window& w) {
             // The moved corner carries the old size along: 5 + 300 = 305 and 6 + 200 = 206.
             w.SetGeometry(10, 20, 300, 200);
             w.SetPosition(5, 6);
         },
         WtRect(5, 6, 305, 206),
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"the same rectangle does nothing",
         true,
         [](Window& w) { w.SetGeometry(w.GetGeometry()); },
         none,
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"a new rectangle goes to the platform",
         true,
         [](Window& w) { w.SetGeometry(1, 2, 3, 4); },
         WtRect(1, 2, 4, 6),
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         1,
         {}},
        {"the active state is ignored",
         false,
         [](Window& w) { w.SetWindowState(LYR::WindowActive); },
         none,
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         0,
         0,
         {}},
        {"maximised while visible",
         true,
         [](Window& w) {
             w.SetVisible(true);
             // On a visible window the state also shows in the visibility, with one visibility
             // signal over both calls. The next row does the same on a hidden window: the state
             // changes and is signalled, but the visibility stays hidden without a signal.
             w.SetWindowState(LYR::WindowMaximized);
         },
         none,
         LYR::WindowMaximized,
         true,
         Window::VisibilityMaximized,
         1,
         1,
         0,
         0,
         {}},
        {"maximised while hidden",
         true,
         [](Window& w) { w.SetWindowState(LYR::WindowMaximized); },
         none,
         LYR::WindowMaximized,
         false,
         Window::VisibilityHidden,
         1,
         0,
         0,
         0,
         {}},
        {"the same title twice",
         true,
         [](Window& w) {
             // The signal reports a change and so comes once, but the platform window receives the
             // text both times.
             w.SetTitleText("Model");
             w.SetTitleText("Model");
         },
         none,
         LYR::WindowNormal,
         false,
         Window::VisibilityHidden,
         0,
         0,
         1,
         0,
         {"Model", "Model"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        Object context;
        WtSignals counts;
        // Connected before creation and the action, so a signal sent by either is counted. A row
        // that expects zero also shows that Create is silent.
        WtCount(window, context, counts);
        if (c.created)
            window.Create();
        c.act(window);
        EXPECT_EQ(window.GetGeometry(), c.geometry);
        EXPECT_EQ(window.GetSize(), c.geometry.GetSize());
        EXPECT_EQ(window.GetPosition(), c.geometry.GetTopLeft());
        EXPECT_EQ(window.GetWindowState(), c.state);
        EXPECT_EQ(window.IsVisible(), c.visible);
        EXPECT_EQ(window.lyr_d().m_visibility, c.visibility);
        EXPECT_EQ(counts.state, c.stateSignals);
        EXPECT_EQ(counts.visibility, c.visibilitySignals);
        EXPECT_EQ(counts.title, c.titleSignals);
        // Holds for the row with a visible window too: SetVisible alone does not make a window
        // exposed here.
        EXPECT_FALSE(window.IsExposed());
        EXPECT_EQ(window.GetType(), LYR::TypeWindow);
        EXPECT_EQ(window.GetMinimumSize(), Size(0, 0));
        EXPECT_EQ(window.GetMaximumSize(), Size(16777215, 16777215));
        EXPECT_EQ(window.GetRenderingAreaType(), LYR::RenderingArea::DefaultArea);
        // Without creation there is no platform window to ask, and the helper's result must not be
        // followed.
        if (c.created) {
            ASSERT_NE(PlatformOf(window), nullptr);
            EXPECT_EQ(PlatformOf(window)->m_geometryCalls, c.platformGeometryCalls);
            EXPECT_EQ(PlatformOf(window)->m_titles, c.platformTitles);
        }
    }
}

TEST_F(WindowTest, ShowingSendsAShowEventAndHidingReachesThePlatform)
{
    struct Shown : Window {
        void OnShowEvent(LYR::ShowEvent*) override { ++m_shows; }
        int m_shows = 0;
    } window;
    window.Create();
    window.SetVisible(true);
    window.SetVisible(true); // no change with a platform window: nothing
    window.SetVisible(false);
    EXPECT_EQ(window.m_shows, 1);
    // The platform sees the two real changes only; the repeated show is stopped before it gets
    // there.
    EXPECT_EQ(PlatformOf(window)->m_visibleCalls, (std::vector<bool>{true, false}));
}

// Counts update requests; may ask for the next one from inside the handler.
class WtUpdated : public Window
{
public:
    // Consumes update requests and leaves other events to the base class. The count is raised
    // before the comparison, so a chain of 3 asks again after the first and second request and
    // stops at the third. The default of 1 never asks again.
    bool OnEvent(ProcessEvent* event) override
    {
        if (event->GetType() == ProcessEvent::UpdateRequest) {
            if (++m_requests < m_chain)
                InquiryUpdate();
            return true;
        }
        return Window::OnEvent(event);
    }
    int m_requests = 0;
    int m_chain = 1;
};

TEST_F(WindowTest, TwoRepaintRequestsGiveOneUpdateRequest)
{
    WtUpdated window;
    window.InquiryUpdate(); // without a platform window: nothing
    EXPECT_EQ(window.lyr_d().m_updateTimer, 0);
    window.Create();
    window.InquiryUpdate();
    // A non-zero id means a request is waiting. The second call must keep this timer, as a new one
    // would bring a second update.
    const int timer = window.lyr_d().m_updateTimer;
    EXPECT_NE(timer, 0);
    window.InquiryUpdate();
    EXPECT_EQ(window.lyr_d().m_updateTimer, timer);
    ASSERT_TRUE(PumpUntil([&] { return window.m_requests > 0; }));
    // The condition never holds, so this pumps for the full 60 ms and gives a surplus request time
    // to show up.
    PumpUntil([] { return false; }, 60);
    EXPECT_EQ(window.m_requests, 1);
    // Both marks are cleared after delivery; otherwise the next repaint request would be taken for
    // one already waiting.
    EXPECT_EQ(window.lyr_d().m_updateTimer, 0);
    EXPECT_FALSE(window.lyr_d().m_updatePending);
}

TEST_F(WindowTest, AHandlerAskingAgainGetsAnotherRequest)
{
    WtUpdated window;
    window.m_chain = 3;
    window.Create();
    // Only the first request comes from here. The other two are made inside the handler, so a
    // request during delivery must not be swallowed as already pending.
    window.InquiryUpdate();
    ASSERT_TRUE(PumpUntil([&] { return window.m_requests >= 3; }));
    // Three were awaited above; the extra time shows that no fourth follows.
    PumpUntil([] { return false; }, 60);
    EXPECT_EQ(window.m_requests, 3);
}

TEST_F(WindowTest, RepaintRequestsFromAWorkerAreRefused)
{
    Window window;
    window.Create();
    std::string what;
    std::thread worker([&] {
        // Caught inside the thread, since an exception leaving a thread function ends the process.
        // The text is carried out through what.
        try {
            window.InquiryUpdate();
        } catch (const LYR::AssertionViolationException& e) {
            what = e.message().c_str();
        }
    });
    // Joining first makes it valid to read what on this thread.
    worker.join();
    // The message contains the failed condition, so this confirms that the thread check refused
    // the call and not some other assertion.
    EXPECT_NE(what.find("Thread::GetCurrentThreadObject() == BaseApplication::GetInstance()->GetThread()"),
              std::string::npos)
        << what;
    // The refusal comes before any timer is started.
    EXPECT_EQ(window.lyr_d().m_updateTimer, 0);
}

TEST_F(WindowTest, CreationWithoutAPlatformWindowFails)
{
    Window window;
    // Makes the integration deliver no platform window, which Create answers with an assertion.
    m_integration.m_refuse = true;
    try {
        window.Create();
        // Reached only if Create returns normally. The try block is used because the message is
        // examined as well as the type.
        ADD_FAILURE() << "no assertion";
    } catch (const LYR::AssertionViolationException& e) {
        EXPECT_NE(std::string(e.message().c_str()).find("m_pPlatformWindow"), std::string::npos)
            << e.message().c_str();
    }
    // The failed creation leaves no native handle to return, and asking for one asserts too.
    EXPECT_THROW((void)window.GetHWND(), LYR::AssertionViolationException);
}

TEST_F(WindowTest, ACloseEventLeftAppliedDestroysThePlatformWindow)
{
    Window window;
    window.Create();
    window.SetVisible(true);
    LYR::CloseEvent refused;
    // A rejected close leaves the platform window in place. The second event is sent as
    // constructed, which counts as agreement to close.
    refused.SetReject();
    LYR::BaseApplication::OnProcessSendEvent(&window, &refused);
    EXPECT_NE(window.GetHandle(), nullptr);

    LYR::CloseEvent close;
    LYR::BaseApplication::OnProcessSendEvent(&window, &close);
    EXPECT_EQ(window.GetHandle(), nullptr);
    // The platform window is really deleted and not just detached from the window.
    EXPECT_EQ(m_integration.m_deleted, 1);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_TRUE(window.lyr_d().m_resizePending);
    // The Window object survives its closing and can be created again, this time with a second
    // platform window.
    window.Create();
    EXPECT_NE(window.GetHandle(), nullptr);
    EXPECT_EQ(m_integration.m_made.size(), 2u);
}

TEST_F(WindowTest, TheLastVisibleTopLevelWindowQuitsTheApplication)
{
    // The rows vary what else exists when a window closes: nothing, a tool tip, a hidden window, a
    // visible one, or a parent of the closed window.
    struct Case {
        const char* name;
        int otherType; // 0: no other window
        bool otherVisible;
        bool closedIsChild;
        bool quits;
    };
    const Case cases[] = {
        {"the only window", 0, false, false, true},
        {"a visible tool tip does not keep it alive", LYR::TypeToolTip, true, false, true},
        {"a hidden window does not keep it alive", LYR::TypeWindow, false, false, true},
        {"a visible window keeps it alive", LYR::TypeWindow, true, false, false},
        {"a child closing does not quit", 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewApplication(); // a loop that was told to exit never starts again
        WinApplication::SetQuitOnLastWindowClosed(true);
        Window top;
        Window other;
        // The other window exists in every row but is created only when a type is given. For 0 it
        // keeps the ordinary type and stays without a platform window.
        other.SetFlags(LYR::Flags<LYR::WindowType>(c.otherType ? c.otherType : LYR::TypeWindow));
        Window* child = c.closedIsChild ? new Window(&top) : nullptr;
        Window& closing = child ? *child : top;
        if (c.closedIsChild)
            top.Create(); // created, hidden: only the child is visible
        if (c.otherType) {
            other.Create();
            other.SetVisible(c.otherVisible);
        }
        closing.Create();
        closing.SetVisible(true);

        // Inside the application's loop: only there does a quit get posted.
        struct Driver : Object {
            std::function<void()> m_run;
            bool OnEvent(ProcessEvent* event) override
            {
                if (event->GetType() == ProcessEvent::Timer) {
                    // Makes the timer fire once only.
                    KillTimer(static_cast<LYR::TimerEvent*>(event)->GetTimerId());
                    // The code 7 differs from the 0 of a normal quit, so the result of the loop
                    // tells which of the two ended it.
                    LYR::BaseApplication::OnExit(7); // nothing asked to quit
                    return true;
                }
                return Object::OnEvent(event);
            }
            void OnCustomEvent(ProcessEvent*) override { m_run(); }
        } driver;
        // Runs inside the loop. If closing the window quits, the loop ends with 0 before the 300
        // ms are over; if not, the timer ends it with 7, so a row that expects no quit cannot
        // hang.
        driver.m_run = [&] {
            closing.Destroy();
            driver.StartTimer(300);
        };
        // Posted before the loop starts, so the event waits in the queue and reaches OnCustomEvent
        // once the loop runs.
        LYR::BaseApplication::OnProcessPostEvent(&driver,
                                                 new ProcessEvent(ProcessEvent::EventType(ProcessEvent::User)));
        EXPECT_EQ(LYR::BaseApplication::OnExec(), c.quits ? 0 : 7);
        // Null unless the row closes a child, and then deleted while its parent is still alive.
        delete child;
    }
}

TEST_F(WindowTest, TheListsFollowTheWindows)
{
    // On the heap so that it can be deleted in the middle of the test.
    auto* top = new Window;
    auto* child = new Window(top); // deleted with its parent
    Window desktop;
    desktop.SetFlags(LYR::Flags<LYR::WindowType>(LYR::TypeDesktop));
    Window embedded;
    embedded.Create();
    // Marks the platform window as embedded, which takes this window off the top-level list but
    // not off the full one.
    PlatformOf(embedded)->m_embedded = true;
    Window plain;
    plain.Create();

    // The full list keeps the order of construction, whether or not a window was created or shown.
    const std::vector<Window*> all = WinApplication::GetAllWindows();
    EXPECT_EQ(all, (std::vector<Window*>{top, child, &desktop, &embedded, &plain}));
    // The child, the desktop and the embedded window drop out. The first window stays although it
    // has no platform window.
    EXPECT_EQ(WinApplication::GetTopLevelWindows(), (std::vector<Window*>{top, &plain}));
    EXPECT_EQ(child->GetParent(), top);
    EXPECT_FALSE(child->IsTopLevel());

    delete top;
    // One delete removes two entries, the parent and its child.
    EXPECT_EQ(WinApplication::GetAllWindows(), (std::vector<Window*>{&desktop, &embedded, &plain}));
}

TEST_F(WindowTest, WindowsOnARemovedScreenMoveToThePrimary)
{
    auto* a = new lyr_window_test::LayoutScreen(WtRect(0, 0, 1600, 1200));
    auto* b = new lyr_window_test::LayoutScreen(WtRect(1600, 0, 3200, 1200));
    // Both screens form one desktop, with b to the right of a.
    a->m_siblings = {a, b};
    b->m_siblings = {a, b};
    m_integration.ScreenAdded(a, true);
    m_integration.ScreenAdded(b, false);
    Window onB(b->screen());
    Window onA(a->screen());
    // Given a parent and no screen, so its screen follows from onB and moves along with it.
    Window child(&onB);
    onB.Create();
    onB.SetVisible(true);
    EXPECT_EQ(onB.GetScreen(), b->screen());
    EXPECT_EQ(child.GetScreen(), b->screen()); // the top-level ancestor's

    m_integration.DestroyScreen(b);
    EXPECT_EQ(onB.GetScreen(), a->screen());
    EXPECT_EQ(child.GetScreen(), a->screen());
    // The move to the other screen must not leave a shown window hidden.
    EXPECT_TRUE(onB.IsVisible());
    EXPECT_EQ(onA.GetScreen(), a->screen());

    // The primary itself going leaves no window naming it.
    m_integration.DestroyScreen(a);
    // No screen is left to move to, so the pointer becomes null and does not keep the deleted
    // screen.
    EXPECT_EQ(onA.GetScreen(), nullptr);
}

TEST_F(WindowTest, AWindowWithoutParentTakesTheFirstScreen)
{
    auto* a = new lyr_window_test::LayoutScreen(WtRect(0, 0, 800, 600));
    m_integration.ScreenAdded(a, true);
    Window window;
    EXPECT_EQ(window.GetScreen(), a->screen());
    // The cast selects the constructor that takes a screen, since a bare nullptr would fit the one
    // with a parent window as well. A null screen is replaced by the first one.
    Window explicitNull(static_cast<LYR::Screen*>(nullptr));
    EXPECT_EQ(explicitNull.GetScreen(), a->screen());
    EXPECT_DOUBLE_EQ(window.GetDevicePixelRatio(), 1.0);
}

} // namespace
