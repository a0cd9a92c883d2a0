#pragma once

// Linux stand-ins for the platform layer, for tests that need real OpenGL: platform contexts over
// GLX (pbuffers under Xvfb) and EGL (Mesa's surfaceless platform, desktop OpenGL or OpenGL ES), an
// off-screen rendering area, and an integration that makes them.

#include "glnames.h"

#include "corelib/thread/lyr_thread.h"
#include "opengl/lyr_platformopenglcontext.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformrenderingarea.h"
#include "viewer/lyr_renderingarea.h"

#include <memory>
#include <string>
#include <vector>

namespace lyr_test {

enum class Backend { Glx, Egl };

// The platform side of an off-screen area: a GLX pbuffer (EGL contexts run surfaceless).
class OffscreenSurface : public LYR::PlatformRenderingArea
{
public:
    OffscreenSurface(LYR::RenderingArea* area, int width, int height);
    ~OffscreenSurface() override;

    [[nodiscard]] unsigned long GetPbuffer() const { return m_pbuffer; }
    // A framebuffer object the contexts report as this surface's default one (0: none).
    unsigned m_defaultFramebuffer = 0;

private:
    unsigned long m_pbuffer = 0;
};

class OffscreenArea : public LYR::RenderingArea
{
public:
    explicit OffscreenArea(int width = 64, int height = 64,
                           const LYR::RenderingAreaFormat& format = LYR::RenderingAreaFormat());
    ~OffscreenArea() override;

    [[nodiscard]] LYR::RenderingAreaFormat GetFormat() const override { return m_format; }
    [[nodiscard]] LYR::PlatformRenderingArea* GetRenderingAreaHandle() const override { return m_surface.get(); }
    [[nodiscard]] RenderingAreaType GetRenderingAreaType() const override { return m_type; }
    [[nodiscard]] LYR::Size GetSize() const override;
    void Update() override {}
    void UpdateSelectionGL() override {}

    [[nodiscard]] OffscreenSurface* GetSurface() const { return m_surface.get(); }
    // Any value other than 0 and 1 makes the area refuse OpenGL.
    void SetType(RenderingAreaType type) { m_type = type; }

private:
    int m_width;
    int m_height;
    LYR::RenderingAreaFormat m_format;
    RenderingAreaType m_type = OpenGLArea;
    std::unique_ptr<OffscreenSurface> m_surface;
};

// Base of the two test platform contexts: the obtained format and the name filter.
class TestPlatformContext : public LYR::PlatformOpenGLContext
{
public:
    [[nodiscard]] LYR::RenderingAreaFormat GetFormat() const override { return m_format; }
    [[nodiscard]] unsigned GetDefaultFramebufferObject(LYR::PlatformRenderingArea* surface) const override;
    [[nodiscard]] bool IsSharing() const override { return m_sharing; }
    [[nodiscard]] bool IsValid() const override { return m_valid; }
    [[nodiscard]] LYR::GLFunctionPointer GetProcAddress(const std::string& name) const override;

    [[nodiscard]] const GLContextInfo& GetInfo() const { return m_info; }

protected:
    // Reads the version, profile and extensions of the context current on this thread.
    void ReadObtainedFormat(const LYR::RenderingAreaFormat& requested, bool es);
    [[nodiscard]] virtual LYR::GLFunctionPointer RawProcAddress(const char* name) const = 0;

    LYR::RenderingAreaFormat m_format;
    GLContextInfo m_info;
    bool m_sharing = false;
    bool m_valid = false;
};

class GlxPlatformContext : public TestPlatformContext
{
public:
    // Requests the format of `context`, sharing with its share context's GLX context.
    explicit GlxPlatformContext(LYR::OpenGLContext* context);
    // For contexts that are not library contexts (a host's).
    GlxPlatformContext(const LYR::RenderingAreaFormat& requested, const GlxPlatformContext* share);
    ~GlxPlatformContext() override;

    bool MakeCurrent(LYR::PlatformRenderingArea* surface) override;
    void DoneCurrent() override;
    void SwapBuffers(LYR::PlatformRenderingArea* surface) override;
    [[nodiscard]] void* GetNativeContext() const { return m_context; }

private:
    [[nodiscard]] LYR::GLFunctionPointer RawProcAddress(const char* name) const override;

    void* m_context = nullptr; // GLXContext
    unsigned long m_ownPbuffer = 0;
};

class EglPlatformContext : public TestPlatformContext
{
public:
    // OpenGL ES when the format asks for it, else desktop OpenGL.
    explicit EglPlatformContext(LYR::OpenGLContext* context);
    ~EglPlatformContext() override;

    bool MakeCurrent(LYR::PlatformRenderingArea* surface) override;
    void DoneCurrent() override;
    void SwapBuffers(LYR::PlatformRenderingArea* surface) override;

private:
    [[nodiscard]] LYR::GLFunctionPointer RawProcAddress(const char* name) const override;

    void* m_context = nullptr; // EGLContext
    bool m_es = false;
};

// Makes GLX contexts for desktop formats and EGL ones for OpenGL ES (or always EGL).
class TestIntegration : public LYR::PlatformIntegration
{
public:
    explicit TestIntegration(Backend desktop = Backend::Glx) : m_desktop(desktop) {}

    LYR::PlatformWindow* CreatePlatformWindow(LYR::Window*) const override { return nullptr; }
    LYR::PlatformOpenGLContext* CreatePlatformOpenGLContext(LYR::OpenGLContext* context) const override;
    LYR::AbsEventDispatcher* CreateEventDispatcher() const override { return nullptr; }

    Backend m_desktop;
};

// Installs a test integration for its lifetime.
class ScopedIntegration
{
public:
    explicit ScopedIntegration(Backend desktop = Backend::Glx);
    ~ScopedIntegration();
    TestIntegration m_integration;
};

// A LYR::Thread object for a thread that runs already (the test's own thread).
class AdoptedThread : public LYR::Thread
{
public:
    AdoptedThread();
    ~AdoptedThread() override;

protected:
    void run() override {}
};

// Collects what reaches Bugcheck::debugger while it lives.
class DebuggerCapture
{
public:
    DebuggerCapture();
    ~DebuggerCapture();
    [[nodiscard]] std::vector<std::string> Messages() const;
    [[nodiscard]] bool Contains(const std::string& text) const;
};

// Formats of the three kinds of context the tests use. Compatibility keeps the deprecated
// functions: without that option Mesa answers with a core context.
[[nodiscard]] LYR::RenderingAreaFormat lyr_CompatibilityFormat();
[[nodiscard]] LYR::RenderingAreaFormat lyr_CoreFormat();
[[nodiscard]] LYR::RenderingAreaFormat lyr_ESFormat();

// Whether a display (and GLX) is there; gl tests skip without one.
[[nodiscard]] bool lyr_HasDisplay();

} // namespace lyr_test
