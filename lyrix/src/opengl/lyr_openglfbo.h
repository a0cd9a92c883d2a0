#pragma once

// An off-screen render target of the current context: an RGBA8 colour texture with one
// depth/stencil renderbuffer, optionally multisampled (drawing then goes to renderbuffers of a
// second framebuffer and is resolved into the texture by a blit). It belongs to the context that
// was current at its construction and is used on that context's thread.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

namespace LYR {

class Image;
class OpenGLFramebufferObjectPrivate;

class LYR_API OpenGLFramebufferObject
{
public:
    // Needs a current context. `samples` keeps its low 8 bits and is clamped to the context's
    // GL_MAX_SAMPLES; 0 means no multisampling. An incomplete framebuffer fails lyr_Assert
    // ("m_isValid") after the caller's framebuffer bindings are restored.
    OpenGLFramebufferObject(const Size& size, int samples, bool depth, bool stencil);
    OpenGLFramebufferObject(int width, int height, int samples, bool depth, bool stencil);
    // Deletes the OpenGL objects when a context is current (rebinding the default framebuffer
    // first when this one is bound); without one they are left alone.
    virtual ~OpenGLFramebufferObject();
    OpenGLFramebufferObject(const OpenGLFramebufferObject&) = delete;
    OpenGLFramebufferObject& operator=(const OpenGLFramebufferObject&) = delete;

    // Redirects drawing here, remembering the framebuffer bound before; nothing when bound already.
    void Bind();
    // Back to the framebuffer bound before Bind; nothing when this one is not bound. Bind and
    // Release do not nest.
    void Release();
    [[nodiscard]] bool IsValid() const;
    // The colour texture's name, resolved from the multisample buffers first.
    [[nodiscard]] unsigned MakeTexture() const;
    // The pixels: bottom row first, each pixel blue, green, red, alpha. Fails lyr_Assert
    // ("context") without a current context.
    [[nodiscard]] Image MakeImage();
    // Draws the texture as a quad at (x, y) with fixed-function calls (compatibility contexts).
    void RenderImage(float x, float y, float width, float height);
    // Re-specifies every buffer at the new size, keeping their names.
    void Update(int width, int height);
    [[nodiscard]] int GetWidth() const;
    [[nodiscard]] int GetHeight() const;

private:
    static void lyr_DeleteObjects(OpenGLFramebufferObjectPrivate* d);
    OpenGLFramebufferObjectPrivate* lyr_d() { return m_d; }
    const OpenGLFramebufferObjectPrivate* lyr_d() const { return m_d; }

    OpenGLFramebufferObjectPrivate* m_d;
};

} // namespace LYR
