// Extension of the window layer: which window system backs the windows, and the native objects
// behind a window for code that draws into it (GLX, EGL) or tests it from outside.
#pragma once

#include <w32/windef.h>

#define W32_WINDOW_SYSTEM_HEADLESS 0
#define W32_WINDOW_SYSTEM_X11 1

extern "C" {
// The back end, chosen once per process at the first call that needs it (see
// system-services.md, W32_WINDOW_SYSTEM): X11 when a display opens, headless otherwise.
int WINAPI w32WindowSystem();
// The X connection (a Display*) of the X11 back end; null when headless.
void* WINAPI w32NativeDisplay();
// The X window that is the client area of `hWnd`; 0 when headless, for a message-only window
// or a bad handle.
unsigned long WINAPI w32NativeWindow(HWND hWnd);
}
