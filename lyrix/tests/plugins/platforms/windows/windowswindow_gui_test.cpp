// Native windows of library windows on the X server: mapping and unmapping, XTest input becoming
// mouse records, a window manager's close request, the synthesized expose of a shrink beside the
// server's own of a growth, the native-event hook, focus between two windows and another client,
// children inside their parents, geometry while minimised, and wrappers over foreign handles.

#include "native_window_test_support.h"

#include "viewer/lyr_window_p.h"

#include <w32/libloader.h>
#include <w32/windowsystem.h>

#include <gtest/gtest.h>

// Last: Xlib's macros would rename what comes after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Expose
#undef None

namespace {

using LYR::Window;
using lyr_native_test::NwRect;
using lyr_native_test::Records;
using lyr_native_test::Sys;

// Opens its own X connection beside the one the windows use. Through it a test plays the part of
// the server's other clients: it injects input, sends messages and reads the state the server
// really holds. The two connections are not ordered against each other, so tests call XSync after
// sending and then pump until the effect shows.
class NativeWindowGuiTest : public testing::Test, protected lyr_native_test::NativeWindowFixture
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs.
        if (w32WindowSystem() != W32_WINDOW_SYSTEM_X11)
            GTEST_SKIP() << "no X display";
        m_display = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_display);
    }
    void TearDown() override
    {
        // Null after a skip or a failed open, and XCloseDisplay must not be given null.
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Two types share a name here: ::Window is the numeric id of Xlib, plain Window is the
    // library's class. The native window must exist before this is called.
    static ::Window XWindowOf(const Window& window) { return static_cast<::Window>(w32NativeWindow(Hwnd(window))); }
    int MapState(const Window& window)
    {
        // Asks the server itself, so the answer does not depend on what the library believes about
        // its window.
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, XWindowOf(window), &a);
        return a.map_state;
    }
    bool WaitMapState(const Window& window, int state)
    {
        return PumpUntil([&] { return MapState(window) == state; });
    }
    // Shown and painted once, the records so far dropped.
    void ShowAndSettle(Window& window)
    {
        window.SetVisible(true);
        // Waits for the server to map the window first and then for the library to see it as
        // exposed, since the second follows from events the first one causes.
        ASSERT_TRUE(WaitMapState(window, IsViewable));
        ASSERT_TRUE(PumpUntil([&] { return Native(window)->IsExposed(); }));
        // Late records may still arrive after the first expose. Pumping a little longer lets Take
        // drop them too, so they are not counted by the test that follows.
        PumpFor(50);
        (void)Take();
    }

    Display* m_display = nullptr;
};

TEST_F(NativeWindowGuiTest, AnOpenGLWindowIsViewableOnceShownAndUnmappedOnceHidden)
{
    Window window;
    // Must be set before Create, because the window class is chosen when the native window is
    // made. The check below looks for the class with its own device context.
    window.SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
    window.SetGeometry(40, 700, 160, 90);
    window.Create();
    WNDCLASSW info{};
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"TypeWindowOwnDCIcon", &info));
    ASSERT_NE(XWindowOf(window), 0u);
    EXPECT_EQ(MapState(window), IsUnmapped);
    window.SetVisible(true);
    EXPECT_TRUE(WaitMapState(window, IsViewable));
    window.SetVisible(false);
    EXPECT_TRUE(WaitMapState(window, IsUnmapped));
}

TEST_F(NativeWindowGuiTest, XTestMovePressReleaseQueueThreeMouseRecordsAtOnePosition)
{
    Window window;
    window.SetGeometry(700, 600, 200, 150);
    window.Create();
    ShowAndSettle(window);
    const int screen = DefaultScreen(m_display);
    // Puts the pointer at 690,590, left of and above the window's corner at 700,600. The next move
    // is then a real one into the window wherever the pointer was before.
    XTestFakeMotionEvent(m_display, screen, 690, 590, 0); // outside it first
    XSync(m_display, False);
    PumpFor(50);
    (void)Take();
    XTestFakeMotionEvent(m_display, screen, 730, 640, 0);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    // Xlib buffers requests. Without the sync the input might not reach the server while the test
    // is already waiting for it.
    XSync(m_display, False);
    Records mice;
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& r : Take(Sys::Mouse))
            mice.push_back(std::move(r));
        return mice.size() >= 3;
    }));
    // The loop stops at the third record. Pumping on and collecting again lets an unwanted fourth
    // one break the exact count below.
    PumpFor(50);
    for (auto& r : Take(Sys::Mouse))
        mice.push_back(std::move(r));
    ASSERT_EQ(mice.size(), 3u);
    // The buttons held after each step: none for the move, the left one (1) for the press, none
    // again for the release.
    const int buttons[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& m = As<Sys::MouseEvent>(mice[i]);
        EXPECT_EQ(m.m_window, &window);
        EXPECT_EQ(m.m_global, LYR::IntPoint(730, 640));
        // The window's corner is at 700,600, so 730,640 on the screen is 30,40 inside it.
        EXPECT_EQ(m.m_local, LYR::IntPoint(30, 40));
        EXPECT_EQ(m.m_buttons, buttons[i]);
    }
}

TEST_F(NativeWindowGuiTest, AWindowManagersCloseRequestQueuesACloseRecord)
{
    Window window;
    window.SetGeometry(1000, 700, 100, 80);
    window.Create();
    // Built as a window manager would send it: a WM_PROTOCOLS client message in 32-bit units, with
    // the protocol atom first and the time second.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XWindowOf(window);
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(m_display, XWindowOf(window), False, NoEventMask, &e);
    XSync(m_display, False);
    Records closes;
    ASSERT_TRUE(PumpUntil([&] {
        closes = Take(Sys::Close);
        return !closes.empty();
    }));
    EXPECT_EQ(Sys::GetTarget(*closes[0]), &window);
    // The request is only queued. Until somebody handles the record, both the native window and
    // the platform window must stay alive.
    EXPECT_TRUE(IsWindow(Hwnd(window)));
    EXPECT_NE(window.GetHandle(), nullptr);
}

TEST_F(NativeWindowGuiTest, AShrinkQueuesOneSynthesizedExposeAndAGrowthOnlyTheServers)
{
    Window window;
    window.SetGeometry(1100, 900, 200, 100);
    window.Create();
    ShowAndSettle(window);
    window.SetSize(120, 100);
    // Pumps for a fixed time instead of until the first record, since a second expose of the whole
    // window has to be ruled out as well.
    PumpFor(200);
    int whole = 0;
    for (const auto& r : Take(Sys::Expose))
        if (As<Sys::ExposeEvent>(r).m_region.GetBoundingRect() == NwRect(0, 0, 120, 100))
            ++whole;
    EXPECT_EQ(whole, 1);

    // Going from 120 to 200 wide uncovers only the strip from x = 120 on. That is why the first
    // region must start at 120 and none may cover the whole window.
    window.SetSize(200, 100);
    Records exposes;
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& r : Take(Sys::Expose))
            exposes.push_back(std::move(r));
        return !exposes.empty();
    }));
    // The server's expose of the new strip, nothing of the whole window.
    for (const auto& r : exposes)
        EXPECT_NE(As<Sys::ExposeEvent>(r).m_region.GetBoundingRect(), NwRect(0, 0, 200, 100));
    EXPECT_EQ(As<Sys::ExposeEvent>(exposes[0]).m_region.GetBoundingRect().GetLeft(), 120);
}

TEST_F(NativeWindowGuiTest, AHookAnsweringOneIsWhatSendMessageReturns)
{
    lyr_native_test::HookedWindow window;
    window.SetGeometry(1300, 100, 60, 60);
    window.Create();
    window.m_answered = WM_CLOSE;
    // Default handling of WM_CLOSE returns 0, so the 1 can only come from the hook.
    EXPECT_EQ(SendMessageW(Hwnd(window), WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(Take(Sys::Close).empty()); // nothing after the hook ran
    EXPECT_EQ(window.m_lastType, "windows_generic_MSG");
}

TEST_F(NativeWindowGuiTest, FocusFromAToBToAnotherClient)
{
    Window a;
    Window b;
    a.SetGeometry(1300, 300, 50, 50);
    b.SetGeometry(1400, 300, 50, 50);
    a.Create();
    b.Create();
    ShowAndSettle(a);
    ShowAndSettle(b);
    // Removes the activation records from the queue and returns their targets in order. A null
    // target means that none of the application's windows is active.
    const auto activations = [] {
        std::vector<Window*> windows;
        for (const auto& r : Take(Sys::ActivatedWindow))
            windows.push_back(Sys::GetTarget(*r));
        return windows;
    };
    // Focus starts from a known state: A has it, and the records of getting there are thrown away.
    SetFocus(Hwnd(a));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Hwnd(a); }));
    PumpFor(100);
    (void)activations();
    SetFocus(Hwnd(b));
    std::vector<Window*> seen;
    ASSERT_TRUE(PumpUntil([&] {
        for (Window* w : activations())
            seen.push_back(w);
        return !seen.empty();
    }));
    // Collects stragglers, so a null record between leaving A and entering B would show up. The
    // move must give one record, for B alone.
    PumpFor(100);
    for (Window* w : activations())
        seen.push_back(w);
    EXPECT_EQ(seen, std::vector<Window*>{&b});

    // Made over the test's own connection and unknown to the library, so to the library it is
    // another client's window.
    const ::Window other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 1500, 300, 20, 20, 0, 0, 0);
    // The server refuses focus to a window that is not viewable, so it is mapped first.
    XMapWindow(m_display, other);
    XSync(m_display, False);
    XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
    XSync(m_display, False);
    seen.clear();
    ASSERT_TRUE(PumpUntil([&] {
        for (Window* w : activations())
            seen.push_back(w);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<Window*>{nullptr});
    XDestroyWindow(m_display, other);
    XSync(m_display, False);
}

TEST_F(NativeWindowGuiTest, AChildLivesInsideItsParentsXWindow)
{
    Window parent;
    parent.SetGeometry(1300, 500, 200, 150);
    // Never deleted here, as the parent owns its children. The parent is not created explicitly
    // either, so creating the child has to give it a native window too.
    auto* child = new Window(&parent);
    child->SetGeometry(5, 6, 50, 40);
    child->Create();
    ::Window root = 0, xparent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(m_display, XWindowOf(*child), &root, &xparent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(xparent, XWindowOf(parent));
}

TEST_F(NativeWindowGuiTest, AMinimisedWindowTakesAGeometry)
{
    Window window;
    window.SetGeometry(1300, 800, 100, 80);
    window.Create();
    ShowAndSettle(window);
    ShowWindow(Hwnd(window), SW_MINIMIZE);
    ASSERT_TRUE(WaitMapState(window, IsUnmapped));
    // Set while the window is unmapped. The library must report the new rectangle at once and the
    // server must have it after the restore.
    window.SetGeometry(NwRect(1320, 820, 1450, 900));
    EXPECT_EQ(window.GetGeometry(), NwRect(1320, 820, 1450, 900));
    ShowWindow(Hwnd(window), SW_RESTORE);
    ASSERT_TRUE(WaitMapState(window, IsViewable));
    ::Window root = 0, childReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(m_display, XWindowOf(window), &root, &x, &y, &width, &height, &border, &depth);
    // XGetGeometry gives a position relative to the X parent, which may be a window manager's
    // frame. This replaces x and y with root coordinates.
    XTranslateCoordinates(m_display, XWindowOf(window), root, 0, 0, &x, &y, &childReturn);
    EXPECT_EQ(x, 1320);
    EXPECT_EQ(y, 820);
    // The edges 1320 to 1450 and 820 to 900 give 130 by 80.
    EXPECT_EQ(width, 130u);
    EXPECT_EQ(height, 80u);
}

LRESULT CALLBACK NwGuiForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(NativeWindowGuiTest, AWindowOverAForeignHandleIsDeletedAndTheHandleStays)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = NwGuiForeignProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"NwGuiForeignClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    const HWND foreign = CreateWindowExW(0, u"NwGuiForeignClass", u"host", WS_POPUP, 1300, 1000, 50, 50, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(foreign);
    // On the heap, so the wrapper can be deleted while the foreign handle is still there to be
    // checked.
    auto* window = new Window;
    window->Create(foreign, nullptr);
    delete window;
    EXPECT_TRUE(IsWindow(foreign));
    EXPECT_NE(w32NativeWindow(foreign), 0u);
    // The test made the handle and has to destroy it. The window goes before its class, because a
    // class with living windows cannot be unregistered.
    DestroyWindow(foreign);
    UnregisterClassW(u"NwGuiForeignClass", GetModuleHandleW(nullptr));
}

} // namespace
