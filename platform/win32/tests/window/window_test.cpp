// Window creation and destruction in Windows order, classes and window data.
#include "failure_cases.h"
#include "window_recorder.h"

#include <w32/error.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

using w32test::bogusWindow;
using w32test::Recorder;

namespace {

// Creation and destruction messages.

TEST(WindowTest, CreateAndDestroyMessagesComeInWindowsOrder)
{
    // ncCreate and create are what the recorder is told to answer to the two creation messages.
    // Refusing WM_NCCREATE skips both WM_CREATE and WM_DESTROY, while -1 from WM_CREATE runs the
    // full destruction, so the first and last rows expect the same messages and differ in the
    // handle returned.
    struct Case {
        const char* name;
        LRESULT ncCreate, create;
        bool created;
        std::vector<UINT> expected; // through creation and DestroyWindow
    };
    const Case cases[] = {
        {"created", TRUE, 0, true, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"nccreate refused", FALSE, 0, false, {WM_NCCREATE, WM_NCDESTROY}},
        {"create refused", TRUE, -1, false, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        rec.ncCreateResult = c.ncCreate;
        rec.createResult = c.create;
        HWND hwnd = w32test::createWindow(&rec);
        EXPECT_EQ(hwnd != nullptr, c.created);
        // A refused window has already had its destruction messages inside the creation call, so
        // DestroyWindow is called just for the one that was made.
        if (hwnd) {
            EXPECT_TRUE(IsWindow(hwnd));
            EXPECT_TRUE(DestroyWindow(hwnd));
        }
        EXPECT_EQ(rec.seen(), c.expected);
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

// The parent hears WM_DESTROY while its children still exist and WM_NCDESTROY after they are gone.
// Both procedures write to one log, which is what makes the nesting visible.
TEST(WindowTest, ChildrenAreDestroyedInsideTheirParentsDestruction)
{
    std::vector<std::pair<char, UINT>> log;
    Recorder parentRec, childRec;
    parentRec.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        log.emplace_back('p', m);
        return DefWindowProcW(h, m, w, l);
    };
    childRec.handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        log.emplace_back('c', m);
        return DefWindowProcW(h, m, w, l);
    };
    HWND parent = w32test::createWindow(&parentRec, nullptr);
    HWND child = w32test::createWindow(&childRec, parent, WS_CHILD);
    ASSERT_TRUE(parent && child);
    // Drops the messages of creation, so that the log starts at WM_CLOSE.
    log.clear();
    ASSERT_TRUE(SendMessageW(parent, WM_CLOSE, 0, 0) == 0); // the default procedure destroys it
    const std::vector<std::pair<char, UINT>> expected{
        {'p', WM_CLOSE}, {'p', WM_DESTROY}, {'c', WM_DESTROY}, {'c', WM_NCDESTROY}, {'p', WM_NCDESTROY}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(IsWindow(child));
}

TEST(WindowTest, MessagesForADestroyedWindowAreDropped)
{
    Recorder rec;
    HWND hwnd = w32test::createWindow(&rec);
    ASSERT_TRUE(SetTimer(hwnd, 1, 10, nullptr));
    // The message is queued while the window lives and must disappear with it, so the drain after
    // DestroyWindow finds nothing. Posting to the dead handle is a different case, which fails at
    // once.
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(w32test::drain().empty());
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Built by hand, since a message for a dead window can no longer be had from the queue.
    // Dispatching it must be harmless and return 0.
    MSG forged{hwnd, WM_USER, 0, 0, 0, POINT{0, 0}};
    EXPECT_EQ(DispatchMessageW(&forged), 0);
}

TEST(WindowTest, ClassesAndWindowData)
{
    const char16_t* name = u"ClassDataTest";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = name;
    wc.style = 0x20;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(nullptr, u"CLASSDATATEST", &info)); // names ignore case
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProcW);
    EXPECT_EQ(info.style, 0x20u);

    // The window is message-only and exists to hold the class in use: unregistering fails while it
    // lives and succeeds once it is destroyed.
    HWND hwnd = CreateWindowExW(0, name, name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    // SetWindowLongPtrW returns the value it replaces, so 0 here is the initial user data and not
    // a failure.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 42);
    EXPECT_FALSE(UnregisterClassW(name, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(name, nullptr));
    EXPECT_FALSE(GetClassInfoW(nullptr, name, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(WindowTest, BadArgumentsFailWithTheWindowsError)
{
    WNDCLASSW noProc{};
    noProc.lpszClassName = u"NoProc";
    Recorder rec;
    HWND hwnd = w32test::createWindow(&rec); // registers the test class
    // hwnd is a live window so that the index row fails for its index. The row for a child without
    // a parent likewise needs the test class registered, or it would fail with
    // ERROR_CANNOT_FIND_WND_CLASS before the parent mattered.
    w32test::expectFailures({
        {"DestroyWindow", [] { return !DestroyWindow(bogusWindow()); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongPtrW", [] { return GetWindowLongPtrW(bogusWindow(), GWLP_USERDATA) == 0; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongPtrW index", [&] { return GetWindowLongPtrW(hwnd, 5) == 0; }, ERROR_INVALID_INDEX},
        {"RegisterClassW no procedure", [&] { return RegisterClassW(&noProc) == 0; }, ERROR_INVALID_PARAMETER},
        {"UnregisterClassW", [] { return !UnregisterClassW(u"NoSuchClass", nullptr); }, ERROR_CLASS_DOES_NOT_EXIST},
        {"CreateWindowExW class",
         [] {
             return !CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW atom",
         [] {
             // A class name whose value fits in 16 bits is taken as an atom and not as a pointer,
             // so 0x1234 must be looked up and never read through.
             return !CreateWindowExW(0, reinterpret_cast<LPCWSTR>(0x1234), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, nullptr, nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW child without parent",
         [] {
             return !CreateWindowExW(0, w32test::kClassName, nullptr, WS_CHILD, 0, 0, 0, 0, nullptr, nullptr,
                                     nullptr, nullptr);
         },
         ERROR_TLW_WITH_WSCHILD},
    });
    DestroyWindow(hwnd);
}

} // namespace
