// The X11 back end: one Xlib connection (XInitThreads first), a reader thread that turns X events
// into the owner threads' messages, and the requests the window calls make. Like every back end it
// reaches the queue only through queue/queue.h and the window table only through window/window.h.
// None of these functions takes a lock of the layer, so they may be called with the window table
// locked; the reader takes the layer's locks only after it has let go of the display.
#pragma once

#include "display/monitors.h"

#include <w32/windef.h>

#include <string>
#include <vector>

namespace w32::detail {

// Whether the X11 back end serves this process; chosen once, at the first call (W32_WINDOW_SYSTEM,
// then whether a display opens).
[[nodiscard]] bool x11Active();
[[nodiscard]] void* x11Display();

// Creates the X window of a client area at `client` (parent client coordinates) inside `parent`
// (0: the root), unmapped, and routes its events to `hwnd`. Returns 0 on failure. `serial` gets the
// request serial of its geometry.
[[nodiscard]] unsigned long x11CreateWindow(HWND hwnd, unsigned long parent, const RECT& client, bool topLevel,
                                            const std::u16string& title, unsigned long* serial);
void x11DestroyWindow(unsigned long window);
// Moves and sizes a client area; returns the request's serial.
[[nodiscard]] unsigned long x11Configure(unsigned long window, const RECT& client);
void x11Show(unsigned long window, bool show);
void x11Restack(unsigned long window, bool raise);
void x11SetTitle(unsigned long window, const std::u16string& title);
void x11SetFocus(unsigned long window);
[[nodiscard]] bool x11CursorPos(POINT* point);
// Client coordinates of `window` to screen coordinates, asked of the server.
[[nodiscard]] bool x11ClientToScreen(unsigned long window, POINT* point);
// Whether a key (Shift, Control, Alt, either Windows key) or mouse button was down in the last
// input event; false headless.
[[nodiscard]] bool x11KeyDown(int virtualKey);
// The window that has the focus; null when another client's window has it.
[[nodiscard]] HWND x11Focus();
// A window that is going no longer has the focus.
void x11ForgetFocus(HWND hwnd);
// The monitors RandR reports (primary: RandR's, else the one at (0, 0)); false when none.
[[nodiscard]] bool x11Monitors(std::vector<HeadlessMonitor>& out);

} // namespace w32::detail
