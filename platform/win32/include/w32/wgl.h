// Stands in for WGL, the OpenGL calls of "opengl32.dll" and "opengl32sw.dll", over GLX on the
// layer's X connection (see system-services.md, OpenGL). The ARB and EXT functions are declared
// here for their types; programs reach them through wglGetProcAddress, as on Windows.
#pragma once

#include <w32/wingdi.h>

W32_DECLARE_HANDLE(HGLRC);
using PROC = FARPROC;
using FLOAT = float;

#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif
#ifndef ERROR_INVALID_OPERATION
#define ERROR_INVALID_OPERATION 4317L
#endif

// WGL_ARB_pixel_format and WGL_ARB_multisample.
#define WGL_NUMBER_PIXEL_FORMATS_ARB 0x2000
#define WGL_DRAW_TO_WINDOW_ARB 0x2001
#define WGL_DRAW_TO_BITMAP_ARB 0x2002
#define WGL_ACCELERATION_ARB 0x2003
#define WGL_NEED_PALETTE_ARB 0x2004
#define WGL_NEED_SYSTEM_PALETTE_ARB 0x2005
#define WGL_SWAP_LAYER_BUFFERS_ARB 0x2006
#define WGL_SWAP_METHOD_ARB 0x2007
#define WGL_NUMBER_OVERLAYS_ARB 0x2008
#define WGL_NUMBER_UNDERLAYS_ARB 0x2009
#define WGL_SUPPORT_GDI_ARB 0x200F
#define WGL_SUPPORT_OPENGL_ARB 0x2010
#define WGL_DOUBLE_BUFFER_ARB 0x2011
#define WGL_STEREO_ARB 0x2012
#define WGL_PIXEL_TYPE_ARB 0x2013
#define WGL_COLOR_BITS_ARB 0x2014
#define WGL_RED_BITS_ARB 0x2015
#define WGL_RED_SHIFT_ARB 0x2016
#define WGL_GREEN_BITS_ARB 0x2017
#define WGL_GREEN_SHIFT_ARB 0x2018
#define WGL_BLUE_BITS_ARB 0x2019
#define WGL_BLUE_SHIFT_ARB 0x201A
#define WGL_ALPHA_BITS_ARB 0x201B
#define WGL_ALPHA_SHIFT_ARB 0x201C
#define WGL_ACCUM_BITS_ARB 0x201D
#define WGL_ACCUM_RED_BITS_ARB 0x201E
#define WGL_ACCUM_GREEN_BITS_ARB 0x201F
#define WGL_ACCUM_BLUE_BITS_ARB 0x2020
#define WGL_ACCUM_ALPHA_BITS_ARB 0x2021
#define WGL_DEPTH_BITS_ARB 0x2022
#define WGL_STENCIL_BITS_ARB 0x2023
#define WGL_AUX_BUFFERS_ARB 0x2024
#define WGL_NO_ACCELERATION_ARB 0x2025
#define WGL_GENERIC_ACCELERATION_ARB 0x2026
#define WGL_FULL_ACCELERATION_ARB 0x2027
#define WGL_SWAP_UNDEFINED_ARB 0x202A
#define WGL_TYPE_RGBA_ARB 0x202B
#define WGL_TYPE_COLORINDEX_ARB 0x202C
#define WGL_DRAW_TO_PBUFFER_ARB 0x202D
#define WGL_SAMPLE_BUFFERS_ARB 0x2041
#define WGL_SAMPLES_ARB 0x2042

// WGL_ARB_create_context and WGL_ARB_create_context_profile: the same values as GLX's.
#define WGL_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define WGL_CONTEXT_MINOR_VERSION_ARB 0x2092
#define WGL_CONTEXT_LAYER_PLANE_ARB 0x2093
#define WGL_CONTEXT_FLAGS_ARB 0x2094
#define WGL_CONTEXT_PROFILE_MASK_ARB 0x9126
#define WGL_CONTEXT_DEBUG_BIT_ARB 0x0001
#define WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB 0x0002
#define WGL_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#define WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB 0x00000002
#define WGL_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB 0x8256
#define WGL_LOSE_CONTEXT_ON_RESET_ARB 0x8252
#define WGL_NO_RESET_NOTIFICATION_ARB 0x8261

extern "C" {
// Contexts. A context is created for the pixel format set on the window of `hdc` and may be made
// current only on windows of that format; a context current in another thread is refused
// (ERROR_BUSY).
HGLRC WINAPI wglCreateContext(HDC hdc);
BOOL WINAPI wglDeleteContext(HGLRC hglrc);
HGLRC WINAPI wglGetCurrentContext();
HDC WINAPI wglGetCurrentDC();
// Null without a current context, for a name the current context's version and extensions do not
// offer, and for the 1.0/1.1 commands that the module itself exports.
PROC WINAPI wglGetProcAddress(LPCSTR name);
// Making current what is already current makes no GLX call.
BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc);
// Works only while `hglrc2` has never been current (it is made again, sharing with `hglrc1`).
BOOL WINAPI wglShareLists(HGLRC hglrc1, HGLRC hglrc2);
// The module's own forms of the GDI pixel-format and swap calls.
BOOL WINAPI wglSetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd);
int WINAPI wglGetPixelFormat(HDC hdc);
int WINAPI wglDescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd);
int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd);
BOOL WINAPI wglSwapBuffers(HDC hdc);

// WGL_ARB_create_context: the attribute list goes to glXCreateContextAttribsARB unchanged
// (a layer plane other than 0 and profiles other than core and compatibility are refused).
HGLRC WINAPI wglCreateContextAttribsARB(HDC hdc, HGLRC hShareContext, const int* attribList);
// WGL_ARB_pixel_format.
BOOL WINAPI wglGetPixelFormatAttribivARB(HDC hdc, int iPixelFormat, int iLayerPlane, UINT nAttributes,
                                         const int* piAttributes, int* piValues);
BOOL WINAPI wglChoosePixelFormatARB(HDC hdc, const int* piAttribIList, const FLOAT* pfAttribFList, UINT nMaxFormats,
                                    int* piFormats, UINT* nNumFormats);
// WGL_EXT_swap_control: kept per drawable (the current one); Xvfb has no GLX swap control.
BOOL WINAPI wglSwapIntervalEXT(int interval);
int WINAPI wglGetSwapIntervalEXT();
// WGL_ARB_extensions_string and WGL_EXT_extensions_string.
const char* WINAPI wglGetExtensionsStringARB(HDC hdc);
const char* WINAPI wglGetExtensionsStringEXT();

// Extension of the layer: how many glXMakeContextCurrent calls wglMakeCurrent has made in the
// process, for tests that a repeated make-current costs nothing.
ULONGLONG WINAPI w32GlxMakeCurrentCalls();
}
