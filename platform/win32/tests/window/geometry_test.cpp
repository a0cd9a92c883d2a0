// Geometry without a window manager (frame metrics, default placement, synchronous moves) and
// WM_PAINT from the invalid region, on the headless back end.
#include "failure_cases.h"
#include "window_recorder.h"

#include <w32/queuefd.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <thread>
#include <tuple>

using w32test::Recorder;

// Compared and printed by the assertions (RECT lives in the global namespace).
bool operator==(const RECT& a, const RECT& b)
{
    return std::tie(a.left, a.top, a.right, a.bottom) == std::tie(b.left, b.top, b.right, b.bottom);
}

// gtest finds this overload by argument-dependent lookup, so it must stay in RECT's own namespace.
// From the unnamed namespace below it would not be found, and a failed comparison would print raw
// bytes instead of the four sides.
void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The rectangle starts empty, so what comes back is the margins themselves. A caption adds 23 at
// the top: 31 is 8 of sizing frame plus 23, and 26 is 3 of fixed frame plus 23. The client edge
// adds 2 to the border's 1 on each side.
TEST(GeometryTest, FrameMarginsFollowTheMetricTable)
{
    struct Case {
        const char* name;
        DWORD style, exStyle;
        RECT margins; // as AdjustWindowRectEx moves an empty rectangle's sides
    };
    const Case cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, {-8, -31, 8, 8}},
        {"fixed caption", WS_CAPTION | WS_SYSMENU, 0, {-3, -26, 3, 3}},
        {"popup", WS_POPUP, 0, {0, 0, 0, 0}},
        {"bordered popup", WS_POPUP | WS_BORDER, 0, {-1, -1, 1, 1}},
        {"sizing popup", WS_POPUP | WS_THICKFRAME, 0, {-8, -8, 8, 8}},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, {-3, -3, 3, 3}},
        {"client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {-3, -3, 3, 3}},
        {"child", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{0, 0, 0, 0};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
        EXPECT_EQ(r, c.margins);
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
}

TEST(GeometryTest, DefaultPlacementAndRectangles)
{
    // The default placement checked below is the headless back end's, so a run on another back end
    // stops here.
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_HEADLESS);
    Recorder rec;
    HWND top = w32test::createWindow(&rec, nullptr, WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(top);
    // The recorder's windows are made at (0, 0) with 0 x 0: move them where the cases want them.
    struct Case {
        const char* name;
        DWORD style;
        RECT window, client;
    };
    // For a popup, CW_USEDEFAULT comes out as zero in all four places, giving an empty rectangle
    // at (0, 0). The overlapped window below gets a real default size instead.
    HWND popup = CreateWindowExW(0, w32test::kClassName, u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    // CW_USEDEFAULT as x or as width covers the pair it belongs to, so the zeros passed for y and
    // height do not count: the window still comes out 600 high.
    HWND overlapped = CreateWindowExW(0, w32test::kClassName, u"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                      CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup && overlapped);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(popup, &r));
    EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
    ASSERT_TRUE(GetWindowRect(overlapped, &r));
    EXPECT_EQ(r, (RECT{0, 0, 800, 600}));
    ASSERT_TRUE(GetClientRect(overlapped, &r));
    // The frame takes 8 + 8 from the width and 31 + 8 from the height: 800 - 16 = 784 and 600 - 39
    // = 561.
    EXPECT_EQ(r, (RECT{0, 0, 784, 561}));

    // A child's rectangle is in screen coordinates, placed by its parent's client area.
    ASSERT_TRUE(MoveWindow(top, 100, 50, 416, 339, FALSE));
    HWND child =
        CreateWindowExW(0, w32test::kClassName, u"", WS_CHILD, 10, 20, 30, 40, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(child);
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The parent is at (100, 50) and its client area begins 8 and 31 further in, at (108, 81).
    // Adding the child's (10, 20) gives (118, 101), and its size of 30 x 40 ends it at (148, 141).
    EXPECT_EQ(r, (RECT{118, 101, 148, 141}));
    POINT p{1, 2};
    ASSERT_TRUE(ClientToScreen(child, &p));
    EXPECT_EQ(p.x, 119);
    EXPECT_EQ(p.y, 103);
    // p holds the screen point (119, 103) by now. Taking off the parent's client origin (108, 81)
    // leaves (11, 22), which is the child's position plus the starting (1, 2).
    ASSERT_TRUE(ScreenToClient(top, &p));
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));
    EXPECT_FALSE(IsChild(child, top));
    // The child goes first, since destroying its parent would take it along and leave a dead
    // handle for the later call.
    for (HWND h : {child, popup, overlapped, top})
        DestroyWindow(h);
}

TEST(GeometryTest, MoveWindowSendsMoveAndSizeEvenForAPureMove)
{
    Recorder rec;
    std::vector<std::pair<UINT, LPARAM>> seen;
    // Installed before the window is made, so the comparison with the expected list also covers
    // creation, which must add no WM_MOVE or WM_SIZE of its own.
    rec.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_MOVE || m == WM_SIZE)
            seen.emplace_back(m, l);
        return DefWindowProcW(h, m, w, l);
    };
    HWND hwnd = w32test::createWindow(&rec, nullptr, WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(MoveWindow(hwnd, 10, 20, 216, 139, TRUE));
    ASSERT_TRUE(MoveWindow(hwnd, 30, 20, 216, 139, TRUE));
    // Both messages describe the client area. A window at (10, 20) of 216 x 139 has its client
    // origin at (18, 51) and a client size of 200 x 100. The second call changes only x, to 38 for
    // the client, yet WM_SIZE comes again with the same size.
    const std::vector<std::pair<UINT, LPARAM>> expected{{WM_MOVE, MAKELONG(18, 51)},
                                                        {WM_SIZE, MAKELONG(200, 100)},
                                                        {WM_MOVE, MAKELONG(38, 51)},
                                                        {WM_SIZE, MAKELONG(200, 100)}};
    EXPECT_EQ(seen, expected);

    // A minimised window keeps the rectangle for its restoration.
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    ASSERT_TRUE(MoveWindow(hwnd, 5, 5, 116, 89, TRUE));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
    // The move made while minimised lands in the normal position: 5 + 116 = 121 and 5 + 89 = 94.
    // Restoring the window then has to bring back exactly this rectangle.
    EXPECT_EQ(placement.rcNormalPosition, (RECT{5, 5, 121, 94}));
    ShowWindow(hwnd, SW_RESTORE);
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{5, 5, 121, 94}));
    DestroyWindow(hwnd);
}

TEST(GeometryTest, PaintComesAfterPostedMessagesAndBeforeTimersAndWakesTheDescriptor)
{
    Recorder rec;
    HWND hwnd = w32test::createWindow(&rec, nullptr, WS_POPUP);
    ASSERT_TRUE(hwnd);
    // The recorder's window is made 0 x 0. At 50 x 40 the rectangle invalidated below lies wholly
    // inside the client area, so it can be compared unclipped.
    ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 50, 40, FALSE));
    w32test::drain();
    const int fd = w32QueueDescriptor();
    ASSERT_GE(fd, 0);
    pollfd pfd{fd, POLLIN, 0};
    // A zero timeout asks for the state at this moment. The queue was drained first, so readiness
    // seen after InvalidateRect can be put down to the invalid region alone.
    ASSERT_EQ(::poll(&pfd, 1, 0), 0);

    RECT part{5, 5, 10, 10};
    ASSERT_TRUE(InvalidateRect(hwnd, &part, FALSE));
    ASSERT_EQ(::poll(&pfd, 1, 0), 1);
    // The high word of GetQueueStatus holds what is in the queue now; the low word holds what was
    // added since the last look.
    EXPECT_TRUE(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT);
    ASSERT_TRUE(SetTimer(hwnd, 7, 10, nullptr));
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
    // The timer is set for 10 ms, so after 30 ms it is already due at the first retrieval. Its
    // coming last then shows its rank and not that it was late.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    // Not validated: it comes again.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    RECT update{};
    // GetUpdateRect leaves the region invalid. BeginPaint below is what validates it, after which
    // the same query reports nothing and the timer, held back by the pending paint until then, can
    // come through.
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update, part);
    PAINTSTRUCT ps{};
    ASSERT_TRUE(BeginPaint(hwnd, &ps));
    EXPECT_EQ(ps.rcPaint, part);
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    // A timer still running could put a WM_TIMER among the messages the pump test compares
    // exactly.
    KillTimer(hwnd, 7);

    // The pump hands a window that never validates one WM_PAINT per pass, so it returns.
    InvalidateRect(hwnd, nullptr, FALSE);
    rec.clear();
    // Returning 0 without BeginPaint or the default procedure leaves the region invalid, so a pump
    // that went on until no paint was pending would never return.
    rec.handler = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    EXPECT_TRUE(w32PumpQueue(nullptr));
    EXPECT_EQ(rec.seen(), std::vector<UINT>{WM_PAINT});
    rec.handler = nullptr;
    EXPECT_TRUE(w32PumpQueue(nullptr)); // the default procedure validates
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    DestroyWindow(hwnd);
}

// With CS_OWNDC the window keeps one context for life: it comes back as the same handle after
// ReleaseDC and still names its window. A plain window's context loses its window on release, and
// the own context loses it when the window is destroyed.
TEST(GeometryTest, OwnDeviceContextIsOnePerWindow)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OwnDcTest";
    wc.style = CS_OWNDC;
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND own = CreateWindowExW(0, u"OwnDcTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Recorder rec;
    HWND plain = w32test::createWindow(&rec, nullptr, WS_POPUP);
    ASSERT_TRUE(own && plain);
    HDC a = GetDC(own);
    EXPECT_EQ(ReleaseDC(own, a), 1);
    EXPECT_EQ(GetDC(own), a);
    EXPECT_EQ(WindowFromDC(a), own);
    HDC b = GetDC(plain);
    EXPECT_NE(b, a);
    EXPECT_EQ(ReleaseDC(plain, b), 1);
    EXPECT_EQ(WindowFromDC(b), nullptr);
    DestroyWindow(own);
    DestroyWindow(plain);
    EXPECT_EQ(WindowFromDC(a), nullptr);
    // The windows are gone by now, as they have to be: a class that still has windows cannot be
    // unregistered.
    UnregisterClassW(u"OwnDcTest", nullptr);

    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    ReleaseDC(nullptr, screen);
}

// EnableMenuItem returns the item's previous state, so the second call proves that the first one
// was recorded. An unknown item gives -1, and so does the menu once its window is destroyed. The
// popup has no WS_SYSMENU and so no menu to give.
TEST(GeometryTest, SystemMenuRecordsTheCloseItem)
{
    Recorder rec;
    HWND framed = w32test::createWindow(&rec, nullptr, WS_OVERLAPPEDWINDOW);
    HWND plain = w32test::createWindow(&rec, nullptr, WS_POPUP);
    HMENU menu = GetSystemMenu(framed, FALSE);
    ASSERT_TRUE(menu);
    EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), BOOL(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 0x1234, MF_BYCOMMAND), -1);
    DestroyWindow(framed);
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND), -1);
    DestroyWindow(plain);
}

TEST(GeometryTest, BadWindowsFailAsOnWindows)
{
    using w32test::bogusWindow;
    RECT r{};
    POINT p{};
    PAINTSTRUCT ps{};
    WINDOWPLACEMENT placement{};
    // Filled in so that the bad window handle is the one thing wrong with the GetWindowPlacement
    // call.
    placement.length = sizeof placement;
    // Each row holds a name, a call that yields true when it failed, and the error it must leave.
    // The error matters because some results are ambiguous: ShowWindow also returns FALSE for a
    // window that was hidden, and GetParent returns null for a top-level window.
    w32test::expectFailures({
        {"GetWindowRect", [&] { return !GetWindowRect(bogusWindow(), &r); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetClientRect", [&] { return !GetClientRect(bogusWindow(), &r); }, ERROR_INVALID_WINDOW_HANDLE},
        {"MoveWindow", [] { return !MoveWindow(bogusWindow(), 0, 0, 1, 1, TRUE); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowPos", [] { return !SetWindowPos(bogusWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"ShowWindow", [] { return !ShowWindow(bogusWindow(), SW_SHOW); }, ERROR_INVALID_WINDOW_HANDLE},
        {"ClientToScreen", [&] { return !ClientToScreen(bogusWindow(), &p); }, ERROR_INVALID_WINDOW_HANDLE},
        {"InvalidateRect", [] { return !InvalidateRect(bogusWindow(), nullptr, TRUE); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"BeginPaint", [&] { return !BeginPaint(bogusWindow(), &ps); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetDC", [] { return !GetDC(bogusWindow()); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowPlacement", [&] { return !GetWindowPlacement(bogusWindow(), &placement); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"GetParent", [] { return !GetParent(bogusWindow()); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SetFocus", [] { return !SetFocus(bogusWindow()); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongW style", [] { return GetWindowLongW(bogusWindow(), GWL_STYLE) == 0; },
         ERROR_INVALID_WINDOW_HANDLE},
    });
    EXPECT_FALSE(IsWindowVisible(bogusWindow()));
}

TEST(GeometryTest, HeadlessFocusSendsKillAndSetFocus)
{
    Recorder a, b;
    std::vector<std::pair<char, UINT>> log;
    HWND gaining = nullptr;
    a.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETFOCUS || m == WM_KILLFOCUS) {
            log.emplace_back('a', m);
            // Read inside WM_KILLFOCUS, because the point is that GetFocus() already names the
            // gaining window while the losing one is being told.
            if (m == WM_KILLFOCUS)
                gaining = GetFocus();
        }
        return DefWindowProcW(h, m, w, l);
    };
    b.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETFOCUS || m == WM_KILLFOCUS)
            log.emplace_back('b', m);
        return DefWindowProcW(h, m, w, l);
    };
    HWND ha = w32test::createWindow(&a, nullptr, WS_POPUP);
    HWND hb = w32test::createWindow(&b, nullptr, WS_POPUP);
    SetFocus(ha);
    SetFocus(hb);
    // Sent by the window system: run inside the retrieval, never handed out.
    EXPECT_EQ(w32test::drain(), std::vector<UINT>{});
    // The first SetFocus takes the focus from no window, so it yields a single message. The second
    // yields two, the loser's before the gainer's.
    const std::vector<std::pair<char, UINT>> expected{{'a', WM_SETFOCUS}, {'a', WM_KILLFOCUS}, {'b', WM_SETFOCUS}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(gaining, hb);
    DestroyWindow(ha);
    DestroyWindow(hb);
    // The focus is left empty at the end, so a later test in the same process does not start from
    // this one's state.
    SetFocus(nullptr);
}

} // namespace
