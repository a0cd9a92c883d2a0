// The X11 back end under Xvfb: mapping, XTest input, the window manager's close request, geometry
// that the layer owns, exposes, focus, children, monitors and protocol errors. The test keeps a
// connection of its own, as another client (or a window manager) would.
#include <w32/monitor.h>
#include <w32/queuefd.h>
#include <w32/thread.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

// gtest first: Xlib's macros (None, Bool, Status) would otherwise rename its templates' names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One message as recordProc saw it. The focus has to be sampled at that moment, because it may
// have moved on by the time a test looks at the record.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND focus; // GetFocus() while the message ran
};

// A window whose procedure records what it gets; WM_CLOSE is recorded and not acted on.
struct Recorded {
    // Guards seen, which the window's thread fills while the test's thread may be reading it. hwnd
    // is not covered.
    std::mutex mutex;
    std::vector<Seen> seen;
    HWND hwnd = nullptr;

    // Copies the matching messages and removes none, so repeated calls see the same ones until
    // clear(). Tests rely on this when they wait for a message and then take it again to inspect
    // it.
    std::vector<Seen> take(UINT message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.message == message)
                out.push_back(s);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.clear();
    }
};

// The Recorded pointer travels as the creation parameter and is stored in the user data at
// WM_NCCREATE; a message arriving before that finds null there and goes unrecorded. The pointer is
// not owned, so the Recorded must outlive its window.
LRESULT CALLBACK recordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* rec = reinterpret_cast<Recorded*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (rec) {
        if (msg == WM_PAINT) {
            // Recorded with the area to paint: its corner in wParam, its size in lParam.
            RECT update{};
            // Read before the default procedure runs, because that validates the window and would
            // leave an empty rectangle. An update area from (60, 0) to (150, 50) is recorded as
            // corner (60, 0) and size (90, 50).
            GetUpdateRect(hwnd, &update, FALSE);
            wParam = MAKELONG(update.left, update.top);
            lParam = MAKELONG(update.right - update.left, update.bottom - update.top);
        }
        // The lock ends with this block, before DefWindowProcW. The default procedure can send
        // further messages into this same procedure, and a std::mutex locked twice by one thread
        // would hang.
        std::lock_guard<std::mutex> lock(rec->mutex);
        rec->seen.push_back(Seen{msg, wParam, lParam, GetFocus()});
    }
    if (msg == WM_CLOSE)
        return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND makeWindow(Recorded* rec, DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
                const char16_t* className = u"X11TestWindow")
{
    // The static initialiser registers the class once, even when two threads make their first
    // windows at the same moment. A second registration would fail.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = recordProc;
        wc.lpszClassName = u"X11TestWindow";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    // Set when CreateWindowExW returns, so rec->hwnd is still null while the creation messages
    // run.
    rec->hwnd =
        CreateWindowExW(0, className, u"x11 test", style, x, y, width, height, parent, nullptr, nullptr, rec);
    return rec->hwnd;
}

// Runs the calling thread's queue until `done` holds or two seconds pass.
bool pumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG msg;
        // The queue is emptied before done() is asked, so the condition sees the effect of all
        // that was waiting.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Asked before the deadline is checked, so a condition met by the last pass still counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Sleeps for 20 ms at most, even with no input. Conditions such as a map state or a flag
        // set by another thread bring no message to this queue and have to be polled.
        // MWMO_INPUTAVAILABLE makes input that is already queued end the wait too.
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The condition never holds, so the full time is spent. That is what gives meaning to a later
// check that something did not arrive.
void pumpFor(int milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp early, but TearDown still runs, which is why it tests m_display
        // for null.
        if (w32WindowSystem() != W32_WINDOW_SYSTEM_X11)
            GTEST_SKIP() << "no X display";
        // A second connection to the server, apart from the layer's. Requests on two connections
        // have no order between them, so the tests call XSync wherever the layer must see the
        // effect of what was sent here.
        m_display = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_display);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    ::Window native(HWND hwnd) { return static_cast<::Window>(w32NativeWindow(hwnd)); }

    // The query is a round trip to the server, so the answer is the server's state and not what
    // the layer believes.
    int mapState(HWND hwnd)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, native(hwnd), &a);
        return a.map_state;
    }

    // Pumps between the queries, so the layer goes on handling its own events while the state
    // settles.
    bool waitMapState(HWND hwnd, int state)
    {
        return pumpUntil([&] { return mapState(hwnd) == state; });
    }

    Display* m_display = nullptr;
};

TEST_F(X11Test, ShownWindowIsViewableAndHiddenOneUnmapped)
{
    Recorded rec;
    HWND hwnd = makeWindow(&rec, WS_OVERLAPPEDWINDOW, 40, 30, 216, 139);
    ASSERT_TRUE(hwnd);
    ASSERT_NE(native(hwnd), 0u);
    // The X window exists from creation and stays unmapped until it is shown.
    EXPECT_EQ(mapState(hwnd), IsUnmapped);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_TRUE(waitMapState(hwnd, IsViewable));
    // The X window is the client area.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(m_display, native(hwnd), &root, &x, &y, &width, &height, &border, &depth);
    // The client origin is (40 + 8, 30 + 31) = (48, 61), and the client size is 216 - 16 = 200 by
    // 139 - 39 = 100. XGetGeometry gives a position relative to the X parent, so these figures
    // hold while that parent is the root.
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 61);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 100u);
    // Shown, the server exposes it.
    EXPECT_TRUE(pumpUntil([&] { return !rec.take(WM_PAINT).empty(); }));
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_TRUE(waitMapState(hwnd, IsUnmapped));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(X11Test, XTestMovePressReleaseQueueThreeMouseMessagesAtOnePosition)
{
    Recorded rec;
    // Each case keeps to its own part of the screen: the cases run side by side under one server.
    HWND hwnd = makeWindow(&rec, WS_POPUP, 400, 20, 200, 150);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(waitMapState(hwnd, IsViewable));
    const int screen = DefaultScreen(m_display);
    XTestFakeMotionEvent(m_display, screen, 390, 10, 0); // outside it, so the next step is a move
    XSync(m_display, False);
    // Lets the events of mapping and of the first motion arrive, so that clear() removes them and
    // exactly three mouse messages remain to be counted.
    pumpFor(50);
    rec.clear();
    XTestFakeMotionEvent(m_display, screen, 430, 60, 0);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    XSync(m_display, False);
    // Reads the record directly, and under its lock, because take() filters by a single message
    // and would lose the order between different ones.
    auto mouse = [&] {
        std::vector<Seen> out;
        std::lock_guard<std::mutex> lock(rec.mutex);
        for (const Seen& s : rec.seen)
            if (s.message >= WM_MOUSEFIRST && s.message <= WM_MOUSELAST)
                out.push_back(s);
        return out;
    };
    // Waits for at least three, and the count below then insists on exactly three, so a duplicate
    // move or click fails the test.
    ASSERT_TRUE(pumpUntil([&] { return mouse().size() >= 3; }));
    const std::vector<Seen> got = mouse();
    ASSERT_EQ(got.size(), 3u);
    const UINT messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    const WPARAM keys[] = {0, MK_LBUTTON, 0}; // the state after each event, as on Windows
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, messages[i]);
        // X events carry the button state from before the event. Passed on unchanged, the press
        // would give 0 and the release MK_LBUTTON, the reverse of what is expected here.
        EXPECT_EQ(got[i].wParam, keys[i]);
        // The popup has no frame, so its client origin is its corner (400, 20), and the pointer at
        // (430, 60) is at (30, 40) inside it.
        EXPECT_EQ(got[i].lParam, MAKELONG(30, 40));
    }
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 430);
    EXPECT_EQ(cursor.y, 60);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    EXPECT_EQ(origin.x, 400);
    EXPECT_EQ(origin.y, 20);
    DestroyWindow(hwnd);
}

TEST_F(X11Test, WindowManagerCloseRequestBecomesWmCloseAndLeavesTheWindow)
{
    Recorded rec;
    HWND hwnd = makeWindow(&rec, WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    ASSERT_TRUE(hwnd);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = native(hwnd);
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the layer.
    XSendEvent(m_display, native(hwnd), False, NoEventMask, &e);
    XSync(m_display, False);
    ASSERT_TRUE(pumpUntil([&] { return !rec.take(WM_CLOSE).empty(); }));
    EXPECT_EQ(rec.take(WM_CLOSE).size(), 1u);
    // recordProc answers WM_CLOSE without calling the default procedure, so the window would be
    // gone here only if the layer itself had destroyed it.
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(X11Test, LayerOwnsGeometryAndOutsideChangesAreReported)
{
    Recorded rec;
    HWND hwnd = makeWindow(&rec, WS_POPUP, 10, 200, 100, 100);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(waitMapState(hwnd, IsViewable));
    pumpFor(50);
    rec.clear();
    // Synchronous news, and the server's agreeing ConfigureNotify adds nothing.
    ASSERT_TRUE(MoveWindow(hwnd, 20, 30, 120, 90, TRUE));
    // Counted with no pumping since MoveWindow, so both messages must have been sent inside the
    // call. The same counts after 200 ms of pumping show that the server's answer repeated
    // neither.
    EXPECT_EQ(rec.take(WM_MOVE).size(), 1u);
    EXPECT_EQ(rec.take(WM_SIZE).size(), 1u);
    pumpFor(200);
    EXPECT_EQ(rec.take(WM_MOVE).size(), 1u);
    ASSERT_EQ(rec.take(WM_SIZE).size(), 1u);
    EXPECT_EQ(rec.take(WM_SIZE)[0].lParam, MAKELONG(120, 90));

    // Another client moves it: the layer follows and tells the owner.
    rec.clear();
    XMoveResizeWindow(m_display, native(hwnd), 50, 60, 70, 80);
    XSync(m_display, False);
    // Waiting for WM_SIZE alone is enough, because WM_MOVE must have been recorded by the time it
    // is seen.
    ASSERT_TRUE(pumpUntil([&] { return !rec.take(WM_SIZE).empty(); }));
    EXPECT_EQ(rec.take(WM_SIZE)[0].lParam, MAKELONG(70, 80));
    ASSERT_FALSE(rec.take(WM_MOVE).empty());
    EXPECT_EQ(rec.take(WM_MOVE)[0].lParam, MAKELONG(50, 60));
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The popup has no frame, so the X window's geometry is the window rectangle: left is 50 and
    // bottom is 60 + 80 = 140.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 140);
    DestroyWindow(hwnd);
}

TEST_F(X11Test, ShrinkingExposesNothingAndGrowingExposesTheNewArea)
{
    Recorded rec;
    HWND hwnd = makeWindow(&rec, WS_POPUP, 150, 250, 100, 100);
    ASSERT_TRUE(hwnd);
    // North-west bit gravity is what keeps a shrink from exposing the whole window.
    XWindowAttributes a{};
    XGetWindowAttributes(m_display, native(hwnd), &a);
    EXPECT_EQ(a.bit_gravity, NorthWestGravity);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(pumpUntil([&] { return !rec.take(WM_PAINT).empty(); }));
    // The first paint may be followed by more from mapping. They are taken in here, so that
    // clear() leaves just what the shrink causes.
    pumpFor(100);
    rec.clear();
    // Were the whole window exposed at its new size, the paint would be recorded with a size of 60
    // x 50, which is the value refused below.
    MoveWindow(hwnd, 150, 250, 60, 50, TRUE);
    pumpFor(200);
    // Another test's window may expose a part of it meanwhile, but the shrink exposes nothing.
    for (const Seen& paint : rec.take(WM_PAINT))
        EXPECT_NE(paint.lParam, MAKELONG(60, 50));
    rec.clear();
    // The width goes from 60 to 150 at the same height, so the new area is a strip 90 wide that
    // starts at (60, 0).
    MoveWindow(hwnd, 150, 250, 150, 50, TRUE);
    ASSERT_TRUE(pumpUntil([&] { return !rec.take(WM_PAINT).empty(); }));
    EXPECT_EQ(rec.take(WM_PAINT)[0].wParam, MAKELONG(60, 0)); // only the new strip
    DestroyWindow(hwnd);
}

TEST_F(X11Test, ChildWindowLivesInsideItsParentsXWindow)
{
    Recorded parentRec, childRec;
    HWND parent = makeWindow(&parentRec, WS_OVERLAPPEDWINDOW, 0, 0, 300, 300);
    HWND child = makeWindow(&childRec, WS_CHILD, 5, 6, 50, 40, parent);
    ASSERT_TRUE(parent && child);
    ::Window root = 0, xparent = 0, *children = nullptr;
    unsigned count = 0;
    // Neither window has been shown, so the X parent must be right from creation on. The list of
    // children is allocated by Xlib and has to be freed with XFree even though it is not used.
    ASSERT_TRUE(XQueryTree(m_display, native(child), &root, &xparent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(xparent, native(parent));
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(X11Test, FocusMovesBetweenWindowsAndToAnotherClient)
{
    Recorded a, b;
    HWND ha = makeWindow(&a, WS_POPUP, 0, 0, 50, 50);
    HWND hb = makeWindow(&b, WS_POPUP, 60, 0, 50, 50);
    ASSERT_TRUE(ha && hb);
    ShowWindow(ha, SW_SHOWNORMAL);
    ShowWindow(hb, SW_SHOWNORMAL);
    // The server refuses the input focus to a window that is not viewable, so both must be mapped
    // before SetFocus is tried.
    ASSERT_TRUE(waitMapState(ha, IsViewable) && waitMapState(hb, IsViewable));
    SetFocus(ha);
    ASSERT_TRUE(pumpUntil([&] { return !a.take(WM_SETFOCUS).empty(); }));
    a.clear();
    SetFocus(hb);
    // The two messages go to different windows, so both are awaited before either is indexed with
    // [0].
    ASSERT_TRUE(pumpUntil([&] { return !b.take(WM_SETFOCUS).empty() && !a.take(WM_KILLFOCUS).empty(); }));
    EXPECT_EQ(a.take(WM_KILLFOCUS)[0].focus, hb); // GetFocus names the window gaining it
    EXPECT_EQ(reinterpret_cast<HWND>(a.take(WM_KILLFOCUS)[0].wParam), hb);
    // wParam names the other side of the change: the gaining window in WM_KILLFOCUS and the losing
    // one in WM_SETFOCUS.
    EXPECT_EQ(reinterpret_cast<HWND>(b.take(WM_SETFOCUS)[0].wParam), ha);
    EXPECT_EQ(GetFocus(), hb);

    // Another client's window takes it.
    const ::Window other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 200, 0, 20, 20, 0, 0, 0);
    XMapWindow(m_display, other);
    // The foreign window must be mapped before it can take the focus, so the request is
    // synchronised first.
    XSync(m_display, False);
    XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(pumpUntil([&] { return !b.take(WM_KILLFOCUS).empty(); }));
    // The window gaining the focus belongs to another client and has no HWND, so GetFocus() is
    // null even while the loss is being reported.
    EXPECT_EQ(b.take(WM_KILLFOCUS)[0].focus, nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    XDestroyWindow(m_display, other);
    XSync(m_display, False);
    DestroyWindow(ha);
    DestroyWindow(hb);
}

TEST_F(X11Test, MonitorsComeFromRandR)
{
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(m_display, DefaultRootWindow(m_display), True, &count);
    ASSERT_TRUE(monitors);
    ASSERT_GE(count, 1);
    // Copied out, because the array is released on the next line.
    const XRRMonitorInfo first = monitors[0];
    XRRFreeMonitors(monitors);
    std::vector<HMONITOR> handles;
    // The callback captures nothing, so it can convert to a plain function pointer, and the vector
    // reaches it through the LPARAM.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&handles));
    ASSERT_EQ(handles.size(), static_cast<std::size_t>(count));
    MONITORINFOEXW info{};
    // The size of the extended structure is what asks for szDevice, which CreateDCW needs below.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(handles[0], &info));
    // Compares the first handle with RandR's first entry, so the enumeration has to keep RandR's
    // order.
    EXPECT_EQ(info.rcMonitor.left, first.x);
    EXPECT_EQ(info.rcMonitor.right, first.x + first.width);
    EXPECT_EQ(info.rcMonitor.bottom, first.y + first.height);
    if (count == 1) {
        EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY); // the one at (0, 0) when RandR names none
    }
    HDC dc = CreateDCW(info.szDevice, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dc);
    // The physical size in millimetres comes from the monitor, while LOGPIXELSY stays at 96 and is
    // not worked out from it.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), first.mwidth);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), first.mheight);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    DeleteDC(dc);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), first.width);
}

TEST_F(X11Test, ProtocolErrorsAreReportedAndIgnored)
{
    Recorded rec;
    HWND hwnd = makeWindow(&rec, WS_POPUP, 0, 0, 30, 30);
    ASSERT_TRUE(hwnd);
    // The X window vanishes behind the layer's back; what the layer then asks fails harmlessly.
    XDestroyWindow(m_display, native(hwnd));
    // Makes sure the X window is gone before the layer is asked to move it. Xlib's default error
    // handler ends the process, so reaching the last line shows that the layer's errors are
    // handled otherwise.
    XSync(m_display, False);
    // Succeeds because the layer keeps the geometry itself and does not depend on the server's
    // consent.
    EXPECT_TRUE(MoveWindow(hwnd, 5, 5, 40, 40, TRUE));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    pumpFor(100);
    EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(X11Test, EachThreadGetsOnlyItsOwnWindowsInput)
{
    struct Side {
        Recorded rec;
    };
    // Declared before the threads and read after they are joined, so each record outlives the
    // window that writes to it.
    Side sides[2];
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    std::atomic<bool> stop{false};
    for (int i = 0; i < 2; ++i) {
        // i is captured by value, since the loop changes it while the thread starts. The rest is
        // shared by reference and lives until the joins.
        threads.emplace_back([&, i] {
            HWND hwnd = makeWindow(&sides[i].rec, WS_POPUP, 300 + i * 100, 300, 80, 80);
            ShowWindow(hwnd, SW_SHOWNORMAL);
            ++created;
            // Keeps this thread's queue running until the main thread sets stop. The five seconds
            // bound the wait if it never does.
            pumpUntil([&] { return stop.load(); }, 5000);
            // Done on this thread because a window can be destroyed only by the thread that made
            // it.
            DestroyWindow(hwnd);
        });
    }
    while (created < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // created is raised right after ShowWindow, which does not wait for the server. The pause
    // gives the windows time to be mapped before input is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int screen = DefaultScreen(m_display);
    for (int i = 0; i < 2; ++i) {
        // The windows start at x = 300 and x = 400, so the pointer goes to 310 and then 410, ten
        // pixels inside each. Left clicks go to the first and right clicks to the second, so a
        // message on the wrong side can be recognised.
        XTestFakeMotionEvent(m_display, screen, 310 + i * 100, 310, 0);
        XTestFakeButtonEvent(m_display, i == 0 ? 1 : 3, True, 0);
        XTestFakeButtonEvent(m_display, i == 0 ? 1 : 3, False, 0);
    }
    XSync(m_display, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The main thread does not pump here, since the windows belong to the other two. It just polls
    // their records, and take() does the locking.
    while (std::chrono::steady_clock::now() < deadline &&
           (sides[0].rec.take(WM_LBUTTONUP).empty() || sides[1].rec.take(WM_RBUTTONUP).empty()))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(sides[0].rec.take(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(sides[0].rec.take(WM_RBUTTONDOWN).empty());
    EXPECT_EQ(sides[1].rec.take(WM_RBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(sides[1].rec.take(WM_LBUTTONDOWN).empty());
}

} // namespace
