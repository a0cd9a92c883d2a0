// What OpenGL draws into for a window. A window's X window when the visual is its own; else a
// child X window of that visual over the client area, made on a connection of this file's own
// whose reader keeps it at the client area's size and passes its exposures on as the window's
// (input is left to reach the window itself). A message-only window has no X window: its pixel
// format gets a 1 x 1 pbuffer.
#pragma once

#include "gl/wgl/glx.h"

#include <w32/windef.h>

namespace w32::detail {

// Sets the pixel format of a window, once. False with the last error: ERROR_INVALID_WINDOW_HANDLE,
// ERROR_INVALID_PIXEL_FORMAT (out of range, a format of no window or pbuffer, already set), or the
// failure of the drawable.
[[nodiscard]] bool setSurfaceFormat(HWND hwnd, int format);
// The pixel format of a window; 0 when none is set.
[[nodiscard]] int surfaceFormat(HWND hwnd);
// The GLX drawable of a window whose pixel format is set; false when none is.
[[nodiscard]] bool surfaceDrawable(HWND hwnd, GlxDrawable* drawable, int* format);
// The swap interval kept for a window's drawable (1 until set).
void setSurfaceSwapInterval(HWND hwnd, int interval);
[[nodiscard]] int surfaceSwapInterval(HWND hwnd);

// The X window to draw into with visual `visualId` on a window: its own, or a child of that
// visual. 0 for a message-only or headless window, or when the child can not be made.
[[nodiscard]] unsigned long windowDrawableForVisual(HWND hwnd, unsigned long visualId);

} // namespace w32::detail
