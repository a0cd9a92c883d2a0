// Display-less windows (message-only and plain top-level records): creation and destruction with
// their messages in Windows order, window data and the default procedure.
#include "queue/queue.h"
#include "window/window_internal.h"
#include "window/x11/x11.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <algorithm>

namespace w32::detail {

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

// An atom is a small integer in a pointer's place and must not be read as text, so an atom gives
// an empty string, as null does.
std::u16string copyText(LPCWSTR text)
{
    return (text && !isAtom(text)) ? std::u16string(text) : std::u16string();
}

// Returns a snapshot of the direct children, in no particular order. destroyTree runs window
// procedures while it walks the list, and a handler may create or destroy windows, which would
// upset iterators into the table itself.
std::vector<HWND> childrenOf(HWND parent)
{
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::vector<HWND> children;
    for (auto& entry : table.windows)
        if (entry.second->parent == parent)
            children.push_back(entry.second->handle);
    return children;
}

// WM_DESTROY, the children, WM_NCDESTROY, then the record goes.
void destroyTree(HWND hwnd, DWORD self)
{
    callWindowProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : childrenOf(hwnd)) {
        bool own = false;
        {
            WindowTable& table = windowTable();
            std::lock_guard<std::mutex> lock(table.mutex);
            Window* window = findWindowLocked(child);
            // A child already marked Destroying is passed over, so its messages are not sent
            // twice. The mark is set here, under the lock, because destroyTree expects its window
            // to be marked before the first message goes out.
            if (window && window->state != Window::State::Destroying) {
                own = window->threadId == self;
                window->state = Window::State::Destroying;
                // callWindowProc runs on the calling thread, so a child owned by another thread
                // gets no messages: its record is simply removed.
                if (!own)
                    forgetWindowLocked(child);
            }
        }
        if (own)
            destroyTree(child, self);
    }
    callWindowProc(hwnd, WM_NCDESTROY, 0, 0);
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    forgetWindowLocked(hwnd);
}

// Under X11 every window but a message-only one has an X window for its client area, inside its
// parent's for a child. False when the server refused it.
bool createNative(HWND hwnd)
{
    // Stays true when the handle has no record, so a window that is already gone asks for no X
    // window.
    bool messageOnly = true;
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (const Window* w = findWindowLocked(hwnd))
            messageOnly = w->messageOnly;
    }
    // Message-only windows never make the back end choose (nor open a display).
    if (messageOnly || !x11Active())
        return true;
    unsigned long parentNative = 0;
    RECT client{};
    bool topLevel = true;
    std::u16string title;
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* w = findWindowLocked(hwnd);
        if (!w || w->messageOnly)
            return true;
        // Only WS_CHILD nests the X window. A popup with a parent keeps parentNative 0 and
        // topLevel true, so it is placed under the root window and gets the window manager's
        // properties.
        if ((w->style & WS_CHILD) && w->parent) {
            const Window* parent = findWindowLocked(w->parent);
            parentNative = parent ? parent->native : 0;
            topLevel = false;
        }
        client = clientRectLocked(*w);
        title = w->title;
    }
    unsigned long serial = 0;
    const unsigned long native = x11CreateWindow(hwnd, parentNative, client, topLevel, title, &serial);
    if (!native)
        return false;
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Window* w = findWindowLocked(hwnd);
    // The table was unlocked during the round trip to the server, so the record may have been
    // forgotten meanwhile. Nobody else knows this X window yet, so it has to be destroyed here.
    // Returning true is harmless: WM_NCCREATE then finds no window, yields 0, and creation ends
    // with null.
    if (!w) {
        x11DestroyWindow(native);
        return true;
    }
    w->native = native;
    w->configureSerial = serial;
    return true;
}

} // namespace

WindowTable& windowTable()
{
    // Leaked on purpose: thread cleanup may forget windows while the process exits.
    static WindowTable* table = new WindowTable;
    return *table;
}

WindowTableLock::WindowTableLock() : m_lock(windowTable().mutex) {}

// The pointer is good only while the caller keeps the lock; after that another thread may erase
// the record.
Window* findWindowLocked(HWND hwnd)
{
    auto& windows = windowTable().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

DWORD windowThreadLocked(HWND hwnd)
{
    const Window* window = findWindowLocked(hwnd);
    return window ? window->threadId : 0;
}

LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure's address is copied out so that the lock is released before the call. A
    // handler that calls IsWindow or DestroyWindow takes the same non-recursive mutex and would
    // otherwise deadlock.
    WNDPROC proc = nullptr;
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (Window* window = findWindowLocked(hwnd))
            proc = window->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

void forgetWindowLocked(HWND hwnd)
{
    WindowTable& table = windowTable();
    auto it = table.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == table.windows.end())
        return;
    // Moving the pointer out keeps the record alive after the erase, since the lines below still
    // read its class, thread and X window. A second call for the same handle finds no entry and
    // returns early, so the class count drops once per window.
    std::shared_ptr<Window> window = std::move(it->second);
    table.windows.erase(it);
    --window->cls->windows;
    discardWindowMessages(window->threadId, hwnd);
    forgetWindowDcs(hwnd);
    x11DestroyWindow(window->native); // children went first, so no X window is destroyed twice
}

void forgetThreadWindows(DWORD threadId)
{
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The handles are gathered first because forgetWindowLocked erases from the map that this loop
    // walks.
    std::vector<HWND> owned;
    for (auto& entry : table.windows)
        if (entry.second->threadId == threadId)
            owned.push_back(entry.second->handle);
    for (HWND hwnd : owned)
        forgetWindowLocked(hwnd);
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                       int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam)
{
    if (!ensureQueue())
        return nullptr;
    const DWORD self = GetCurrentThreadId();
    HWND hwnd = nullptr;
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (!lpClassName) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        auto cls = findClassLocked(lpClassName, hInstance);
        // The lookup by name and module goes first, so a module's own class wins over one of the
        // same name elsewhere. The fallback takes the first match in the vector, whatever its
        // module.
        if (cls == table.classes.end()) {
            // A class of another module serves when the name is unique enough to find it.
            cls = std::find_if(table.classes.begin(), table.classes.end(),
                               [&](const std::shared_ptr<WindowClass>& c) { return classNamed(*c, lpClassName); });
        }
        if (cls == table.classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // HWND_MESSAGE is a marker with no record in the table, so it must skip the lookup that
        // other parents have to pass.
        if (hWndParent && hWndParent != HWND_MESSAGE && !findWindowLocked(hWndParent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((dwStyle & WS_CHILD) && !hWndParent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto window = std::make_shared<Window>();
        window->handle = reinterpret_cast<HWND>(table.nextWindow);
        // Handles count up in steps of two, 0x10010 then 0x10012, and are not reused when a window
        // goes, so a stale handle does not come to name a newer window.
        table.nextWindow += 2;
        window->threadId = self;
        window->cls = *cls;
        window->proc = (*cls)->proc;
        window->parent = hWndParent;
        window->style = dwStyle;
        window->exStyle = dwExStyle;
        window->title = copyText(lpWindowName);
        window->instance = hInstance;
        window->menu = hMenu;
        window->messageOnly = hWndParent == HWND_MESSAGE;
        // CW_USEDEFAULT: popups and children get (0, 0) and 0 x 0, as on Windows; overlapped
        // windows a fixed default place and size (system-services.md).
        const bool overlapped = !(dwStyle & (WS_CHILD | WS_POPUP));
        // The default in X decides for both coordinates: whatever Y holds is dropped. Width does
        // the same for height below, so an overlapped window with nWidth CW_USEDEFAULT and nHeight
        // 50 becomes 800 x 600.
        if (X == CW_USEDEFAULT) {
            X = 0;
            Y = 0;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = overlapped ? kDefaultWidth : 0;
            nHeight = overlapped ? kDefaultHeight : 0;
        }
        window->x = X;
        window->y = Y;
        window->cx = nWidth;
        window->cy = nHeight;
        // Balanced by the decrement in forgetWindowLocked, which each failure path below reaches
        // through a direct call or through DestroyWindow.
        ++(*cls)->windows;
        hwnd = window->handle;
        table.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(window));
    }

    // No message has been sent yet, so the record can go silently. The error is set last, so that
    // nothing done while forgetting the window can overwrite it.
    if (!createNative(hwnd)) {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        forgetWindowLocked(hwnd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // The structure lists height before width and y before x. Its place and size are the resolved
    // ones, so handlers see 800 and 600 rather than CW_USEDEFAULT.
    CREATESTRUCTW cs{
        lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
        lpWindowName, lpClassName, dwExStyle};
    if (callWindowProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        // Refused: only the non-client part existed, so only WM_NCDESTROY follows.
        if (IsWindow(hwnd)) {
            callWindowProc(hwnd, WM_NCDESTROY, 0, 0);
            WindowTable& table = windowTable();
            std::lock_guard<std::mutex> lock(table.mutex);
            forgetWindowLocked(hwnd);
        }
        return nullptr;
    }
    // A handler may accept WM_NCCREATE and still have destroyed the window, so its answer alone
    // does not prove that the window exists.
    if (!IsWindow(hwnd))
        return nullptr;
    // By now the window counts as created, so a refusal takes the full route through
    // DestroyWindow: WM_DESTROY, the children, then WM_NCDESTROY.
    if (callWindowProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    bool show = false;
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* window = findWindowLocked(hwnd);
        if (!window)
            return nullptr; // destroyed by its own WM_CREATE handler
        // Only Creating moves on to Alive; a window that is being destroyed keeps its mark.
        if (window->state == Window::State::Creating)
            window->state = Window::State::Alive;
        // A WM_CREATE handler may already have shown the window, and then it is not shown again.
        // The decision is made under the lock and carried out after its release.
        show = (window->style & WS_VISIBLE) && !window->visible && !window->messageOnly;
    }
    if (show)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

extern "C" BOOL WINAPI DestroyWindow(HWND hWnd)
{
    const DWORD self = GetCurrentThreadId();
    {
        WindowTable& table = windowTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* window = findWindowLocked(hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->threadId != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that destroys its window again while it is being destroyed changes nothing.
        if (window->state == Window::State::Destroying)
            return TRUE;
        // The mark is set before the lock is released and before any message, so a nested
        // DestroyWindow call from a WM_DESTROY handler returns TRUE above instead of starting a
        // second teardown.
        window->state = Window::State::Destroying;
    }
    destroyTree(hWnd, self);
    return TRUE;
}

// Stays TRUE during WM_DESTROY and WM_NCDESTROY, as the record is removed only after the latter
// returns.
extern "C" BOOL WINAPI IsWindow(HWND hWnd)
{
    WindowTableLock windows;
    return findWindowLocked(hWnd) ? TRUE : FALSE;
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM)
{
    switch (Msg) {
    // CreateWindowExW takes 0 as a refusal, so a procedure that passes this message on needs a
    // nonzero answer here.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        // Painting nothing still validates, or WM_PAINT would come back for ever.
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps))
            EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    // For WM_CREATE this 0 means go on, since only -1 stops the creation.
    default:
        return 0;
    }
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    WindowTableLock windows;
    Window* window = findWindowLocked(hWnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A stored 0 looks like a failure. Success leaves the last error alone, so a caller that must
    // tell them apart clears it beforehand.
    return window->userData;
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    WindowTableLock windows;
    Window* window = findWindowLocked(hWnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Read and write happen under one lock, so of two threads setting the value, the later one
    // gets the earlier one's value back.
    const LONG_PTR previous = window->userData;
    window->userData = dwNewLong;
    return previous;
}
