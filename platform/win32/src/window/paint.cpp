// Painting: each window's invalid region (its bounding rectangle), WM_PAINT through the owner's
// queue, BeginPaint/EndPaint and the windows' device contexts; and the input state calls.
#include "display/monitors.h"
#include "queue/queue.h"
#include "window/window_internal.h"
#include "window/x11/x11.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace w32::detail {

namespace {

// Window device contexts, apart from the monitors' (which count up from 1).
struct DcTable {
    std::mutex mutex; // a leaf
    // Keyed by the handle's numeric value; one window may have several entries at a time.
    std::map<std::uintptr_t, HWND> dcs;
    std::uintptr_t next = 0x40000000;
};

DcTable& dcTable()
{
    static DcTable* table = new DcTable; // used until the process ends
    return *table;
}

// Takes only this table's mutex, so GetDC can call it with or without the window table's lock
// held.
HDC newDc(HWND hwnd)
{
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::uintptr_t id = t.next++;
    t.dcs.emplace(id, hwnd);
    return reinterpret_cast<HDC>(id);
}

bool isEmpty(const RECT& r)
{
    // clip gives an inverted rectangle when its inputs do not overlap, so that has to count as
    // empty too.
    return r.right <= r.left || r.bottom <= r.top;
}

RECT unite(const RECT& a, const RECT& b)
{
    // The result may cover ground that neither had: (0, 0, 10, 10) and (90, 90, 100, 100) give (0,
    // 0, 100, 100).
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT clientBounds(const Window& w)
{
    const RECT c = clientRectLocked(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

RECT clip(const RECT& r, const RECT& bounds)
{
    return RECT{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
                std::min(r.bottom, bounds.bottom)};
}

// The focus of the headless back end (the X11 one asks the reader's record).
std::atomic<HWND> g_headlessFocus{nullptr};

} // namespace

void invalidateLocked(Window& w, const RECT* rect, bool erase)
{
    if (w.messageOnly)
        return;
    const RECT bounds = clientBounds(w);
    const RECT area = rect ? clip(*rect, bounds) : bounds;
    // Nothing visible was touched, so no paint is made pending and the existing region does not
    // grow.
    if (isEmpty(area))
        return;
    w.invalid = w.hasInvalid ? unite(w.invalid, area) : area;
    w.hasInvalid = true;
    // One request to erase is enough: the flag stays set until the window is validated, even if
    // later calls do not ask for it.
    w.erase = w.erase || erase;
    // hasInvalid and the queue's pending mark change together, here and in validateLocked; if they
    // drifted apart, a paint could be lost or repeated.
    setPaintPending(w.threadId, w.handle, true);
}

void validateLocked(Window& w)
{
    w.hasInvalid = false;
    w.erase = false;
    w.invalid = RECT{};
    setPaintPending(w.threadId, w.handle, false);
}

void windowExposed(HWND hwnd, const RECT& rect)
{
    WindowTableLock windows;
    if (Window* w = findWindowLocked(hwnd))
        invalidateLocked(*w, &rect, true);
}

void forgetWindowDcs(HWND hwnd)
{
    // The exchange clears the focus only if this window still has it. A local copy is needed
    // because a failed exchange overwrites it with the value found.
    HWND focused = hwnd;
    g_headlessFocus.compare_exchange_strong(focused, nullptr);
    x11ForgetFocus(hwnd);
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // erase returns the next entry; the iterator to the removed one may no longer be advanced.
    for (auto it = t.dcs.begin(); it != t.dcs.end();)
        it = it->second == hwnd ? t.dcs.erase(it) : std::next(it);
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    invalidateLocked(*w, lpRect, bErase != FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Kept as a bounding rectangle: validating part of it only helps when it covers all of it.
    if (!lpRect || (lpRect->left <= w->invalid.left && lpRect->top <= w->invalid.top &&
                    lpRect->right >= w->invalid.right && lpRect->bottom >= w->invalid.bottom))
        validateLocked(*w);
    return TRUE;
}

extern "C" BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL)
{
    WindowTableLock windows;
    Window* w = findWindowLocked(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only reads the region, which stays invalid until ValidateRect or BeginPaint clears it.
    if (lpRect)
        *lpRect = w->hasInvalid ? w->invalid : RECT{0, 0, 0, 0};
    return w->hasInvalid ? TRUE : FALSE;
}

extern "C" HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!lpPaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        // The scope ends before GetDC, which takes this lock itself.
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        *lpPaint = PAINTSTRUCT{};
        lpPaint->rcPaint = w->hasInvalid ? w->invalid : RECT{0, 0, 0, 0};
        lpPaint->fErase = w->erase ? TRUE : FALSE;
        // Must follow the two reads above, since it clears both. Validating before the caller
        // draws means that an invalidation arriving during painting makes a new paint pending
        // instead of being wiped out at the end.
        validateLocked(*w);
    }
    lpPaint->hdc = GetDC(hWnd);
    return lpPaint->hdc;
}

extern "C" BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint && lpPaint->hdc)
        ReleaseDC(hWnd, lpPaint->hdc);
    return TRUE;
}

extern "C" HDC WINAPI GetDC(HWND hWnd)
{
    if (!hWnd) {
        // The screen: the primary monitor's context, which answers GetDeviceCaps.
        const HeadlessMonitor primary = primaryMonitor();
        return CreateDCW(primary.name.c_str(), nullptr, nullptr, nullptr);
    }
    bool own = false;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->ownDc)
            return w->ownDc;
        // Reached only until a CS_OWNDC window has its context. Creating it under the lock keeps
        // two threads from making one each.
        own = (w->cls->style & CS_OWNDC) != 0;
        if (own) {
            w->ownDc = newDc(hWnd); // one for the window's whole life
            return w->ownDc;
        }
    }
    // Other windows get a new context for each call, which stays in the table until ReleaseDC or
    // until the window's contexts are forgotten.
    return newDc(hWnd);
}

extern "C" int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    // The screen's context came from CreateDCW in GetDC, so it is deleted rather than looked up in
    // this table.
    if (!hWnd)
        return DeleteDC(hDC) ? 1 : 0;
    {
        WindowTableLock windows;
        Window* w = findWindowLocked(hWnd);
        if (w && w->ownDc == hDC)
            return 1; // a window's own context stays
    }
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hDC));
    // A context is released only through the window it was made for; a second release finds no
    // entry and gives 0.
    if (it == t.dcs.end() || it->second != hWnd)
        return 0;
    t.dcs.erase(it);
    return 1;
}

extern "C" HWND WINAPI WindowFromDC(HDC hDC)
{
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hDC));
    // Contexts owned by a window are in the table as well and are found here; one for the screen
    // is not and gives null.
    return it == t.dcs.end() ? nullptr : it->second;
}

extern "C" short WINAPI GetKeyState(int nVirtKey)
{
    // Only the high bit is reported, which makes the short negative while the key is down. The
    // toggle bit stays clear.
    return x11KeyDown(nVirtKey) ? static_cast<short>(0x8000) : static_cast<short>(0);
}

extern "C" BOOL WINAPI GetCursorPos(POINT* lpPoint)
{
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!x11CursorPos(lpPoint))
        *lpPoint = POINT{0, 0};
    return TRUE;
}

extern "C" HWND WINAPI GetFocus()
{
    return x11Active() ? x11Focus() : g_headlessFocus.load();
}

extern "C" HWND WINAPI SetFocus(HWND hWnd)
{
    unsigned long native = 0;
    {
        WindowTableLock windows;
        // A null handle is allowed and, without a display, takes the focus away from whichever
        // window had it.
        Window* w = hWnd ? findWindowLocked(hWnd) : nullptr;
        if (hWnd && !w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        native = w ? w->native : 0;
    }
    // Read before any change, since the caller is given the window that had the focus until now.
    const HWND previous = GetFocus();
    if (x11Active()) {
        // The server's FocusOut and FocusIn bring WM_KILLFOCUS and WM_SETFOCUS.
        if (native)
            x11SetFocus(native);
        return previous;
    }
    if (previous == hWnd)
        return previous;
    // Stored before the messages are queued, so a handler that asks GetFocus finds the new state.
    // Each message names the other window in wParam.
    g_headlessFocus = hWnd;
    if (previous)
        postSystemMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd)
        postSystemMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

extern "C" HWND WINAPI GetCapture()
{
    return nullptr; // nothing captures the mouse
}
