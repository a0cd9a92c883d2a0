#pragma once

// Internal to lyrix and its tests: the EGL and OpenGL ES library tables, the config request and
// its reduction, and the tables WindowsEGLStaticContext::Create uses instead of loading (so that
// the contexts can run over fake entry points).

#include "plugins/platforms/windows/lyr_windowseglcontext.h"

#include <EGL/egl.h>
#include <w32/windef.h>

#include <initializer_list>
#include <vector>

namespace LYR::detail {

// The EGL library's module and entry points; a missing one stays null.
struct LYR_API EglLibrary {
    HMODULE m_module = nullptr;
    PFNEGLGETERRORPROC m_eglGetError = nullptr;
    PFNEGLGETDISPLAYPROC m_eglGetDisplay = nullptr;
    PFNEGLINITIALIZEPROC m_eglInitialize = nullptr;
    PFNEGLTERMINATEPROC m_eglTerminate = nullptr;
    PFNEGLCHOOSECONFIGPROC m_eglChooseConfig = nullptr;
    PFNEGLGETCONFIGATTRIBPROC m_eglGetConfigAttrib = nullptr;
    PFNEGLCREATEWINDOWSURFACEPROC m_eglCreateWindowSurface = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC m_eglCreatePbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC m_eglDestroySurface = nullptr;
    PFNEGLBINDAPIPROC m_eglBindAPI = nullptr;
    PFNEGLSWAPINTERVALPROC m_eglSwapInterval = nullptr;
    PFNEGLCREATECONTEXTPROC m_eglCreateContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC m_eglDestroyContext = nullptr;
    PFNEGLMAKECURRENTPROC m_eglMakeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC m_eglGetCurrentContext = nullptr;
    PFNEGLGETCURRENTSURFACEPROC m_eglGetCurrentSurface = nullptr;
    PFNEGLGETCURRENTDISPLAYPROC m_eglGetCurrentDisplay = nullptr;
    PFNEGLSWAPBUFFERSPROC m_eglSwapBuffers = nullptr;
    PFNEGLGETPROCADDRESSPROC m_eglGetProcAddress = nullptr;
    // The display is always the device context's: no platform display is asked for.
    PFNEGLGETPLATFORMDISPLAYPROC m_eglGetPlatformDisplay = nullptr;

    // Loads "libEGL", else "libEGLd", and resolves the table; see HasRequired.
    bool Init();
    // The first of `names` that loads (w32 module names or absolute paths). False when none
    // loads (the table is emptied) or a required entry point is missing.
    bool Init(std::initializer_list<const char16_t*> names);
    // "eglGetError", "eglGetDisplay", "eglInitialize" and "eglGetProcAddress" are there.
    [[nodiscard]] bool HasRequired() const;

    // The process's table, filled by WindowsEGLStaticContext::Create.
    [[nodiscard]] static EglLibrary& Instance();
};

// The OpenGL ES library's module and what this back end calls of it.
struct LYR_API GlesLibrary {
    using GetStringFn = const unsigned char*(EGLAPIENTRY*)(unsigned name);

    HMODULE m_module = nullptr;
    GetStringFn m_glGetString = nullptr;
    // Looked up only to tell an OpenGL ES 2 library from another one.
    void (*m_glBindTexture)() = nullptr;
    void (*m_glCreateShader)() = nullptr;
    void (*m_glClearDepthf)() = nullptr;

    // Loads "libGLESv2", else "libGLESv2d", and resolves the table; see HasRequired.
    bool Init();
    bool Init(std::initializer_list<const char16_t*> names);
    // "glBindTexture", "glCreateShader" and "glClearDepthf" are there.
    [[nodiscard]] bool HasRequired() const;

    [[nodiscard]] static GlesLibrary& Instance();
};

// Tables for WindowsEGLStaticContext::Create in place of loading the libraries (both non-null to
// take effect); the display is still asked of them for the screen's device context.
struct EglLibraryOverride {
    const EglLibrary* m_egl = nullptr;
    const GlesLibrary* m_gles = nullptr;
};
// Installs `tables` for the following Create calls; returns the ones replaced.
LYR_API EglLibraryOverride lyr_SetEglLibraryOverride(EglLibraryOverride tables);

// The buffer-size pairs of a config request for `format`, negative values as 0: red, green, blue,
// alpha, depth, stencil, samples, sample buffers (1 when samples are above 0). No terminator.
[[nodiscard]] LYR_API std::vector<EGLint> ConfigAttributesFromFormat(const RenderingAreaFormat& format);

// Makes at most one reduction of an EGL_NONE-terminated request (swap behaviour is dropped on the
// way): buffer size 16, samples halved (at most 16) then dropped, sample buffers, alpha (bind to
// RGBA becomes bind to RGB), stencil to 1 then dropped, depth likewise, bind to RGB. False when
// nothing was left to reduce.
LYR_API bool ReduceConfigAttributes(std::vector<EGLint>* list);

// The first window config for ES 2 whose red, green, blue and alpha sizes equal those asked (alpha
// only while it is asked), reducing the request until one does; else the first config of the
// first pass that found any; else null.
[[nodiscard]] LYR_API EGLConfig ChooseConfig(const EglLibrary& egl, EGLDisplay display,
                                             const RenderingAreaFormat& format);

} // namespace LYR::detail
