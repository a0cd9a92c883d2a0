// The calls the "libEGL" module answers itself; every other egl* name comes from libEGL.so.1.
// Types are spelled without EGL's headers: EGLDisplay, EGLConfig, EGLSurface are pointers, an
// EGLNativeWindowType here is an HWND, an EGLNativeDisplayType an HDC.
#pragma once

#include <cstdint>

namespace w32::detail {

// The X display of the layer's connection for any device context (or EGL_DEFAULT_DISPLAY);
// Mesa's surfaceless platform when there is no display.
void* eglWrapGetDisplay(void* nativeDisplay);
// A window surface on the X window of an HWND (or a child window of the config's visual).
void* eglWrapCreateWindowSurface(void* display, void* config, void* window, const std::int32_t* attributes);
// Null for a gl* name that the current context's version and extensions do not offer.
void (*eglWrapGetProcAddress(const char* name))();
// The error of the layer's last refusal in this thread, else libEGL's.
std::int32_t eglWrapGetError();
// Forgets what was learnt about the context, then destroys it.
unsigned eglWrapDestroyContext(void* display, void* context);

} // namespace w32::detail
