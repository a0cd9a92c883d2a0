#pragma once

// OpenGL ES contexts of the Windows platform over EGL: the process-wide static context holding the
// initialised display of the screen's device context, and the platform side of a library context
// (config choice, creation with optional sharing, the real ES version, make-current on a native
// window's EGL surface, swapping, entry points).

#include "corelib/lyr_export.h"
#include "opengl/lyr_platformopenglcontext.h"
#include "plugins/platforms/windows/lyr_windowsglcontext.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_renderingareaformat.h"

#include <cstdint>
#include <string>

namespace LYR {

class OpenGLContext;
class PlatformRenderingArea;

namespace detail {
struct EglLibrary;
struct GlesLibrary;
} // namespace detail

// The process-wide state of the EGL back end: the libraries' tables and the initialised display.
class LYR_API WindowsEGLStaticContext : public WindowsStaticOpenGLContext
{
public:
    // Loads the EGL and OpenGL ES libraries and initialises the display of the screen's device
    // context (WindowsContext's). Null when there is no device context, a library or a required
    // entry point is missing, or the display cannot be initialised. The caller owns the result.
    [[nodiscard]] static WindowsEGLStaticContext* Create();
    // Over tables that outlive the context and a display initialised through them.
    WindowsEGLStaticContext(const detail::EglLibrary& egl, const detail::GlesLibrary& gles, void* display);
    // Terminates the display.
    ~WindowsEGLStaticContext() override;

    // A new WindowsEGLContext for the context's requested format, sharing with its share context
    // when that is an EGL one (never null; check IsValid).
    [[nodiscard]] PlatformOpenGLContext* CreateContext(OpenGLContext* context) override;
    // The OpenGL ES library's module.
    [[nodiscard]] HINSTANCE__* GetModuleHandle() const override;
    [[nodiscard]] int GetModuleType() const override { return 1; }
    // `*error` is 0, or eglGetError when no surface was made. `nativeWindow` is an HWND.
    [[nodiscard]] void* CreateWindowSurface(void* nativeWindow, void* nativeConfig, int* error) override;
    void DestroyWindowSurface(void* surface) override;

    // The format a config provides: OpenGL ES, version, profile, options and swap interval of
    // `reference`, the seven buffer sizes of the config (0 where a query fails).
    [[nodiscard]] RenderingAreaFormat FormatFromConfig(void* display, void* config,
                                                       const RenderingAreaFormat& reference) const;

    [[nodiscard]] void* GetDisplay() const { return m_display; }
    [[nodiscard]] const detail::EglLibrary& GetEglLibrary() const { return *m_egl; }
    [[nodiscard]] const detail::GlesLibrary& GetGlesLibrary() const { return *m_gles; }

private:
    const detail::EglLibrary* m_egl;
    const detail::GlesLibrary* m_gles;
    void* m_display; // EGLDisplay
};

// The EGL platform context of a library context. Used by the thread that makes it current; every
// call that depends on the bound API binds it first (EGL binds per thread).
class LYR_API WindowsEGLContext : public WindowsOpenGLContext, public PlatformOpenGLContext
{
public:
    // Chooses a config for `format`, creates the context (unshared when EGL refuses `share`) and
    // learns the real version through a 1x1 pbuffer. Nothing is made when `staticContext` is
    // null; a refused creation leaves the context invalid.
    WindowsEGLContext(WindowsEGLStaticContext* staticContext, const RenderingAreaFormat& format,
                      WindowsEGLContext* share);
    // Destroys the EGL context, if any.
    ~WindowsEGLContext() override;

    [[nodiscard]] RenderingAreaFormat GetFormat() const override { return m_format; }
    // `surface` is a native window (WindowsWindow); its rendering area must support OpenGL
    // (lyr_Assert "surface->GetRenderingArea()->IsSupportsOpenGL()"). Any other surface: false.
    bool MakeCurrent(PlatformRenderingArea* surface) override;
    void DoneCurrent() override;
    void SwapBuffers(PlatformRenderingArea* surface) override;
    [[nodiscard]] bool IsSharing() const override { return m_shareContext != nullptr; }
    // False when creation failed or the context was lost.
    [[nodiscard]] bool IsValid() const override { return m_eglContext != nullptr; }
    // Below ES 3 "glBlitFramebuffer" and "glRenderbufferStorageMultisample" prefer their "ANGLE"
    // forms; then eglGetProcAddress, then the OpenGL ES library's export.
    [[nodiscard]] GLFunctionPointer GetProcAddress(const std::string& name) const override;

    [[nodiscard]] void* GetNativeContext() const override { return m_eglContext; }
    [[nodiscard]] void* GetNativeDisplay() const override { return m_display; }
    [[nodiscard]] void* GetNativeConfig() const override { return m_config; }

private:
    void Create(const RenderingAreaFormat& requested, WindowsEGLContext* share);
    void LearnVersion();
    void BindApi() const;
    // The EGL context is gone for good (lost, or refused access): destroyed and forgotten.
    void DropContext();

    WindowsEGLStaticContext* m_staticContext; // not owned; only used while constructing
    // The static context's tables, which outlive it (the contexts may too).
    const detail::EglLibrary* m_egl;
    const detail::GlesLibrary* m_gles;
    void* m_eglContext = nullptr;   // EGLContext
    void* m_shareContext = nullptr; // EGLContext
    void* m_display = nullptr;      // EGLDisplay
    void* m_config = nullptr;       // EGLConfig
    RenderingAreaFormat m_format;
    std::uint32_t m_api = 0x30A0; // EGL_OPENGL_ES_API
    int m_swapInterval = -1;
};

} // namespace LYR
