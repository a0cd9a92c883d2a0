// Window classes of library windows (names, styles, icons; registered once, unregistered with the
// context; names taken by another procedure), message-only windows, the HWND map and the screen's
// device context. The "names taken" decision is per process: each case runs in its own.
// The window procedure: native hook first, the default-procedure-only flag, the message table,
// mouse records with the X-button flush, and activation records from focus messages.

#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include <w32/libloader.h>
#include <w32/windowsystem.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LYR::IntPoint;
using LYR::String;
using LYR::WindowsBaseWindow;
using LYR::WindowsContext;
using LYR::WindowsContextPrivate;

// Drives the window bookkeeping and the window procedure with real window handles and scripted
// library objects. The first tests use a bare WindowsContext for classes, dummy windows and the
// window map. The later ones share WindowProcedureTest, which gives the context a FakeQueue and
// registers a class on the library procedure. A message then passes the native hook of the
// FakeWindow mapped to its handle, and ends as a record in the queue, as a call to a window
// handler, or unhandled. A handle has to be mapped before its messages count, and unmapped before
// its FakeWindow is used no more.
LRESULT CALLBACK OtherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Does the same as the procedure above; only its address matters, since that is how the
// registration tells its own classes from those of others.
LRESULT CALLBACK OurProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Looks the name up for this module, the one the tests register their classes for. The class data
// itself is not used.
bool ClassExists(const String& name)
{
    WNDCLASSW info{};
    return GetClassInfoW(GetModuleHandleW(nullptr), LYR::WString(name).c_str(), &info) != FALSE;
}

TEST(WindowsContextTest, ClassOfAWindowFollowsItsTypeHintsAndOpenGL)
{
    struct Case {
        const char* name;
        int type;
        unsigned flags;
        bool openGL;
        const char* className;
        unsigned style;
        bool icon;
    };
    // The styles are written out per row so that the name and the style bits can be checked
    // against each other.
    const unsigned ownDc = CS_DBLCLKS | CS_OWNDC;
    const unsigned saveBits = CS_DBLCLKS | CS_SAVEBITS;
    // An OpenGL window and the own-DC flag both add OwnDC to the name and CS_OWNDC to the style.
    // Popups, tools and tool tips save the bits behind them and have no icon; a dialog gets one
    // only with the system menu flag. Rows that share a name share style and icon too, and they
    // must, because a class is registered once per name.
    const Case cases[] = {
        {"OpenGL window", 1, 0, true, "TypeWindowOwnDCIcon", ownDc, true},
        {"OpenGL popup", 9, 0, true, "TypeWindowTypePopupSaveBitsOwnDC", saveBits | CS_OWNDC, false},
        {"plain window", 1, 0, false, "TypeWindowIcon", CS_DBLCLKS, true},
        {"own-DC hint", 1, 0x200, false, "TypeWindowOwnDCIcon", ownDc, true},
        {"tool", 11, 0, false, "TypeWindowTypeToolSaveBits", saveBits, false},
        {"tool tip", 13, 0, false, "TypeWindowTypeToolTipSaveBits", saveBits, false},
        {"dialog", 3, 0, false, "TypeWindow", CS_DBLCLKS, false},
        {"dialog with system menu", 3, 0x2000, false, "TypeWindowIcon", CS_DBLCLKS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LYR::WindowClassTraits traits = LYR::lyr_WindowClassFor(c.type, c.flags, c.openGL);
        EXPECT_STREQ(traits.m_name.c_str(), c.className);
        EXPECT_EQ(traits.m_style, c.style);
        EXPECT_EQ(traits.m_icon, c.icon);
    }
}

TEST(WindowsContextTest, AClassIsRegisteredOnceAndGoesWithTheContext)
{
    {
        // The inner block ends the life of the context, so that the check after it sees what its
        // destructor left behind.
        WindowsContext context;
        WindowsContextPrivate& d = context.lyr_d();
        const String first = d.RegisterWindowClass("TypeWindowOwnDCIcon", OurProc, CS_DBLCLKS | CS_OWNDC,
                                                   GetSysColorBrush(COLOR_WINDOW), true);
        EXPECT_STREQ(first.c_str(), "TypeWindowOwnDCIcon"); // names are free in this process
        // The style of 0 differs from the first call on purpose: if the class were registered
        // anew, the style check below would notice.
        const String again =
            d.RegisterWindowClass("TypeWindowOwnDCIcon", OurProc, 0, GetSysColorBrush(COLOR_WINDOW), true);
        EXPECT_EQ(again, first);
        EXPECT_EQ(d.GetRegisteredClasses().size(), 1u);
        WNDCLASSW info{};
        ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"TypeWindowOwnDCIcon", &info));
        EXPECT_EQ(info.style, unsigned(CS_DBLCLKS | CS_OWNDC)); // the first registration's
        EXPECT_EQ(info.lpfnWndProc, &OurProc);
        EXPECT_NE(info.hIcon, nullptr); // the system's application icon: modules carry none
        EXPECT_NE(info.hCursor, nullptr);
    }
    EXPECT_FALSE(ClassExists("TypeWindowOwnDCIcon"));
}

TEST(WindowsContextTest, NamesTakenByAnotherProcedureGetTheProcedureAddress)
{
    // Takes the plain name with a foreign procedure before the context exists, which is what makes
    // the context switch to longer names.
    WNDCLASSW wc{};
    wc.lpfnWndProc = OtherProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"TypeWindowIcon";
    ASSERT_TRUE(RegisterClassW(&wc));
    // The address of the procedure as a decimal number, the form in which it is appended to the
    // class name.
    const std::string digits = std::to_string(reinterpret_cast<std::uintptr_t>(&OurProc));
    {
        WindowsContext context;
        WindowsContextPrivate& d = context.lyr_d();
        EXPECT_EQ(std::string(d.RegisterWindowClass("TypeWindowIcon", OurProc, CS_DBLCLKS, nullptr, true).c_str()),
                  "TypeWindowIcon" + digits);
        // Decided once: a name nobody holds gets the address too.
        EXPECT_EQ(std::string(d.RegisterWindowClass("TypeWindow", OurProc, CS_DBLCLKS, nullptr, false).c_str()),
                  "TypeWindow" + digits);
    }
    EXPECT_TRUE(ClassExists("TypeWindowIcon")); // not the context's to unregister
    EXPECT_FALSE(ClassExists(String("TypeWindow") + digits.c_str()));
    // The test registered this class itself, so it also has to remove it.
    UnregisterClassW(u"TypeWindowIcon", GetModuleHandleW(nullptr));
}

TEST(WindowsContextTest, DummyWindowsAreMessageOnly)
{
    WindowsContext context;
    WindowsContextPrivate& d = context.lyr_d();
    // No procedure is given; the check of lpfnWndProc below shows that DefWindowProcW is put in
    // its place.
    HWND hwnd = d.CreateDummyWindow("DummyWindowClass", u"dummy", nullptr, 0);
    ASSERT_TRUE(hwnd);
    // A message-only window has no native window behind it, so the lookup gives 0.
    EXPECT_EQ(w32NativeWindow(hwnd), 0u);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"DummyWindowClass", &info));
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProcW);
    EXPECT_EQ(info.style, 0u);
    EXPECT_EQ(info.hIcon, nullptr);
    // Must come before the context goes out of scope, since Windows does not unregister a class
    // while a window of it exists.
    DestroyWindow(hwnd);
}

TEST(WindowsContextTest, ClosestPlatformWindowWalksUpTheParents)
{
    WindowsContext context;
    WindowsContextPrivate& d = context.lyr_d();
    const String name = d.RegisterWindowClass("PlainClass", OurProc, 0, nullptr, false);
    const LYR::WString wide(name);
    // The parent is a popup, so the walk up from the child ends with it.
    HWND parent = CreateWindowExW(0, wide.c_str(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND child = CreateWindowExW(0, wide.c_str(), nullptr, WS_CHILD, 0, 0, 5, 5, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(parent && child);
    auto* platform = reinterpret_cast<WindowsBaseWindow*>(&context); // an address stands for the window
    d.AddWindow(parent, platform);
    // The plain lookup knows exact handles only. The child was not added, so just the climbing
    // search below finds the window through its parent.
    EXPECT_EQ(d.FindWindow(child), nullptr);
    EXPECT_EQ(d.FindClosestPlatformWindow(child), platform);
    EXPECT_EQ(d.FindClosestPlatformWindow(parent), platform);
    d.RemoveWindow(parent);
    EXPECT_EQ(d.FindClosestPlatformWindow(child), nullptr);
    // Destroys the child along with the parent, so one call is enough.
    DestroyWindow(parent);
    EXPECT_EQ(d.GetDisplayDpiY(), 96);
    EXPECT_NE(d.GetDisplayContext(), nullptr);
}

// The two 16-bit halves of a message parameter, as mouse messages pack them.
LPARAM PackWords(int low, int high)
{
    // Going through unsigned short keeps the sign of the low half out of the high one. For -4 and
    // -9 the halves are 0xFFFC and 0xFFF7, packed as 0xFFF7FFFC; widening -4 directly would fill
    // the upper bits with ones.
    return static_cast<LPARAM>(static_cast<unsigned short>(low) |
                               (static_cast<DWORD>(static_cast<unsigned short>(high)) << 16));
}

// A native window whose hook and handlers are scripted and counted.
class FakeWindow : public WindowsBaseWindow
{
public:
    // Keeps a copy of the message before deciding, so a test can look at it either way. The result
    // is written only when the hook claims the message; true ends the processing there.
    bool OnNativeEvent(const MSG& message, LRESULT* result) override
    {
        m_lastNative = message;
        ++m_nativeCalls;
        if (!m_hookHandles)
            return false;
        *result = m_hookResult;
        return true;
    }
    bool OnHandleWmPaint(HWND, UINT message, WPARAM, LPARAM) override
    {
        m_paintMessages.push_back(message);
        // Becomes the answer of ProcessMessage for the paint messages.
        return m_paintHandles;
    }
    // Receives the wParam of WM_SIZE.
    void OnHandleResized(int sizeType) override { m_sizeTypes.push_back(sizeType); }

    bool m_hookHandles = false;
    LRESULT m_hookResult = 0;
    bool m_paintHandles = true;
    MSG m_lastNative{};
    int m_nativeCalls = 0;
    std::vector<UINT> m_paintMessages;
    std::vector<int> m_sizeTypes;
};

// One flat type for the four kinds of queue calls, so their order can be read from a single
// vector. Fields that a kind does not use hold zero or null.
struct Record {
    enum Kind { Mouse, Close, Activated, Flush } kind;
    WindowsBaseWindow* window = nullptr;
    IntPoint local;
    IntPoint global;
    int buttons = 0;
    int value = 0; // modifiers, reason or flush flags
};

class FakeQueue : public LYR::WindowSystemRecordQueue
{
public:
    void HandleMouseEvent(WindowsBaseWindow* window, const IntPoint& local, const IntPoint& global, int buttons,
                          int modifiers, int source) override
    {
        // Checked on each mouse record, so the tests need not repeat it.
        EXPECT_EQ(source, 0);
        m_records.push_back({Record::Mouse, window, local, global, buttons, modifiers});
    }
    void HandleCloseEvent(WindowsBaseWindow* window) override
    {
        m_records.push_back({Record::Close, window, {}, {}, 0, 0});
    }
    void HandleActivatedWindow(WindowsBaseWindow* window, int reason) override
    {
        m_records.push_back({Record::Activated, window, {}, {}, 0, reason});
    }
    bool FlushWindowSystemEvents(int flags) override
    {
        m_records.push_back({Record::Flush, nullptr, {}, {}, 0, flags});
        // For the X buttons this answer decides the result of the message: true gives 1, false
        // gives 0.
        return m_flushAnswer;
    }

    bool m_flushAnswer = true;
    std::vector<Record> m_records;
};

// A context with a queue and library windows of a class on windowsWndProc.
class WindowProcedureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before messages are sent; without it records go to the window-system
        // queue, as the last test shows.
        m_context.lyr_d().SetRecordQueue(&m_queue);
        // The class is described by type 1 with OpenGL, and no procedure is named in the call.
        m_className = m_context.lyr_d().RegisterWindowClass(LYR::lyr_WindowClassFor(1, 0, true));
    }
    void TearDown() override
    {
        for (HWND hwnd : m_handles) {
            // Unmapping comes first. The FakeWindow objects are locals of the test body and are
            // gone by now, while DestroyWindow still sends messages to the handle.
            m_context.lyr_d().RemoveWindow(hwnd);
            DestroyWindow(hwnd);
        }
    }
    // The window is mapped only after it was created, so the messages sent during creation do not
    // reach the FakeWindow. The table test relies on this when it expects exactly one hook call.
    // The context keeps the address of the window, which stays mapped until RemoveWindow.
    HWND Make(FakeWindow& window, int x = 0, int y = 0)
    {
        HWND hwnd = CreateWindowExW(0, LYR::WString(m_className).c_str(), u"w", WS_POPUP, x, y, 100, 80, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        // Not an ASSERT, because that returns without a value and this function has to return a
        // handle.
        EXPECT_TRUE(hwnd);
        m_context.lyr_d().AddWindow(hwnd, &window);
        m_handles.push_back(hwnd);
        return hwnd;
    }
    static void RunSystemMessages()
    {
        MSG msg;
        // Runs until the queue is empty and does not wait for more.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    WindowsContext m_context;
    FakeQueue m_queue;
    String m_className;
    std::vector<HWND> m_handles;
};

TEST_F(WindowProcedureTest, TheClassOfAnOpenGLWindowRunsTheLibraryProcedure)
{
    EXPECT_STREQ(m_className.c_str(), "TypeWindowOwnDCIcon");
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"TypeWindowOwnDCIcon", &info));
    EXPECT_EQ(info.lpfnWndProc, &LYR::windowsWndProc);
    EXPECT_EQ(info.hbrBackground, GetSysColorBrush(COLOR_WINDOW));
}

TEST_F(WindowProcedureTest, AHookAnsweringOneIsTheAnswerAndNothingElseRuns)
{
    FakeWindow window;
    window.m_hookHandles = true;
    window.m_hookResult = 1;
    HWND hwnd = Make(window);
    EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(hwnd, WM_SIZE, 0, 0), 1);
    EXPECT_TRUE(m_queue.m_records.empty());
    EXPECT_TRUE(window.m_sizeTypes.empty());
    // DefWindowProcW would have destroyed the window on WM_CLOSE, so its survival shows that the
    // message went no further than the hook.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(window.m_lastNative.hwnd, hwnd);
    EXPECT_EQ(window.m_lastNative.message, UINT(WM_SIZE));
    // Messages without a position in lParam carry the cursor position, WM_SETCURSOR included.
    POINT cursor{-1, -1};
    ASSERT_TRUE(GetCursorPos(&cursor));
    SendMessageW(hwnd, WM_SETCURSOR, 0, PackWords(40, 50));
    // Reading lParam as a position would give 40 and 50 here in place of the cursor.
    EXPECT_EQ(window.m_lastNative.pt.x, cursor.x);
    EXPECT_EQ(window.m_lastNative.pt.y, cursor.y);
    // Non-client messages carry a screen position already.
    SendMessageW(hwnd, WM_NCHITTEST, 0, PackWords(-3, 600));
    // The half word 0xFFFD has to be read as signed to come back as -3; read as unsigned it would
    // be 65533.
    EXPECT_EQ(window.m_lastNative.pt.x, -3);
    EXPECT_EQ(window.m_lastNative.pt.y, 600);
}

TEST_F(WindowProcedureTest, MessagesFollowTheTable)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool defaultOnly; // state flag 0x2000
        bool handled;
        LRESULT result;
        std::vector<Record::Kind> records;
    };
    const LPARAM at5x7 = PackWords(5, 7);
    // Rows that are not handled have their result ignored; the value in them is only a filler. The
    // X-button rows expect 1 because the fake flush answers true by default. The last two rows
    // repeat messages from the top of the table with the flag set, and show that neither queues
    // anything then.
    const Case cases[] = {
        {"close queues a record", WM_CLOSE, 0, 0, false, true, 0, {Record::Close}},
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON, at5x7, false, true, 0, {Record::Mouse}},
        {"move", WM_MOUSEMOVE, 0, at5x7, false, true, 0, {Record::Mouse}},
        {"double click", WM_RBUTTONDBLCLK, MK_RBUTTON, at5x7, false, true, 0, {Record::Mouse}},
        {"mouse leave", WM_MOUSELEAVE, 0, 0, false, true, 0, {Record::Mouse}},
        {"X press flushes", WM_XBUTTONDOWN, MK_XBUTTON1, at5x7, false, true, 1, {Record::Mouse, Record::Flush}},
        {"X release flushes", WM_XBUTTONUP, 0, at5x7, false, true, 1, {Record::Mouse, Record::Flush}},
        {"wheel swallowed", WM_MOUSEWHEEL, 0, at5x7, false, true, 0, {}},
        {"size", WM_SIZE, 2, 0, false, true, 0, {}},
        {"paint", WM_PAINT, 0, 0, false, true, 0, {}},
        {"erase background", WM_ERASEBKGND, 0, 0, false, true, 0, {}},
        {"anything else", WM_USER, 0, 0, false, false, 0, {}},
        {"non-client move", WM_NCMOUSEMOVE, 0, at5x7, false, false, 0, {}},
        {"default procedure only: close", WM_CLOSE, 0, 0, true, false, 0, {}},
        {"default procedure only: press", WM_LBUTTONDOWN, MK_LBUTTON, at5x7, true, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        if (c.defaultOnly)
            window.SetFlag(WindowsBaseWindow::kDefaultProcedureOnly);
        HWND hwnd = Make(window, 30, 40);
        m_queue.m_records.clear();
        // No row expects -1, so a handled message that leaves the result unwritten is noticed.
        LRESULT result = -1;
        // Calls the context directly and not through SendMessageW, because only here can handled
        // be told apart from not handled.
        EXPECT_EQ(m_context.lyr_d().ProcessMessage(&window, hwnd, c.message, c.wParam, c.lParam, &result),
                  c.handled);
        if (c.handled) {
            EXPECT_EQ(result, c.result);
        }
        // Also holds for the rows with the default-procedure flag: the hook runs before the flag
        // is looked at.
        EXPECT_EQ(window.m_nativeCalls, 1);
        std::vector<Record::Kind> kinds;
        for (const Record& r : m_queue.m_records) {
            kinds.push_back(r.kind);
            if (r.kind == Record::Close || r.kind == Record::Mouse) {
                EXPECT_EQ(r.window, &window);
            }
            if (r.kind == Record::Flush) {
                EXPECT_EQ(r.value, 0);
            }
        }
        EXPECT_EQ(kinds, c.records);
        const bool paints = c.handled && (c.message == WM_PAINT || c.message == WM_ERASEBKGND);
        EXPECT_EQ(window.m_paintMessages, paints ? std::vector<UINT>{c.message} : std::vector<UINT>{});
        // The 2 is the wParam of the size row, passed on unchanged.
        EXPECT_EQ(window.m_sizeTypes, c.handled && c.message == WM_SIZE ? std::vector<int>{2} : std::vector<int>{});
    }
}

TEST_F(WindowProcedureTest, PaintAnswersWhatTheWindowAnswers)
{
    FakeWindow window;
    window.m_paintHandles = false;
    HWND hwnd = Make(window);
    LRESULT result = 0;
    // The handler was called, and its refusal leaves the message to the default procedure.
    EXPECT_FALSE(m_context.lyr_d().ProcessMessage(&window, hwnd, WM_PAINT, 0, 0, &result));
    EXPECT_EQ(window.m_paintMessages.size(), 1u);
}

TEST_F(WindowProcedureTest, MouseRecordsCarryPositionsAndButtons)
{
    FakeWindow window;
    HWND hwnd = Make(window, 30, 40);
    // The client origin in screen coordinates, asked from the system so that the expected
    // positions do not depend on where the window really ended up.
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    struct Case {
        const char* name;
        WPARAM wParam;
        short x, y;
        int buttons;
    };
    // The buttons form a bit mask. The two X buttons are 8 and 16, hence 24, and right with middle
    // adds up to 6. Shift and control come in the same wParam but must not show up as buttons.
    const Case cases[] = {
        {"left", MK_LBUTTON, 5, 7, 1},
        {"right and middle", MK_RBUTTON | MK_MBUTTON, 0, 0, 6},
        {"X buttons", MK_XBUTTON1 | MK_XBUTTON2, 1, 1, 24},
        {"keys in wParam ignored", MK_SHIFT | MK_CONTROL, 2, 3, 0},
        {"negative position (outside, captured)", MK_LBUTTON, -4, -9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.m_records.clear();
        SendMessageW(hwnd, WM_MOUSEMOVE, c.wParam, PackWords(c.x, c.y));
        // Has to stop the case if nothing was queued, since the record is read right after.
        ASSERT_EQ(m_queue.m_records.size(), 1u);
        const Record& r = m_queue.m_records[0];
        EXPECT_EQ(r.local, IntPoint(c.x, c.y));
        // With the origin at 30, 40 a client position of 5, 7 becomes 35, 47. Positions left of or
        // above the window stay negative in local terms and are added the same way.
        EXPECT_EQ(r.global, IntPoint(origin.x + c.x, origin.y + c.y));
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.value, 0); // no keys held headless
        // The hook saw the screen position of the client one.
        EXPECT_EQ(window.m_lastNative.pt.x, origin.x + c.x);
        EXPECT_EQ(window.m_lastNative.pt.y, origin.y + c.y);
    }
}

TEST_F(WindowProcedureTest, AnXButtonPressFlushesBeforeTheProcedureReturns)
{
    FakeWindow window;
    HWND hwnd = Make(window);
    m_queue.m_flushAnswer = true;
    // The low word holds the buttons that are down and the high word the button that changed. The
    // record takes its 8 from the low word.
    EXPECT_EQ(SendMessageW(hwnd, WM_XBUTTONDOWN, PackWords(MK_XBUTTON1, XBUTTON1), 0), 1);
    m_queue.m_flushAnswer = false;
    // The flush now answers false, and the message returns 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_XBUTTONUP, PackWords(0, XBUTTON1), 0), 0);
    // Two messages give mouse, flush, mouse, flush. The mouse record has to be queued before the
    // flush, or the flush would not deliver it.
    ASSERT_EQ(m_queue.m_records.size(), 4u);
    EXPECT_EQ(m_queue.m_records[0].buttons, 8);
    EXPECT_EQ(m_queue.m_records[1].kind, Record::Flush);
    EXPECT_EQ(m_queue.m_records[3].kind, Record::Flush);
}

TEST_F(WindowProcedureTest, FocusMovesGiveOneActivationRecordEach)
{
    FakeWindow a;
    FakeWindow b;
    HWND ha = Make(a);
    HWND hb = Make(b);
    // Checks that the queue holds nothing but activation records with reason 7, then empties it,
    // so each call sees only what came after the previous one.
    const auto activations = [this] {
        std::vector<WindowsBaseWindow*> windows;
        for (const Record& r : m_queue.m_records) {
            EXPECT_EQ(r.kind, Record::Activated);
            EXPECT_EQ(r.value, 7);
            windows.push_back(r.window);
        }
        m_queue.m_records.clear();
        return windows;
    };
    SetFocus(ha);
    RunSystemMessages();
    EXPECT_EQ(activations(), std::vector<WindowsBaseWindow*>{&a});
    SetFocus(hb); // A loses focus to B, then B gains it: one record
    RunSystemMessages();
    EXPECT_EQ(activations(), std::vector<WindowsBaseWindow*>{&b});
    EXPECT_EQ(m_context.lyr_d().GetActiveWindow(), &b);
    SetFocus(nullptr); // focus leaves the library's windows
    RunSystemMessages();
    // One record with a null window says that no library window is active any more.
    EXPECT_EQ(activations(), std::vector<WindowsBaseWindow*>{nullptr});
    // A removed window is forgotten as the active one.
    SetFocus(ha);
    RunSystemMessages();
    // Called for its checks and for emptying the queue; the returned list is not needed.
    activations();
    m_context.lyr_d().RemoveWindow(ha);
    EXPECT_EQ(m_context.lyr_d().GetActiveWindow(), nullptr);
    // Gives up the focus while both FakeWindow objects still exist, and runs what that leaves in
    // the queue before the fixture starts destroying windows.
    SetFocus(nullptr);
    RunSystemMessages();
}

TEST_F(WindowProcedureTest, UnknownWindowsAndTheWindowSystemQueue)
{
    // A window of the class that no library window owns gets DefWindowProcW: WM_CLOSE destroys it.
    HWND stray = CreateWindowExW(0, LYR::WString(m_className).c_str(), u"s", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    // This handle is neither mapped nor put into the list for TearDown, as the close message is
    // expected to destroy it.
    ASSERT_TRUE(stray);
    SendMessageW(stray, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(stray));
    // Back on the window-system queue: a native window without a library window queues input
    // naming no window, no close record, and survives its close. Without an application an X
    // button's flush drops what is queued and answers 0.
    (void)LYR::WindowSystemInterfacePrivate::TakeRecords();
    // A null queue switches the context back to the window-system queue, which had been emptied
    // just before so that old records do not count.
    m_context.lyr_d().SetRecordQueue(nullptr);
    FakeWindow window;
    HWND hwnd = Make(window);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, PackWords(3, 4));
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    const auto records = LYR::WindowSystemInterfacePrivate::TakeRecords();
    // Only the move is there. The close was handled, as the window still exists, but left no
    // record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_type, LYR::WindowSystemInterfacePrivate::Mouse);
    EXPECT_EQ(LYR::WindowSystemInterfacePrivate::GetTarget(*records[0]), nullptr);
    // Taking the records emptied the queue, so a new one is needed to show that the flush drops
    // it.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, PackWords(5, 4));
    EXPECT_EQ(SendMessageW(hwnd, WM_XBUTTONDOWN, MK_XBUTTON1, 0), 0);
    EXPECT_EQ(LYR::WindowSystemInterfacePrivate::GetQueuedCount(), 0u);
}

} // namespace
