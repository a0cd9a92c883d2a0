// Native windows of library windows without a display: creation through the Windows integration
// (class, default hints stored back, styles, the client area where it was asked for), the title of
// a nameless window, showing and hiding, children inside their parents, geometry while minimised,
// the synthesized expose on a shrink, size and state records, and wrappers over foreign handles.

#include "native_window_test_support.h"

#include "viewer/lyr_base_application.h"
#include "viewer/lyr_window_p.h"

#include <w32/libloader.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using LYR::IntRect;
using LYR::Window;
using LYR::WindowsWindow;
using lyr_native_test::NwRect;
using lyr_native_test::Records;
using lyr_native_test::Sys;

// Checks library windows against the native windows behind them, asking Win32 directly for class,
// styles, position and title instead of relying on what the library reports. A typical test sets a
// geometry, calls Create(), and then drives the window through the library, through Win32 calls or
// with SendMessageW. Records queued along the way are fetched with Take(), and several tests call
// it once first to discard what creation and showing left behind. Handles are also looked up in
// the shared WindowsContext, whose mapping has to follow the life of the library window.
class NativeWindowTest : public testing::Test, protected lyr_native_test::NativeWindowFixture
{};

TEST_F(NativeWindowTest, AnOpenGLWindowGetsItsClassStylesAndPlace)
{
    Window window;
    window.SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
    window.SetGeometry(100, 120, 300, 200);
    window.Create();
    const HWND hwnd = Hwnd(window);
    ASSERT_TRUE(hwnd);
    WNDCLASSW info{};
    // The class must be registered under this exact name and carry the library's procedure,
    // otherwise messages to the window would not reach windowsWndProc.
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"TypeWindowOwnDCIcon", &info));
    EXPECT_EQ(info.lpfnWndProc, &LYR::windowsWndProc);
    EXPECT_EQ(static_cast<int>(window.GetFlags()), 0x800F001); // the defaults come back
    // WS_VISIBLE is masked out so that the exact comparison covers the computed styles and does
    // not depend on whether the window is shown.
    const unsigned style = static_cast<unsigned>(GetWindowLongW(hwnd, GWL_STYLE)) & ~WS_VISIBLE;
    EXPECT_EQ(style, unsigned(WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                              WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    // Client point (0, 0) mapped to the screen shows that the requested position belongs to the
    // client area; the frame starts 31 pixels higher, at 120 - 31 = 89.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 120);
    // NwRect takes edges, not a size: 100 + 300 = 400 and 120 + 200 = 320.
    EXPECT_EQ(window.GetGeometry(), NwRect(100, 120, 400, 320));
    const LYR::Fields f = Native(window)->GetFrameFields();
    EXPECT_EQ(f.GetTop(), 31);
    EXPECT_EQ(LYR::WindowsContext::GetInstance()->lyr_d().FindWindow(hwnd), Native(window));
    // Creation queues the geometry and nothing about screens: the window is on its own.
    const auto records = Take(Sys::GeometryChange);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(As<Sys::GeometryChangeEvent>(records[0]).m_newGeometry, NwRect(100, 120, 400, 320));
    EXPECT_EQ(As<Sys::GeometryChangeEvent>(records[0]).m_window, &window);

    window.SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    window.SetVisible(false); // hides the native window too
    EXPECT_FALSE(IsWindowVisible(hwnd));
    window.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    // The mapping has to go together with the native window, because Windows may give the same
    // handle value to a later window.
    EXPECT_EQ(LYR::WindowsContext::GetInstance()->lyr_d().FindWindow(hwnd), nullptr);
}

TEST_F(NativeWindowTest, ANamelessTitledWindowIsCalledAppNameTest)
{
    // The application name is shared by the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const LYR::String saved = LYR::BaseApplication::GetApplName();
    LYR::BaseApplication::SetAppName("");
    Window window;
    window.Create();
    char16_t title[64] = {};
    GetWindowTextW(Hwnd(window), title, 64);
    EXPECT_EQ(std::u16string(title), u"AppName-Test");
    window.Destroy();

    LYR::BaseApplication::SetAppName("Viewer");
    // The window is destroyed and created again because the title is checked as creation sets it,
    // now with a name to use.
    window.Create();
    GetWindowTextW(Hwnd(window), title, 64);
    EXPECT_EQ(std::u16string(title), u"Viewer");
    LYR::BaseApplication::SetAppName(saved);
}

TEST_F(NativeWindowTest, AChildIsCreatedInsideItsParent)
{
    Window parent;
    parent.SetGeometry(10, 10, 300, 200);
    auto* child = new Window(&parent);
    child->SetGeometry(5, 6, 50, 40);
    child->Create(); // creates the parent first
    ASSERT_NE(parent.GetHandle(), nullptr);
    const HWND hwnd = Hwnd(*child);
    ASSERT_TRUE(hwnd);
    // GetParent also returns the owner of a popup, so the WS_CHILD check that follows is needed to
    // prove a real child window.
    EXPECT_EQ(GetParent(hwnd), Hwnd(parent));
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(static_cast<int>(child->GetFlags()), 1); // a child keeps its flags
    EXPECT_TRUE(child->GetHandle()->IsEmbedded(nullptr) == false);
    // A parent that is itself a library window does not count as embedding, neither in general
    // (nullptr above) nor when asked about that very parent.
    EXPECT_TRUE(Native(*child)->IsEmbedded(parent.GetHandle()) == false);
}

TEST_F(NativeWindowTest, AMinimisedWindowTakesAGeometryForItsRestore)
{
    Window window;
    window.SetGeometry(50, 60, 200, 100);
    window.Create();
    window.SetVisible(true);
    const HWND hwnd = Hwnd(window);
    ShowWindow(hwnd, SW_MINIMIZE);
    // Everything after this depends on the window really being iconic, so the test stops here if
    // it is not.
    ASSERT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(Native(window)->GetNativeWindowState(), LYR::WindowMinimized);
    window.SetGeometry(NwRect(70, 80, 370, 230)); // no assertion
    // The new geometry is reported at once although the native window is still minimised; the
    // screen position is checked after SW_RESTORE has applied it.
    EXPECT_EQ(window.GetGeometry(), NwRect(70, 80, 370, 230));
    ShowWindow(hwnd, SW_RESTORE);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 70);
    EXPECT_EQ(origin.y, 80);
    EXPECT_EQ(window.GetGeometry(), NwRect(70, 80, 370, 230));
    EXPECT_EQ(Native(window)->GetNativeWindowState(), LYR::WindowNormal);
    std::vector<int> states;
    for (const auto& r : Take(Sys::WindowStateChanged))
        states.push_back(As<Sys::WindowStateChangedEvent>(r).m_newState);
    // One record per transition, 1 for minimised and 0 for restored. Creating, showing and setting
    // the geometry while minimised add none.
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST_F(NativeWindowTest, ShrinkingQueuesOneSynthesizedExposeAndGrowingNone)
{
    Window window;
    window.SetGeometry(300, 300, 200, 150);
    window.Create();
    window.SetVisible(true);
    // The first paint has to be over before the queue is emptied, or its expose would be counted
    // with those of the shrink.
    ASSERT_TRUE(PumpUntil([&] { return Native(window)->IsExposed(); })); // painted once
    (void)Take();
    window.SetSize(120, 100);
    Records shrink = Take();
    // The geometry record comes first and the expose second, so a receiver knows the new size
    // before it is told to draw.
    ASSERT_EQ(shrink.size(), 2u);
    EXPECT_EQ(shrink[0]->m_type, Sys::GeometryChange);
    EXPECT_EQ(As<Sys::GeometryChangeEvent>(shrink[0]).m_newGeometry, NwRect(300, 300, 420, 400));
    ASSERT_EQ(shrink[1]->m_type, Sys::Expose);
    // The region is in client coordinates and covers the whole new area, 120 by 100 from (0, 0),
    // wherever the window stands on the screen.
    EXPECT_EQ(As<Sys::ExposeEvent>(shrink[1]).m_region.GetBoundingRect(), NwRect(0, 0, 120, 100));
    EXPECT_TRUE(As<Sys::ExposeEvent>(shrink[1]).m_isExposed);
    // Narrower and taller grew: nothing is synthesized.
    window.SetSize(100, 180);
    // Going from 120x100 to 100x180 loses width but gains height, and one growing side is enough
    // to suppress the synthesized expose.
    EXPECT_TRUE(Take(Sys::Expose).empty());
    // A move alone is a geometry change of the same size.
    window.SetPosition(310, 310);
    EXPECT_TRUE(Take(Sys::Expose).empty());
}

TEST_F(NativeWindowTest, PaintQueuesAnExposeAndEraseIsAnsweredWithoutErasing)
{
    Window window;
    window.SetGeometry(20, 20, 80, 60);
    window.Create();
    const HWND hwnd = Hwnd(window);
    // The handle is shown with Win32 directly, so the expose has to come from painting and not
    // from a library call to show the window.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([&] { return Native(window)->IsExposed(); }));
    Records exposes = Take(Sys::Expose);
    ASSERT_FALSE(exposes.empty());
    EXPECT_TRUE(As<Sys::ExposeEvent>(exposes.back()).m_isExposed);
    EXPECT_EQ(As<Sys::ExposeEvent>(exposes.back()).m_region.GetBoundingRect(), NwRect(0, 0, 80, 60));
    RECT update{};
    // Handling WM_PAINT must validate the window. An update region left behind would make Windows
    // send WM_PAINT again and again.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE)); // validated
    EXPECT_EQ(SendMessageW(hwnd, WM_ERASEBKGND, 0, 0), 0);
    // Nothing to paint: not handled, nothing queued.
    EXPECT_FALSE(Native(window)->OnHandleWmPaint(hwnd, WM_PAINT, 0, 0));
    EXPECT_TRUE(Take(Sys::Expose).empty());
}

TEST_F(NativeWindowTest, TheProcedureQueuesRecordsForTheLibraryWindow)
{
    lyr_native_test::HookedWindow window;
    window.Create();
    const HWND hwnd = Hwnd(window);
    (void)Take();
    // The hook's return value becomes the result of SendMessageW, which shows that the message
    // went through the library window and not straight to the default handling.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 5, 0, 0), 1); // the hook's answer
    EXPECT_EQ(window.m_lastType, "windows_generic_MSG");
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    // WM_CLOSE is turned into a record and stops there; DefWindowProcW would have destroyed the
    // window.
    EXPECT_TRUE(IsWindow(hwnd));
    // The low word is x and the high word is y, both in client coordinates, so the record must
    // hold the local point (7, 8).
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(7, 8));
    Records records = Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_type, Sys::Close);
    EXPECT_EQ(Sys::GetTarget(*records[0]), &window);
    ASSERT_EQ(records[1]->m_type, Sys::Mouse);
    EXPECT_EQ(As<Sys::MouseEvent>(records[1]).m_local, LYR::IntPoint(7, 8));
    EXPECT_EQ(As<Sys::MouseEvent>(records[1]).m_buttons, 1);
    EXPECT_EQ(Sys::GetTarget(*records[1]), &window);
}

// Hands each message to DefWindowProcW, so a window of this class has no tie to the library until
// a library window is created over its handle.
LRESULT CALLBACK NwForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(NativeWindowTest, AWindowOverAForeignHandleLeavesItAliveWhenDeleted)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = NwForeignProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"NwForeignClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    const HWND foreign = CreateWindowExW(0, u"NwForeignClass", u"host", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(foreign);
    auto* window = new Window;
    window->Create(foreign, nullptr);
    ASSERT_NE(window->GetHandle(), nullptr);
    EXPECT_EQ(Native(*window)->GetWindowId(), foreign);
    // The foreign handle is entered in the same mapping as handles the library creates, so lookups
    // by handle find the wrapper.
    EXPECT_EQ(LYR::WindowsContext::GetInstance()->lyr_d().FindWindow(foreign), Native(*window));
    EXPECT_TRUE(window->lyr_d().m_createdOverNativeHandle);
    delete window; // the wrapper goes (nothing leaks under ASan), the foreign window stays
    EXPECT_TRUE(IsWindow(foreign));
    // The mapping must be dropped even though the handle stays valid, or a lookup would return the
    // deleted wrapper.
    EXPECT_EQ(LYR::WindowsContext::GetInstance()->lyr_d().FindWindow(foreign), nullptr);
    // The window goes before its class, because UnregisterClassW fails while a window of the class
    // still exists.
    DestroyWindow(foreign);
    UnregisterClassW(u"NwForeignClass", GetModuleHandleW(nullptr));
}

} // namespace
