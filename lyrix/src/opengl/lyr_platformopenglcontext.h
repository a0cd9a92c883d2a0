#pragma once

// The platform side of a library context (GLX, EGL, WGL, ...). The slot order is fixed.

#include "corelib/lyr_export.h"
#include "opengl/lyr_opengl.h"
#include "viewer/lyr_renderingareaformat.h"

#include <string>

namespace LYR {

class OpenGLContext;
class PlatformOpenGLContextPrivate;
class PlatformRenderingArea;
class String;

class LYR_API PlatformOpenGLContext
{
public:
    PlatformOpenGLContext();
    virtual ~PlatformOpenGLContext();
    PlatformOpenGLContext(const PlatformOpenGLContext&) = delete;
    PlatformOpenGLContext& operator=(const PlatformOpenGLContext&) = delete;

    virtual void Initialize();
    // The format obtained.
    [[nodiscard]] virtual RenderingAreaFormat GetFormat() const = 0;
    [[nodiscard]] virtual unsigned GetDefaultFramebufferObject(PlatformRenderingArea* surface) const;
    virtual bool MakeCurrent(PlatformRenderingArea* surface) = 0;
    virtual void DoneCurrent() = 0;
    virtual void SwapBuffers(PlatformRenderingArea* surface) = 0;
    [[nodiscard]] virtual bool IsSharing() const;
    [[nodiscard]] virtual bool IsValid() const;
    // The entry point of the name, or null when the context does not offer it.
    [[nodiscard]] virtual GLFunctionPointer GetProcAddress(const std::string& name) const = 0;

    [[nodiscard]] OpenGLContext* GetContext() const;

    // Reads the version of a GL_VERSION text ("4.5 (Core Profile) Mesa 22.3.6", "OpenGL ES 3.2
    // Mesa 22.3.6"). major and minor are written whenever two numbers were found, even on false.
    static bool ParseOpenGLVersion(const String& text, int& major, int& minor);

private:
    friend class OpenGLContext;
    void SetContext(OpenGLContext* context);

    PlatformOpenGLContextPrivate* d;
};

} // namespace LYR
