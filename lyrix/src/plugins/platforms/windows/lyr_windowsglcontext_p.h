#pragma once

// Desktop OpenGL contexts of the Windows platform over WGL: the loaded OpenGL library
// ("opengl32.dll" or the software "opengl32sw.dll"), the process-wide static context with what
// every context needs, and the platform side of a library context (pixel format, rendering
// context, make-current per window, swapping, entry points).

#include "corelib/lyr_export.h"
#include "opengl/lyr_platformopenglcontext.h"
#include "plugins/platforms/windows/lyr_wglformat.h"
#include "plugins/platforms/windows/lyr_windowsglcontext.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_renderingareaformat.h"

#include <w32/wgl.h>
#include <w32/windef.h>

#include <cstdint>
#include <string>
#include <vector>

namespace LYR {

class OpenGLContext;
class PlatformRenderingArea;

// The loaded OpenGL library and its entry points; one process-wide table.
struct LYR_API WglLibrary {
    using CreateContextFn = HGLRC(WINAPI*)(HDC);
    using DeleteContextFn = BOOL(WINAPI*)(HGLRC);
    using GetCurrentContextFn = HGLRC(WINAPI*)();
    using GetCurrentDCFn = HDC(WINAPI*)();
    using GetProcAddressFn = PROC(WINAPI*)(LPCSTR);
    using MakeCurrentFn = BOOL(WINAPI*)(HDC, HGLRC);
    using ShareListsFn = BOOL(WINAPI*)(HGLRC, HGLRC);
    using SwapBuffersFn = BOOL(WINAPI*)(HDC);
    using SetPixelFormatFn = BOOL(WINAPI*)(HDC, int, const PIXELFORMATDESCRIPTOR*);

    // The 47 standard GL entry points, in the order of their names (kStandardNames).
    enum StandardEntry {
        GlBindTexture,
        GlClear = 2,
        GlGetError = 21,
        GlGetIntegerv = 23,
        GlGetString = 24,
        GlClearDepth = 45,
        GlDepthRange = 46,
        kStandardCount = 47
    };
    static const char* const kStandardNames[kStandardCount];

    HMODULE m_module = nullptr;
    bool m_notSystemLibrary = false; // the software library: its own pixel-format and swap calls
    CreateContextFn m_wglCreateContext = nullptr;
    DeleteContextFn m_wglDeleteContext = nullptr;
    GetCurrentContextFn m_wglGetCurrentContext = nullptr;
    GetCurrentDCFn m_wglGetCurrentDC = nullptr;
    GetProcAddressFn m_wglGetProcAddress = nullptr;
    MakeCurrentFn m_wglMakeCurrent = nullptr;
    ShareListsFn m_wglShareLists = nullptr;
    SwapBuffersFn m_wglSwapBuffers = nullptr;
    SetPixelFormatFn m_wglSetPixelFormat = nullptr;
    GLFunctionPointer m_standard[kStandardCount] = {};

    // Loads "opengl32sw.dll" (software) or "opengl32.dll" and resolves the table; true when
    // "wglCreateContext", "glBindTexture" and "glClearDepth" were found. Runs again on every
    // static-context creation; the library is never unloaded.
    static bool Init(bool software);
    [[nodiscard]] static const WglLibrary& Get();

    // SetPixelFormat through the module (software library) or GDI.
    [[nodiscard]] bool SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* descriptor) const;
    // SwapBuffers through the module (software library) or GDI.
    bool SwapBuffers(HDC hdc) const;
};

// The process-wide state of the WGL back end: the strings and format of the context current at
// construction and the WGL extension entry points.
class LYR_API OpenGLStaticContext : public WindowsStaticOpenGLContext
{
public:
    enum Extension : std::uint32_t { SampleBuffers = 0x1 };

    using GetPixelFormatAttribivFn = BOOL(WINAPI*)(HDC, int, int, UINT, const int*, int*);
    using ChoosePixelFormatFn = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
    using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
    using SwapIntervalFn = BOOL(WINAPI*)(int);
    using GetSwapIntervalFn = int(WINAPI*)();

    // Loads the library and reads the strings, the default format and the extension entry
    // points, through a temporary context when none is current. Null when the library cannot be
    // loaded. The caller owns the result.
    [[nodiscard]] static OpenGLStaticContext* Create(bool software = false);
    ~OpenGLStaticContext() override;

    // A new WindowsGLContext (never null; check IsValid).
    [[nodiscard]] PlatformOpenGLContext* CreateContext(OpenGLContext* context) override;
    [[nodiscard]] HMODULE GetModuleHandle() const override;
    [[nodiscard]] int GetModuleType() const override { return 0; }
    // False for the software library.
    [[nodiscard]] bool SupportsThreadedOpenGL() const override;

    // The choose, attribute-query and create-with-attributes entry points are all there.
    [[nodiscard]] bool HasExtensions() const;
    [[nodiscard]] bool HasSampleBuffers() const { return (m_extensions & SampleBuffers) != 0; }

    std::string m_vendor;
    std::string m_renderer;
    std::string m_extensionNames;
    std::uint32_t m_extensions = 0;
    WglContextFormat m_defaultFormat;
    GetPixelFormatAttribivFn m_getPixelFormatAttribiv = nullptr;
    ChoosePixelFormatFn m_choosePixelFormat = nullptr;
    CreateContextAttribsFn m_createContextAttribs = nullptr;
    SwapIntervalFn m_swapInterval = nullptr;
    GetSwapIntervalFn m_getSwapInterval = nullptr;

private:
    OpenGLStaticContext() = default;
};

// The format of the context current on the calling thread, read through the library's entry
// points; version 2.0 when GL_VERSION does not parse.
[[nodiscard]] LYR_API WglContextFormat CurrentContextFormat();
// A context on a simple RGBA window format set on `hdc` (which must not have one yet); null on
// any failure.
[[nodiscard]] LYR_API HGLRC CreateDummyContext(HDC hdc);
// "wglCreateContextAttribsARB" with the attribute list of `format` (version capped at the static
// context's default); null without the extensions.
[[nodiscard]] LYR_API HGLRC CreateContextArb(const OpenGLStaticContext& staticContext, HDC hdc,
                                             const RenderingAreaFormat& format,
                                             const WglAdditionalFormat& additional, HGLRC share);
// The WGL platform context of a library context. Made by OpenGLStaticContext::CreateContext on
// the thread that owns the library context, and used there.
class LYR_API WindowsGLContext : public WindowsOpenGLContext, public PlatformOpenGLContext
{
public:
    WindowsGLContext(OpenGLStaticContext* staticContext, OpenGLContext* context);
    // Deletes the rendering context when it was made here; releases the held device contexts.
    ~WindowsGLContext() override;

    [[nodiscard]] RenderingAreaFormat GetFormat() const override { return m_obtainedFormat; }
    // `surface` is a native window (its HWND is its window id).
    bool MakeCurrent(PlatformRenderingArea* surface) override;
    void DoneCurrent() override;
    void SwapBuffers(PlatformRenderingArea* surface) override;
    [[nodiscard]] bool IsSharing() const override;
    [[nodiscard]] bool IsValid() const override { return m_renderingContext && !m_lost; }
    [[nodiscard]] GLFunctionPointer GetProcAddress(const std::string& name) const override;

    [[nodiscard]] void* GetNativeContext() const override { return m_renderingContext; }

    [[nodiscard]] HGLRC GetRenderingContext() const { return m_renderingContext; }
    [[nodiscard]] int GetPixelFormatIndex() const { return m_pixelFormat; }
    [[nodiscard]] bool IsExtensionsUsed() const { return m_extensionsUsed; }
    [[nodiscard]] const PIXELFORMATDESCRIPTOR& GetObtainedDescriptor() const { return m_obtainedDescriptor; }
    [[nodiscard]] OpenGLContext* GetOwningContext() const { return m_context; }

private:
    struct WindowEntry {
        HGLRC m_context = nullptr;
        HWND m_window = nullptr;
        HDC m_hdc = nullptr;
    };

    void Adopt(const WglNativeHandle& handle);
    void CreateOwn();
    bool UpdateObtainedParameters(HDC hdc, int* swapInterval);
    [[nodiscard]] WindowEntry* FindEntry(HWND window);

    OpenGLStaticContext* m_staticContext;
    OpenGLContext* m_context;
    RenderingAreaFormat m_obtainedFormat;
    HGLRC m_renderingContext = nullptr;
    std::vector<WindowEntry> m_windowContexts;
    PIXELFORMATDESCRIPTOR m_obtainedDescriptor{};
    int m_pixelFormat = 0;
    bool m_extensionsUsed = false;
    int m_swapInterval = -1;
    bool m_ownsContext = true;
    using GetGraphicsResetStatusFn = GLenum(APIENTRY*)();
    GetGraphicsResetStatusFn m_resetStatus = nullptr;
    bool m_lost = false;
    // Made with a share context (a context that shares nothing must not join a sharing group).
    bool m_sharing = false;
    WglNativeHandle m_nativeHandle;
};

} // namespace LYR
