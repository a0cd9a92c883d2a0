// Window geometry without a window manager: frame margins from a fixed metric table, window and
// client rectangles, moves and sizes, showing, z-order and coordinate conversion. The layer's
// rectangle is authoritative; the X11 back end follows it.
#include "display/monitors.h"
#include "queue/queue.h"
#include "window/window_internal.h"
#include "window/x11/x11.h"

#include <w32/error.h>
#include <w32/windowsystem.h>
#include <w32/winuser.h>

#include <algorithm>
#include <cstddef>

namespace w32::detail {

namespace {

// Windows 10 at 96 dpi (see system-services.md).
constexpr int kCaption = 23;
constexpr int kSmallCaption = 23;
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
// Added to kSizeFrame for resizable windows, which makes 4 + 4 = 8 pixels a side.
constexpr int kPaddedBorder = 4;
constexpr int kClientEdge = 2;

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Relative to the parent's client area for a child, in screen coordinates for other windows.
// GetWindowRect adds the parent's origin where it is needed.
RECT windowRectLocked(const Window& w)
{
    return RECT{w.x, w.y, w.x + w.cx, w.y + w.cy};
}

// WS_CHILD alone is not enough: without a parent, or under HWND_MESSAGE, the window is handled as
// top-level and its position is taken as absolute.
bool isChildWindow(const Window& w)
{
    return (w.style & WS_CHILD) != 0 && w.parent && w.parent != HWND_MESSAGE;
}

// ShowWindow changes the three state flags and not the style word, so those bits are stripped from
// the stored style and rebuilt from the flags.
DWORD currentStyle(const Window& w)
{
    DWORD style = w.style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (w.visible)
        style |= WS_VISIBLE;
    if (w.minimized)
        style |= WS_MINIMIZE;
    if (w.maximized)
        style |= WS_MAXIMIZE;
    return style;
}

// Screen position of the client-area origin of a window; the window table's lock is held.
POINT clientOriginLocked(const Window& w)
{
    const RECT client = clientRectLocked(w);
    POINT origin{client.left, client.top};
    if (isChildWindow(w))
        if (const Window* parent = findWindowLocked(w.parent)) {
            // Origins add up along the chain: a child's client area at (10, 20) in a parent whose
            // client area starts at (108, 131) begins at (118, 151). The walk stops at a parent
            // that is no longer in the table.
            const POINT p = clientOriginLocked(*parent);
            origin.x += p.x;
            origin.y += p.y;
        }
    return origin;
}

// What a geometry change tells the owner: WM_MOVE with the client origin, WM_SIZE with the client size.
struct GeometryNews {
    // Null means there is nothing to tell, so a caller can leave the news unfilled on paths that
    // change no geometry.
    HWND hwnd = nullptr;
    bool moved = false;
    bool sized = false;
    LPARAM position = 0;
    LPARAM size = 0;
    WPARAM sizeKind = SIZE_RESTORED;
};

// Takes a snapshot while the lock is held, so the messages can go out after it is released without
// touching the window record again.
GeometryNews newsLocked(const Window& w, bool moved, bool sized)
{
    const RECT client = clientRectLocked(w);
    GeometryNews news;
    news.hwnd = w.handle;
    news.moved = moved;
    news.sized = sized;
    // x goes in the low word and y in the high word, each cut to 16 bits; a child's position is
    // relative to its parent's client area.
    news.position = MAKELONG(client.left, client.top);
    // The record keeps its old rectangle while minimized, so the zero size has to be chosen here.
    news.size = w.minimized ? 0 : MAKELONG(client.right - client.left, client.bottom - client.top);
    // Minimized is tested first because a window minimized from the maximized state keeps both
    // flags.
    news.sizeKind = w.minimized ? SIZE_MINIMIZED : (w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    return news;
}

// Sets the window rectangle and has the X window follow; the window table's lock is held.
void placeLocked(Window& w, const RECT& rect)
{
    w.x = rect.left;
    w.y = rect.top;
    w.cx = rect.right - rect.left;
    w.cy = rect.bottom - rect.top;
    // The X window is given the client rectangle, without the frame margins. The serial kept here
    // lets windowConfigured drop reports that are older than this request.
    if (w.native)
        w.configureSerial = x11Configure(w.native, clientRectLocked(w));
}

// Sent as Windows sends them: synchronously, WM_MOVE then WM_SIZE.
void sendNews(const GeometryNews& news)
{
    // Callers release the window table's lock first: the window procedure runs inside these calls
    // and may itself call functions that take that lock.
    if (!news.hwnd)
        return;
    if (news.moved)
        SendMessageW(news.hwnd, WM_MOVE, 0, news.position);
    if (news.sized)
        SendMessageW(news.hwnd, WM_SIZE, news.sizeKind, news.size);
}

// From the reader thread: queued, never waited for.
void postNews(const GeometryNews& news)
{
    if (news.moved)
        postSystemMessage(news.hwnd, WM_MOVE, 0, news.position);
    if (news.sized)
        postSystemMessage(news.hwnd, WM_SIZE, news.sizeKind, news.size);
}

} // namespace

// One frame is chosen, the thickest style first, then the client edge and the caption are added. A
// window with WS_CAPTION and WS_THICKFRAME gets 4 + 4 = 8 on each side and 8 + 23 = 31 at the top.
// Placement, hit positions and AdjustWindowRectEx all rest on these numbers, so they must agree
// everywhere.
RECT frameMargins(DWORD style, DWORD exStyle)
{
    int side = 0;
    if (style & WS_THICKFRAME)
        side = kSizeFrame + kPaddedBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        side = kFixedFrame;
    else if (style & WS_BORDER)
        side = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        side += kClientEdge;
    int top = side;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be present, or a window
    // with just a thin border would be given a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    return RECT{side, top, side, side};
}

RECT clientRectLocked(const Window& w)
{
    const RECT m = frameMargins(w.style, w.exStyle);
    RECT client{w.x + m.left, w.y + m.top, w.x + w.cx - m.right, w.y + w.cy - m.bottom};
    // A window smaller than its frame gets an empty client area rather than a negative one: with
    // cx 10 and margins of 8, right would be x + 2 and left x + 8, so right is raised to x + 8.
    if (client.right < client.left)
        client.right = client.left;
    if (client.bottom < client.top)
        client.bottom = client.top;
    return client;
}

// Takes in a client rectangle reported from the X side, rebuilds the window rectangle from it and
// queues the messages for the owner. A report that equals the layer's own rectangle is dropped, so
// a placement made by the layer is not announced a second time.
void windowConfigured(HWND hwnd, const RECT& client, unsigned long serial)
{
    GeometryNews news;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hwnd);
        if (!w || w->minimized || serial < w->configureSerial)
            return; // gone, iconic, or news of a geometry the layer has moved on from
        const RECT current = clientRectLocked(*w);
        if (sameRect(current, client))
            return;
        // The reverse of clientRectLocked. With margins 8, 31, 8, 8, a client area from (108, 131)
        // to (508, 431) gives x 100, y 100, cx 400 + 16 = 416 and cy 300 + 39 = 339.
        const RECT m = frameMargins(w->style, w->exStyle);
        w->x = client.left - m.left;
        w->y = client.top - m.top;
        w->cx = (client.right - client.left) + m.left + m.right;
        w->cy = (client.bottom - client.top) + m.top + m.bottom;
        // current was read before the fields changed, so each flag is set only for what really
        // differs, and a pure move queues no WM_SIZE.
        news = newsLocked(*w, client.left != current.left || client.top != current.top,
                          client.right - client.left != current.right - current.left ||
                              client.bottom - client.top != current.bottom - current.top);
    }
    postNews(news);
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Turns a wanted client rectangle into the window rectangle around it: with margins 8, 31, 8,
    // 8, (0, 0, 400, 300) becomes (-8, -31, 408, 308). The menu argument is ignored, so no menu
    // height is added.
    const RECT m = frameMargins(dwStyle, dwExStyle);
    lpRect->left -= m.left;
    lpRect->top -= m.top;
    lpRect->right += m.right;
    lpRect->bottom += m.bottom;
    return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w || !lpRect) {
        // A bad window handle is reported ahead of a null pointer when both are wrong.
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT rect = windowRectLocked(*w);
    if (isChildWindow(*w))
        if (const Window* parent = findWindowLocked(w->parent)) {
            // The stored rectangle of a child is relative to its parent's client area, so the
            // parent's client origin moves it to the screen.
            const POINT origin = clientOriginLocked(*parent);
            rect = RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
        }
    *lpRect = rect;
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w || !lpRect) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The result starts at (0, 0) and holds only a size. A minimized window answers with an empty
    // rectangle although its record still has the old one.
    const RECT client = clientRectLocked(*w);
    *lpRect = w->minimized ? RECT{0, 0, 0, 0} : RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

extern "C" BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    GeometryNews news;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT rect{X, Y, X + nWidth, Y + nHeight};
        // Nothing is placed and no message is sent while the window is iconic; only the rectangle
        // to go back to is replaced.
        if (w->minimized) {
            w->restored = rect; // takes effect when the window is restored
            return TRUE;
        }
        placeLocked(*w, rect);
        // Windows reports a pure move with WM_SIZE too.
        news = newsLocked(*w, true, true);
    }
    sendNews(news);
    return TRUE;
}

// Z-order is settled under the lock; moving and showing are left to MoveWindow and ShowWindow,
// which take the lock themselves. That is why the target is worked out inside the scope and used
// after it. The results of those two calls do not affect the return value.
extern "C" BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    RECT target{};
    bool place = false;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the four special values have an effect; the handle of another window matches no
        // branch and leaves the order as it is.
        if (!(uFlags & SWP_NOZORDER)) {
            if (hWndInsertAfter == HWND_TOPMOST) {
                w->topmost = true;
                w->exStyle |= WS_EX_TOPMOST;
                x11Restack(w->native, true);
            } else if (hWndInsertAfter == HWND_NOTOPMOST) {
                w->topmost = false;
                w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            } else if (hWndInsertAfter == HWND_TOP) {
                x11Restack(w->native, true);
            } else if (hWndInsertAfter == HWND_BOTTOM) {
                // Sending a window to the bottom also ends its topmost state, in the flag and in
                // the extended style alike.
                w->topmost = false;
                w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
                x11Restack(w->native, false);
            }
        }
        // Skipped only if both flags are set. With one of them, the half that must stay is read
        // from the current rectangle, so SWP_NOSIZE takes X and Y from the caller and keeps the
        // width and height.
        if ((uFlags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
            const RECT rect = windowRectLocked(*w);
            const int x = (uFlags & SWP_NOMOVE) ? rect.left : X;
            const int y = (uFlags & SWP_NOMOVE) ? rect.top : Y;
            const int width = (uFlags & SWP_NOSIZE) ? rect.right - rect.left : cx;
            const int height = (uFlags & SWP_NOSIZE) ? rect.bottom - rect.top : cy;
            target = RECT{x, y, x + width, y + height};
            place = true;
        }
    }
    if (place)
        MoveWindow(hWnd, target.left, target.top, target.right - target.left, target.bottom - target.top, TRUE);
    // Comes after the move, so the window appears at its new place. If both flags are given,
    // showing wins.
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, SW_SHOWNA);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

// The result is the earlier visibility, not success. Visible, minimized and maximized are separate
// flags: the switch updates them together with the X window, and the messages follow once the lock
// is released.
extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    // Before the window table's lock: the monitor table may ask the server.
    const HeadlessMonitor primary = nCmdShow == SW_SHOWMAXIMIZED ? primaryMonitor() : HeadlessMonitor{};
    GeometryNews news;
    bool wasVisible = false;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The old flags are saved before the switch overwrites them; they give the return value
        // and decide whether the client area has newly appeared.
        wasVisible = w->visible;
        const bool wasMinimized = w->minimized;
        const bool wasMaximized = w->maximized;
        switch (nCmdShow) {
        case SW_HIDE:
            // The minimized and maximized flags are left alone, so a later SW_SHOW brings the
            // window back in the same state.
            w->visible = false;
            x11Show(w->native, false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (!w->minimized) {
                // A maximized window already has its normal rectangle in restored, and saving the
                // current one would overwrite it with the maximized size.
                if (!w->maximized)
                    w->restored = windowRectLocked(*w);
                w->minimized = true;
                // No window manager to iconify it: an iconic window has no client area on screen.
                x11Show(w->native, false);
                news = newsLocked(*w, false, true);
            }
            // An iconic window still counts as visible, although its X window is hidden.
            w->visible = true;
            break;
        case SW_SHOWMAXIMIZED: {
            // Saved only when coming from the normal state; otherwise restored already holds the
            // rectangle to go back to.
            if (!w->minimized && !w->maximized)
                w->restored = windowRectLocked(*w);
            w->minimized = false;
            w->maximized = true;
            RECT rect = primary.work;
            // A top-level window hangs over the work area by its margins, so its client area fills
            // it exactly: a work area of (0, 0, 1920, 1040) with margins 8, 31, 8, 8 gives (-8,
            // -31, 1928, 1048).
            if (!isChildWindow(*w)) {
                const RECT m = frameMargins(w->style, w->exStyle);
                rect = RECT{rect.left - m.left, rect.top - m.top, rect.right + m.right, rect.bottom + m.bottom};
            }
            placeLocked(*w, rect);
            w->visible = true;
            x11Show(w->native, true);
            news = newsLocked(*w, true, true);
            break;
        }
        default: // the showing and restoring commands
            // Only these two commands leave the minimized or maximized state. Others that land
            // here, such as SW_SHOW, just make the window visible, and a normal window is neither
            // moved nor sent news.
            if ((nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE) && (w->minimized || w->maximized)) {
                w->minimized = false;
                w->maximized = false;
                placeLocked(*w, w->restored);
                news = newsLocked(*w, true, true);
            }
            w->visible = true;
            // A window that is still iconic keeps its X window hidden even though it is now
            // flagged visible.
            if (!w->minimized)
                x11Show(w->native, true);
            break;
        }
        // Headless windows have no server to expose them: shown, their client area needs painting.
        const bool appeared = w->visible && !w->minimized && (!wasVisible || wasMinimized || wasMaximized);
        // The null rectangle marks the whole client area. Message-only windows have nothing to
        // paint.
        if (appeared && !w->native && !w->messageOnly)
            invalidateLocked(*w, nullptr, true);
    }
    sendNews(news);
    return wasVisible ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    WindowTableLock windows;
    // Climbs from child to parent, so a hidden ancestor hides everything below it. An unknown
    // window, or a child whose parent is gone, ends the loop and gives FALSE.
    for (Window* w = findWindowLocked(hWnd); w; w = isChildWindow(*w) ? findWindowLocked(w->parent) : nullptr) {
        if (!w->visible)
            return FALSE;
        if (!isChildWindow(*w))
            return TRUE;
    }
    return FALSE;
}

extern "C" BOOL WINAPI IsIconic(HWND hWnd)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    // An unknown handle gives FALSE here and leaves the last error unchanged.
    return w && w->minimized ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsZoomed(HWND hWnd)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    return w && w->maximized ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The caller must set length before the call, or the request is refused.
    if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpwndpl->flags = 0;
    lpwndpl->showCmd = w->minimized ? SW_SHOWMINIMIZED : (w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    // While minimized or maximized, the normal rectangle is the saved one; in the normal state it
    // is the current one, as restored may be out of date.
    lpwndpl->rcNormalPosition = (w->minimized || w->maximized) ? w->restored : windowRectLocked(*w);
    return TRUE;
}

extern "C" HWND WINAPI GetParent(HWND hWnd)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A child's parent, or a popup's owner.
    if (w->parent == HWND_MESSAGE || !(w->style & (WS_CHILD | WS_POPUP)))
        return nullptr;
    return w->parent;
}

extern "C" BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    // Starts with the window's parent, so a window is not its own child. A popup's owner does not
    // count either, since isChildWindow ends the climb there.
    while (w && isChildWindow(*w)) {
        if (w->parent == hWndParent)
            return TRUE;
        w = findWindowLocked(w->parent);
    }
    return FALSE;
}

extern "C" HWND WINAPI GetDesktopWindow()
{
    // A fixed handle that no window of the table ever has.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10002));
}

extern "C" BOOL WINAPI ClientToScreen(HWND hWnd, POINT* lpPoint)
{
    // Both values are copied under the lock so that the server is asked without holding it. The
    // origin serves when there is no X window or the server gives no answer.
    unsigned long native = 0;
    POINT origin{};
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w || !lpPoint) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        native = w->native;
        origin = clientOriginLocked(*w);
    }
    // The server knows where the window really is (a window manager may have placed it).
    if (native && x11ClientToScreen(native, lpPoint))
        return TRUE;
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND hWnd, POINT* lpPoint)
{
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Converting the client point (0, 0) gives the client origin on the screen. With an origin of
    // (108, 131), the screen point (118, 151) becomes (10, 20). A bad handle is reported by
    // ClientToScreen.
    POINT origin{0, 0};
    if (!ClientToScreen(hWnd, &origin))
        return FALSE;
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

extern "C" LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    // Styles are answered here because the state bits must be merged in; other indexes go to the
    // pointer-sized call, whose result is cut to a LONG.
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return static_cast<LONG>(nIndex == GWL_STYLE ? currentStyle(*w) : w->exStyle);
    }
    return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null string clears the title.
    w->title = lpString ? std::u16string(lpString) : std::u16string();
    if (!isChildWindow(*w))
        x11SetTitle(w->native, w->title);
    return TRUE;
}

extern "C" int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    // The buffer is terminated before anything can fail, so the caller finds an empty string after
    // an error.
    if (lpString && nMaxCount > 0)
        lpString[0] = 0;
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!lpString || nMaxCount <= 0)
        return 0;
    // One place is kept for the terminator: with nMaxCount 5 at most 4 characters are copied. The
    // check above ensures that nMaxCount - 1 is not negative before it becomes unsigned.
    const std::size_t count = std::min(w->title.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::copy_n(w->title.data(), count, lpString);
    lpString[count] = 0;
    return static_cast<int>(count);
}

extern "C" HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Reverting enables the close item again and returns null rather than a menu handle.
    if (bRevert) {
        w->closeItem = MF_ENABLED;
        return nullptr;
    }
    if (!(w->style & WS_SYSMENU))
        return nullptr;
    // Window handles are even: the odd neighbour names the window's menu.
    return reinterpret_cast<HMENU>(reinterpret_cast<std::uintptr_t>(hWnd) + 1);
}

extern "C" BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    const auto value = reinterpret_cast<std::uintptr_t>(hMenu);
    WindowTableLock windows;
    // Undoes the + 1 of GetSystemMenu: an odd value leads back to the window, an even one is not a
    // window's menu.
    Window* w = (value & 1) ? findWindowLocked(reinterpret_cast<HWND>(value - 1)) : nullptr;
    if (!w || !(w->style & WS_SYSMENU) || uIDEnableItem != SC_CLOSE || (uEnable & 0x400u) /* MF_BYPOSITION */)
        return -1;
    const UINT previous = w->closeItem;
    // MF_ENABLED is zero, so passing it clears both bits. The earlier state is what the caller
    // gets back.
    w->closeItem = uEnable & (MF_GRAYED | MF_DISABLED);
    return static_cast<BOOL>(previous);
}

extern "C" int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN: {
        const HeadlessMonitor m = primaryMonitor();
        return m.monitor.right - m.monitor.left;
    }
    case SM_CYSCREEN: {
        const HeadlessMonitor m = primaryMonitor();
        return m.monitor.bottom - m.monitor.top;
    }
    case SM_CYCAPTION:
        return kCaption;
    case SM_CYSMCAPTION:
        return kSmallCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return kSizeFrame;
    case SM_CXPADDEDBORDER:
        return kPaddedBorder;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

extern "C" unsigned long WINAPI w32NativeWindow(HWND hWnd)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    return w ? w->native : 0;
}
