/*
 * Provides buffer mapping, framebuffer blits, multisample storage and similar calls that a context
 * may offer only under an extension name. A table of entries starts out filled with stubs; a stub
 * looks the function up for the current context, stores it over itself in the group's table and
 * forwards the call, so later calls skip the lookup. On OpenGL ES 3, four stubs stay in place and
 * get their function from one process-wide helper. The public methods load an entry and call it
 * untested, so lyr_InitExtensionStubs must have run, and a context must be current. The flush for
 * shared objects also keeps its vendor test in that table.
 */
#include "opengl/lyr_openglextrafunctionlist.h"
#include "opengl/lyr_openglfunctionlist_p.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <cstring>
#include <mutex>

namespace LYR {
namespace detail {

namespace {

// Suffixes passed to lyr_LookUp with a base name; with kOesArb, glMapBuffer can be found as
// glMapBufferOES or glMapBufferARB. No length is passed along, so the closing null is required.
const char* const kOesArb[] = {"OES", "ARB", nullptr};
const char* const kArb[] = {"ARB", nullptr};
const char* const kArbExt[] = {"ARB", "EXT", nullptr};
const char* const kArbExtAngleNv[] = {"ARB", "EXT", "ANGLE", "NV", nullptr};

// Kept outside HelperHolder so that it can still be read after the holder has been destroyed at
// exit.
std::atomic<int> g_helperState{0}; // 0 not made, -1 made, -2 destroyed

// The helper member is built before the constructor body stores -1, and is destroyed after the
// destructor body stores -2. The state therefore never announces a helper that is not yet built or
// already gone.
struct HelperHolder {
    HelperHolder() { g_helperState.store(-1); }
    ~HelperHolder() { g_helperState.store(-2); }
    OpenGLES3Helper m_helper;
};

// OpenGL ES 3 contexts take four entries from the helper, testing again on every call.
bool lyr_IsES3(OpenGLContextInterface* context)
{
    return context->IsOpenGLES() && context->GetFormat().GetMajorVersion() >= 3;
}

OpenGLContextInterface* lyr_CurrentForStub()
{
    // The stubs use the result without a null test of their own, so calling one needs a current
    // context on this thread.
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(pContext != nullptr);
    return pContext;
}

// Resolves one extension entry of the current group's table; null when not found.
GLFunctionPointer lyr_ResolveExtension(OpenGLContextInterface* context,
                                       std::atomic<GLFunctionPointer> OpenGLExtensionsPrivate::*entry,
                                       const char* name, const char* const* suffixes)
{
    // The entry is written in the table of the context's group, so one successful lookup serves
    // the contexts that share it.
    OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context);
    if (!table)
        return nullptr;
    // Only a success is stored. After a failure the stub stays in the entry, and the next call
    // searches again. Relaxed order will do, as the pointer leads to code and publishes no data.
    GLFunctionPointer f = lyr_LookUp(context, name, suffixes);
    if (f)
        (table->m_extensions.*entry).store(f, std::memory_order_relaxed);
    return f;
}

void* APIENTRY lyr_Stub_MapBuffer(GLenum target, GLenum access)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    // OpenGL ES 3 has glMapBufferRange but no core glMapBuffer, so the caller gets null, just as
    // for a failed mapping.
    if (lyr_IsES3(context))
        return nullptr;
    const auto f = reinterpret_cast<PFN_glMapBuffer>(
        lyr_ResolveExtension(context, &OpenGLExtensionsPrivate::m_mapBuffer, "glMapBuffer", kOesArb));
    return f ? f(target, access) : nullptr;
}

void* APIENTRY lyr_Stub_MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    if (lyr_IsES3(context)) {
        // The helper is null once static destruction has passed it; the call then reports a failed
        // mapping.
        OpenGLES3Helper* helper = OpenGLExtensions::gles3Helper();
        const auto f = helper ? helper->MapBufferRange() : nullptr;
        return f ? f(target, offset, length, access) : nullptr;
    }
    const auto f = reinterpret_cast<PFN_glMapBufferRange>(
        lyr_ResolveExtension(context, &OpenGLExtensionsPrivate::m_mapBufferRange, "glMapBufferRange", kArb));
    return f ? f(target, offset, length, access) : nullptr;
}

GLboolean APIENTRY lyr_Stub_UnmapBuffer(GLenum target)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    if (lyr_IsES3(context)) {
        OpenGLES3Helper* helper = OpenGLExtensions::gles3Helper();
        const auto f = helper ? helper->UnmapBuffer() : nullptr;
        // GL_FALSE is also what OpenGL returns when the buffer's contents were lost while mapped,
        // so a caller can't tell that from a missing function.
        return f ? f(target) : GLboolean(GL_FALSE);
    }
    const auto f = reinterpret_cast<PFN_glUnmapBuffer>(
        lyr_ResolveExtension(context, &OpenGLExtensionsPrivate::m_unmapBuffer, "glUnmapBuffer", kOesArb));
    return f ? f(target) : GLboolean(GL_FALSE);
}

void APIENTRY lyr_Stub_BlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                       GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    PFN_glBlitFramebuffer f = nullptr;
    if (lyr_IsES3(context)) {
        OpenGLES3Helper* helper = OpenGLExtensions::gles3Helper();
        f = helper ? helper->BlitFramebuffer() : nullptr;
    } else {
        f = reinterpret_cast<PFN_glBlitFramebuffer>(lyr_ResolveExtension(
            context, &OpenGLExtensionsPrivate::m_blitFramebuffer, "glBlitFramebuffer", kArbExtAngleNv));
    }
    // Without the function the blit is dropped silently and the destination keeps its old pixels.
    if (f)
        f(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

void APIENTRY lyr_Stub_RenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalformat,
                                                      GLsizei width, GLsizei height)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    PFN_glRenderbufferStorageMultisample f = nullptr;
    if (lyr_IsES3(context)) {
        OpenGLES3Helper* helper = OpenGLExtensions::gles3Helper();
        f = helper ? helper->RenderbufferStorageMultisample() : nullptr;
    } else {
        f = reinterpret_cast<PFN_glRenderbufferStorageMultisample>(
            lyr_ResolveExtension(context, &OpenGLExtensionsPrivate::m_renderbufferStorageMultisample,
                                 "glRenderbufferStorageMultisample", kArbExtAngleNv));
    }
    // If nothing was found, the renderbuffer gets no new storage and no OpenGL error is raised
    // here.
    if (f)
        f(target, samples, internalformat, width, height);
}

void APIENTRY lyr_Stub_GetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    const auto f = reinterpret_cast<PFN_glGetBufferSubData>(
        lyr_ResolveExtension(context, &OpenGLExtensionsPrivate::m_getBufferSubData, "glGetBufferSubData", kArbExt));
    // If the function is missing, data is left unwritten, so the caller's memory keeps its earlier
    // contents.
    if (f)
        f(target, offset, size, data);
}

void APIENTRY lyr_Stub_DiscardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    OpenGLContextInterface* context = lyr_CurrentForStub();
    // The name is given without its suffix; the EXT entry of kArbExt leads to
    // glDiscardFramebufferEXT. A discard is merely a hint to OpenGL, so skipping it does not
    // change what may be relied on.
    const auto f = reinterpret_cast<PFN_glDiscardFramebufferEXT>(lyr_ResolveExtension(
        context, &OpenGLExtensionsPrivate::m_discardFramebuffer, "glDiscardFramebuffer", kArbExt));
    if (f)
        f(target, count, attachments);
}

} // namespace

// Leaves no entry null, which is why the public methods can call without a test. Running it again
// forgets the resolved functions and the vendor result, so both are worked out anew.
void lyr_InitExtensionStubs(OpenGLExtensionsPrivate& e)
{
    e.m_mapBuffer.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_MapBuffer));
    e.m_mapBufferRange.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_MapBufferRange));
    e.m_unmapBuffer.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_UnmapBuffer));
    e.m_blitFramebuffer.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_BlitFramebuffer));
    e.m_renderbufferStorageMultisample.store(
        reinterpret_cast<GLFunctionPointer>(&lyr_Stub_RenderbufferStorageMultisample));
    e.m_getBufferSubData.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_GetBufferSubData));
    e.m_discardFramebuffer.store(reinterpret_cast<GLFunctionPointer>(&lyr_Stub_DiscardFramebuffer));
    e.m_vendorTested.store(false);
    e.m_flushIsEnough.store(false);
}

} // namespace detail

using namespace detail;

OpenGLExtraFunctionListPrivate& OpenGLExtraFunctionList::lyr_d()
{
    // The state belongs to the table behind d, not to this object, so d must be set before the
    // call.
    return d->m_owner->m_extra;
}

// Looks the name up on first use and keeps it for the process. Null means not resolved yet, so a
// failed lookup is repeated next time. Without a current OpenGL ES context nothing is looked up or
// stored, and a null entry is returned as null.
GLFunctionPointer OpenGLES3Helper::Entry(std::atomic<GLFunctionPointer>& entry, const char* name)
{
    GLFunctionPointer f = entry.load(std::memory_order_acquire);
    if (!f) {
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        if (context && context->IsOpenGLES()) {
            f = context->GetProcAddress(name);
            entry.store(f, std::memory_order_release);
        }
    }
    return f;
}

PFN_glMapBufferRange OpenGLES3Helper::MapBufferRange()
{
    return reinterpret_cast<PFN_glMapBufferRange>(Entry(m_mapBufferRange, "glMapBufferRange"));
}
PFN_glUnmapBuffer OpenGLES3Helper::UnmapBuffer()
{
    return reinterpret_cast<PFN_glUnmapBuffer>(Entry(m_unmapBuffer, "glUnmapBuffer"));
}
PFN_glBlitFramebuffer OpenGLES3Helper::BlitFramebuffer()
{
    return reinterpret_cast<PFN_glBlitFramebuffer>(Entry(m_blitFramebuffer, "glBlitFramebuffer"));
}
PFN_glRenderbufferStorageMultisample OpenGLES3Helper::RenderbufferStorageMultisample()
{
    return reinterpret_cast<PFN_glRenderbufferStorageMultisample>(
        Entry(m_renderbufferStorageMultisample, "glRenderbufferStorageMultisample"));
}

OpenGLES3Helper* OpenGLExtensions::gles3Helper()
{
    // Must come before the static below: a destroyed local static is not built again, and its
    // address would lead to a dead object.
    if (g_helperState.load() == -2)
        return nullptr;
    // Built on the first call; the language makes other threads wait until the construction is
    // finished.
    static HelperHolder holder;
    return &holder.m_helper;
}

GLboolean OpenGLExtensions::glUnmapBuffer(GLenum target)
{
    // Calls whatever the entry holds: at first the stub, later the function it found. As there is
    // no null test, both d and the entry must be set.
    return reinterpret_cast<PFN_glUnmapBuffer>(
        d->m_owner->m_extensions.m_unmapBuffer.load(std::memory_order_relaxed))(target);
}

void OpenGLExtensions::glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0,
                                         GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    reinterpret_cast<PFN_glBlitFramebuffer>(d->m_owner->m_extensions.m_blitFramebuffer.load(
        std::memory_order_relaxed))(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

void OpenGLExtensions::glRenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalformat,
                                                        GLsizei width, GLsizei height)
{
    reinterpret_cast<PFN_glRenderbufferStorageMultisample>(
        d->m_owner->m_extensions.m_renderbufferStorageMultisample.load(std::memory_order_relaxed))(
        target, samples, internalformat, width, height);
}

void* OpenGLExtensions::glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    return reinterpret_cast<PFN_glMapBufferRange>(
        d->m_owner->m_extensions.m_mapBufferRange.load(std::memory_order_relaxed))(target, offset, length, access);
}

void* OpenGLExtensions::glMapBuffer(GLenum target, GLenum access)
{
    // On OpenGL ES 3 the entry keeps its stub and the result is null; glMapBufferRange is the call
    // that works there.
    return reinterpret_cast<PFN_glMapBuffer>(d->m_owner->m_extensions.m_mapBuffer.load(std::memory_order_relaxed))(
        target, access);
}

void OpenGLExtensions::glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data)
{
    reinterpret_cast<PFN_glGetBufferSubData>(
        d->m_owner->m_extensions.m_getBufferSubData.load(std::memory_order_relaxed))(target, offset, size, data);
}

void OpenGLExtensions::glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments, const GLenum* attachments)
{
    reinterpret_cast<PFN_glDiscardFramebufferEXT>(d->m_owner->m_extensions.m_discardFramebuffer.load(
        std::memory_order_relaxed))(target, numAttachments, attachments);
}

// Pushes this context's commands out so that contexts sharing its objects can see the results.
// glFlush only submits them, while glFinish also waits for completion and is the fallback for
// vendors not listed.
void OpenGLExtensions::flushShared()
{
    OpenGLExtensionsPrivate& e = d->m_owner->m_extensions;
    if (!e.m_vendorTested.load(std::memory_order_acquire)) {
        bool flushIsEnough = false;
        if (const GLubyte* vendor = glGetString(GL_VENDOR)) {
            const char* text = reinterpret_cast<const char*>(vendor);
            // The match is a case-sensitive substring search, so a longer vendor string containing
            // one of these names counts. With no vendor string the result stays false and glFinish
            // is used.
            for (const char* name : {"Apple", "ATI", "Intel", "NVIDIA"}) {
                if (std::strstr(text, name)) {
                    flushIsEnough = true;
                    break;
                }
            }
        }
        e.m_flushIsEnough.store(flushIsEnough, std::memory_order_relaxed);
        // Stored last, with release order, so a thread that reads true here also sees the result
        // stored above. Two threads may both run the test, which does no harm because they store
        // the same answer.
        e.m_vendorTested.store(true, std::memory_order_release);
    }
    if (e.m_flushIsEnough.load(std::memory_order_relaxed))
        glFlush();
    else
        glFinish();
}

bool OpenGLExtensions::hasOpenGLExtension(unsigned char bits) const
{
    // One matching bit is enough: with 0x05 stored, asking for 0x06 is true through 0x04. Asking
    // for 0, or asking before d is set, gives false.
    return d && (d->m_owner->m_extensionByte.load(std::memory_order_relaxed) & bits) != 0;
}

unsigned char OpenGLExtensions::openGLExtensions() const
{
    // A result of 0 can mean either that d is not set or that no bit is stored.
    return d ? d->m_owner->m_extensionByte.load(std::memory_order_relaxed) : 0;
}

OpenGLExtensionsPrivate* OpenGLExtensions::GetExtensionsPrivate() const
{
    // Points into the shared table, so the caller must not delete it or keep it longer than that
    // table.
    return d ? &d->m_owner->m_extensions : nullptr;
}

} // namespace LYR
