// The display-less back end: windows are records only, and input reaches them by injection (from
// tests, or from a host that has no display). Like every back end it reaches the queue only
// through the queue's entry points (queue/queue.h).
#pragma once

#include <w32/winuser.h>

namespace w32::detail {

// Delivers input to a window as the window system would: behind the posted messages, with the
// cursor position pt in screen coordinates. FALSE (last error set) for a message that is not
// keyboard, mouse or raw input, or a window that is gone.
BOOL injectHeadlessInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);

} // namespace w32::detail
