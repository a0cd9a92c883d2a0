#pragma once

// The entry points that OpenGL ES 3.0 and 3.1 add, resolved all at once when a sharing group's
// table is made; and OpenGLExtensions, the list every library context hands out, with buffer
// mapping, blits and multisample storage in lazily resolved entries of their own.

#include "corelib/lyr_export.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlist.h"

#include <atomic>

namespace LYR {

// The extra part of a sharing group's table; a null entry was not found.
struct OpenGLExtraFunctionListPrivate {
    GLFunctionPointer m_entries[detail::kExtraEntryCount] = {};
};

// The extension part of a sharing group's table.
struct OpenGLExtensionsPrivate {
    std::atomic<GLFunctionPointer> m_mapBuffer{nullptr};
    std::atomic<GLFunctionPointer> m_mapBufferRange{nullptr};
    std::atomic<GLFunctionPointer> m_unmapBuffer{nullptr};
    std::atomic<GLFunctionPointer> m_blitFramebuffer{nullptr};
    std::atomic<GLFunctionPointer> m_renderbufferStorageMultisample{nullptr};
    std::atomic<GLFunctionPointer> m_getBufferSubData{nullptr};
    std::atomic<GLFunctionPointer> m_discardFramebuffer{nullptr};
    std::atomic<bool> m_vendorTested{false};
    std::atomic<bool> m_flushIsEnough{false};
};

class LYR_API OpenGLExtraFunctionList : public OpenGLFunctionList, public OpenGLExtraFunctionListInterface
{
public:
    OpenGLExtraFunctionList() = default;
    explicit OpenGLExtraFunctionList(OpenGLContextInterface* context) : OpenGLFunctionList(context) {}
    explicit OpenGLExtraFunctionList(detail::BindToGroupTag group) : OpenGLFunctionList(group) {}
    OpenGLExtraFunctionList(const OpenGLExtraFunctionList& other) = default;
    OpenGLExtraFunctionList& operator=(const OpenGLExtraFunctionList& other) = default;
    ~OpenGLExtraFunctionList() = default;

    // Each fails lyr_Assert ("OpenGLExtraFunctionList::isInitialized(&d)") on an unbound list.
#include "lyr_openglextrafunctionlist_members.inc" // beside this header

private:
    OpenGLExtraFunctionListPrivate& lyr_d();
};

// The OpenGL ES 3 entry points that four extension operations use on OpenGL ES 3 contexts, taken
// from the current OpenGL ES 3 context's resolver.
class LYR_API OpenGLES3Helper
{
public:
    [[nodiscard]] detail::PFN_glMapBufferRange MapBufferRange();
    [[nodiscard]] detail::PFN_glUnmapBuffer UnmapBuffer();
    [[nodiscard]] detail::PFN_glBlitFramebuffer BlitFramebuffer();
    [[nodiscard]] detail::PFN_glRenderbufferStorageMultisample RenderbufferStorageMultisample();

private:
    // Resolves a missing entry from the current context.
    GLFunctionPointer Entry(std::atomic<GLFunctionPointer>& entry, const char* name);

    std::atomic<GLFunctionPointer> m_mapBufferRange{nullptr};
    std::atomic<GLFunctionPointer> m_unmapBuffer{nullptr};
    std::atomic<GLFunctionPointer> m_blitFramebuffer{nullptr};
    std::atomic<GLFunctionPointer> m_renderbufferStorageMultisample{nullptr};
};

class LYR_API OpenGLExtensions final : public OpenGLExtraFunctionList
{
public:
    OpenGLExtensions() = default;
    explicit OpenGLExtensions(OpenGLContextInterface* context) : OpenGLExtraFunctionList(context) {}
    explicit OpenGLExtensions(detail::BindToGroupTag group) : OpenGLExtraFunctionList(group) {}
    OpenGLExtensions(const OpenGLExtensions& other) = default;
    OpenGLExtensions& operator=(const OpenGLExtensions& other) = default;
    ~OpenGLExtensions() = default;

    GLboolean glUnmapBuffer(GLenum target) override;
    void glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                           GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) override;
    void glRenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                          GLsizei height) override;
    void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) override;

    // Null on OpenGL ES 3 contexts.
    void* glMapBuffer(GLenum target, GLenum access);
    void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
    void glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments, const GLenum* attachments);

    // Makes the current context's work visible to the other contexts of its group: glFlush on
    // vendors where that is enough, else glFinish. The vendor test runs once per group.
    void flushShared();
    [[nodiscard]] bool hasOpenGLExtension(unsigned char bits) const;
    [[nodiscard]] unsigned char openGLExtensions() const;
    // The process-wide helper, made on first use; null after its destruction at exit.
    [[nodiscard]] static OpenGLES3Helper* gles3Helper();
    // The extension part of the bound table, or null.
    [[nodiscard]] OpenGLExtensionsPrivate* GetExtensionsPrivate() const;
};

} // namespace LYR
