// The window table's entry points for the message queue. Lock order: see queue/queue.h (the
// window table's lock comes first).
#pragma once

#include <w32/winuser.h>

#include <mutex>

namespace w32::detail {

// Holds the window table still: while it lives no window is created, changed or forgotten.
class WindowTableLock
{
public:
    WindowTableLock();
    WindowTableLock(const WindowTableLock&) = delete;
    WindowTableLock& operator=(const WindowTableLock&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
};

// Owner thread of a live window; 0 for none. The caller holds a WindowTableLock.
[[nodiscard]] DWORD windowThreadLocked(HWND hwnd);

// Runs the window's procedure on the calling thread, with no lock held; 0 when the window is gone.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// From the window-system back end's reader: the X window of `hwnd` now has this client rectangle
// (parent client coordinates), as of request `serial`. A rectangle that disagrees with the
// layer's, and is not older than the layer's last request, becomes the layer's and is reported to
// the owner with WM_MOVE / WM_SIZE.
void windowConfigured(HWND hwnd, const RECT& client, unsigned long serial);
// From the back end: part of the client area needs painting.
void windowExposed(HWND hwnd, const RECT& rect);

// Forgets the windows of a thread that ended, silently (no messages). Takes the window table's
// lock.
void forgetThreadWindows(DWORD threadId);

} // namespace w32::detail
