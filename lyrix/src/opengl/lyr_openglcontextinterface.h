#pragma once

// The abstract OpenGL context through which all drawing code reaches OpenGL. Another deliverable
// implements it too, so the order of the virtual operations is an interface: never reorder.
//
// Besides the abstract operations it carries an emulation of the fixed-function model-view and
// projection stacks and of the lighting switch: each operation changes the emulated state and
// issues the matching OpenGL 1.1 call.

#include "corelib/lyr_export.h"
#include "opengl/lyr_opengl.h"
#include "viewer/lyr_renderingareaformat.h"

#include <zyn/matrix.h>

#include <string>

namespace LYR {

class OpenGLContext;
class OpenGLContextContainer;
class OpenGLContextInterfacePrivate;
class OpenGLExtraFunctionListInterface;
class OpenGLFunctionListInterface;
class RenderingArea;

class LYR_API OpenGLContextInterface
{
public:
    // Clears the calling thread's current context when it is this one.
    virtual ~OpenGLContextInterface();
    // The defaults of these five fail lyr_Assert ("false").
    virtual bool MakeCurrent(RenderingArea* surface);
    virtual bool MakeCurrent();
    virtual void DoneCurrent();
    virtual void SwapBuffers(RenderingArea* surface);
    virtual void SwapBuffers();
    [[nodiscard]] virtual RenderingAreaFormat GetFormat();
    virtual void SetFormat(const RenderingAreaFormat& format);
    [[nodiscard]] virtual OpenGLFunctionListInterface* GetFunctionList() const = 0;
    [[nodiscard]] virtual OpenGLExtraFunctionListInterface* GetExtraFunctionList() const = 0;
    // The entry point of the name, or null when the context does not offer it.
    [[nodiscard]] virtual GLFunctionPointer GetProcAddress(const std::string& name) const = 0;
    [[nodiscard]] virtual bool IsValid() const = 0;
    [[nodiscard]] virtual unsigned GetDefaultFrameBufferObject() const = 0;
    [[nodiscard]] virtual RenderingArea* GetSurface() const;
    [[nodiscard]] virtual OpenGLContextContainer* GetContextContainer() const = 0;
    [[nodiscard]] virtual bool IsOpenGLES() const = 0;
    // True when the context's sharing group has more than one member.
    [[nodiscard]] virtual bool IsSharing() const;
    // Fails lyr_Assert ("IsValid()") on an invalid context.
    virtual void oglMatrixMode(unsigned mode);
    // The stack operations do nothing until a mode is chosen; a mode without an emulated stack
    // issues the OpenGL call only.
    virtual void oglLoadIdentity();
    virtual void oglPushMatrix();
    // Popping the last matrix of a stack is refused, as OpenGL refuses it.
    virtual void oglPopMatrix();
    virtual void oglLoadMatrix(const MbMatrix3D& m);
    // The new top applies m first, then the old top (glMultMatrixd's order).
    virtual void oglMultMatrix(const MbMatrix3D& m);
    virtual void oglOrtho(double left, double right, double bottom, double top, double zNear, double zFar);
    virtual void oglFrustum(double left, double right, double bottom, double top, double zNear, double zFar);
    // Returns the previous switch; acts only on a change.
    virtual bool oglAllowLighting(bool allow);
    // Uploads the emulated state into the active shader; fails lyr_Assert
    // ("Shader::IsExistActiveShader()") without one.
    virtual void UpdateVariables();

    // A new library context of that format, owned by the caller; null when it cannot be created.
    [[nodiscard]] static OpenGLContextInterface* CreateOpenGLContext(const RenderingAreaFormat& format);
    // The calling thread's current context, or null.
    [[nodiscard]] static OpenGLContextInterface* GetCurrentContext();
    // Whether the two contexts share a group (two contexts without one count as the same).
    // Both must be non-null.
    [[nodiscard]] static bool IsSame(const OpenGLContextInterface* a, const OpenGLContextInterface* b);
    // Whether the OpenGL implementation lists the extension (names compared whole). The names are
    // read once per process, from the first context that reports any.
    [[nodiscard]] bool IsSupportExtansion(const std::string& name) const;
    [[nodiscard]] MbMatrix3D GetModelViewMatrix();
    [[nodiscard]] MbMatrix3D GetProjectionMatrix();
    [[nodiscard]] bool IsAllowLighting() const;

    // The current context of the calling thread. Contexts of other deliverables write it when they
    // are made current or done current.
    static thread_local OpenGLContextInterface* m_pContextInterface;

protected:
    OpenGLContextInterface();
    OpenGLContextInterface(const OpenGLContextInterface&) = delete;
    OpenGLContextInterface& operator=(const OpenGLContextInterface&) = delete;

    OpenGLContextInterfacePrivate& lyr_d() { return *d; }
    const OpenGLContextInterfacePrivate& lyr_d() const { return *d; }

private:
    OpenGLContextInterfacePrivate* d;
};

// The process-wide context that new library contexts may share with; not locked, set it before
// other threads create contexts.
[[nodiscard]] LYR_API OpenGLContext* lyr_gl_global_share_context();
LYR_API void lyr_gl_set_global_share_context(OpenGLContext* context);

} // namespace LYR
