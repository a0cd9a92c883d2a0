/*
 * Probes the current OpenGL context and keeps the outcome, along with the user's rendering
 * switches, in process-wide atomics. Initialize must run with a context current before the buffer
 * and shader setters can turn anything on, since these combine the request with a capability that
 * is false until then. The other switches are independent stores. The driver texts cannot be
 * atomic, so they have their own mutex and are handed out by value. m_ready is written last and
 * publishes the results of the probe to other threads.
 */
#include "corelib/common/lyr_globalflags.h"

#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace LYR {

namespace {

// Plain switches read on every frame from any thread: relaxed atomics.
struct Switches {
    std::atomic<bool> m_hasVbo{false};
    std::atomic<bool> m_hasGlsl{false};
    std::atomic<bool> m_hasPointSprites{false};
    // On by default as a wish; Initialize reduces it to what the context offers.
    std::atomic<bool> m_vbo{true};
    // Also a wish, but IsGlsLanguage combines it with the capability on reading, so the answer is
    // false before Initialize although this starts true.
    std::atomic<bool> m_glslRequest{true};
    std::atomic<bool> m_selectionShader{false};
    std::atomic<bool> m_selectionMode{false};
    std::atomic<bool> m_hideEdges{false};
    std::atomic<bool> m_pixelCulling{true};
    std::atomic<bool> m_pixelCullingObb{false};
    std::atomic<bool> m_frustumCulling{false};
    std::atomic<bool> m_boundingVolume{false};
    // The one flag used with acquire and release order, because other data depends on it.
    std::atomic<bool> m_ready{false};
};

Switches g_switches;

// The texts are written once by Initialize, under the lock, and copied out under it.
std::mutex g_textMutex;
// Null until a probe has succeeded; lyr_CopyText turns null into an empty String.
String* g_renderer = nullptr;
String* g_vendor = nullptr;
String* g_version = nullptr;
// Separate from g_textMutex so that the text getters do not wait for the whole probe. Initialize
// takes this one first and the text lock second; keep that order.
std::mutex g_initMutex;

// Each load or store is atomic by itself, but there is no order between different switches.
constexpr auto kRelaxed = std::memory_order_relaxed;

// glGetString returns null on an error, which becomes an empty String here.
String lyr_GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? String(reinterpret_cast<const char*>(text)) : String();
}

// Takes the pointer by reference so that it is read under the lock. Passed by value, it would be
// read before the lock and could race with Initialize.
String lyr_CopyText(String* const& text)
{
    std::lock_guard<std::mutex> lock(g_textMutex);
    return text ? *text : String();
}

} // namespace

void GlobalFlags::Initialize()
{
    // Fast path without a lock. The acquire load pairs with the release store at the end, so a
    // caller that returns here sees the probed values.
    if (g_switches.m_ready.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> initLock(g_initMutex);
    // Checked again because another thread may have finished the probe while this one waited for
    // the lock.
    if (g_switches.m_ready.load(std::memory_order_acquire))
        return;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    // m_ready stays false, so a later call with a context current can still probe.
    if (!context)
        return;
    const GLubyte* list = glGetString(GL_EXTENSIONS);
    // Core profiles return null for this query. The empty list then matches no name and leaves the
    // capabilities off, and strstr never gets a null pointer.
    const char* extensions = list ? reinterpret_cast<const char*>(list) : "";

    bool hasVbo = false;
    // Being listed is not enough: the capability counts only if a trial buffer can be created.
    if (std::strstr(extensions, "ARB_vertex_buffer_object")) {
        OpenGLBuffer buffer;
        hasVbo = buffer.CreateBuffer();
        buffer.Destroy();
    }
    g_switches.m_hasVbo.store(hasVbo, kRelaxed);
    // The AND preserves an earlier request to switch buffers off: false stays false even if the
    // context supports them.
    g_switches.m_vbo.store(g_switches.m_vbo.load(kRelaxed) && hasVbo, kRelaxed);

    bool hasGlsl = false;
    if (std::strstr(extensions, "GL_ARB_shading_language_100"))
        hasGlsl = context->IsSupportExtansion("GL_ARB_shader_objects");
    g_switches.m_hasGlsl.store(hasGlsl, kRelaxed);
    g_switches.m_glslRequest.store(g_switches.m_glslRequest.load(kRelaxed) && hasGlsl, kRelaxed);

    // A listed extension without its entry points leaves the capability off; drawing code must
    // not fail over it.
    bool hasPointSprites = false;
    if (std::strstr(extensions, "GL_ARB_point_parameters"))
        hasPointSprites =
            context->GetProcAddress("glPointParameterf") && context->GetProcAddress("glPointParameterfv");
    g_switches.m_hasPointSprites.store(hasPointSprites, kRelaxed);

    {
        // Readers may be copying the texts, so both the pointers and the contents change under
        // this lock.
        std::lock_guard<std::mutex> lock(g_textMutex);
        // Kept until the process ends, so a copy taken during exit stays valid.
        if (!g_version) {
            g_version = new String();
            g_vendor = new String();
            g_renderer = new String();
        }
        *g_version = lyr_GLText(GL_VERSION);
        *g_vendor = lyr_GLText(GL_VENDOR);
        *g_renderer = lyr_GLText(GL_RENDERER);
    }
    // Must stay last: a thread that reads true here with acquire order also sees the relaxed
    // stores above.
    g_switches.m_ready.store(true, std::memory_order_release);
}

bool GlobalFlags::HasVertexBufferObject()
{
    return g_switches.m_hasVbo.load(kRelaxed);
}
bool GlobalFlags::HasGlsLanguage()
{
    return g_switches.m_hasGlsl.load(kRelaxed);
}
bool GlobalFlags::HasPointSprites()
{
    return g_switches.m_hasPointSprites.load(kRelaxed);
}
bool GlobalFlags::HasFrameBufferObject()
{
    // A fixed answer, independent of the context and of Initialize.
    return false;
}
bool GlobalFlags::HasFrameBufferObjectBlit()
{
    return false;
}

bool GlobalFlags::IsVertexBufferObject()
{
    return g_switches.m_vbo.load(kRelaxed);
}
void GlobalFlags::SetVertexBufferObject(bool b)
{
    // Before Initialize the capability is false, so even a request for true stores false, and the
    // AND in Initialize keeps it there.
    g_switches.m_vbo.store(b && HasVertexBufferObject(), kRelaxed);
}
bool GlobalFlags::IsGlsLanguage()
{
    return g_switches.m_glslRequest.load(kRelaxed) && HasGlsLanguage();
}
void GlobalFlags::SetGlsLanguage(bool b)
{
    g_switches.m_glslRequest.store(b && HasGlsLanguage(), kRelaxed);
}
bool GlobalFlags::IsSelectionShader()
{
    return g_switches.m_selectionShader.load(kRelaxed);
}
void GlobalFlags::SetSelectionShader(bool b)
{
    // The capability is applied only when storing; IsSelectionShader returns the stored value as
    // it is.
    g_switches.m_selectionShader.store(b && HasGlsLanguage(), kRelaxed);
}
bool GlobalFlags::IsSelectionMode()
{
    return g_switches.m_selectionMode.load(kRelaxed);
}
void GlobalFlags::SetSelectionMode(bool b)
{
    g_switches.m_selectionMode.store(b, kRelaxed);
}
bool GlobalFlags::IsHideEdges()
{
    return g_switches.m_hideEdges.load(kRelaxed);
}
void GlobalFlags::SetHideEdges(bool b)
{
    g_switches.m_hideEdges.store(b, kRelaxed);
}
bool GlobalFlags::IsPixelCulling()
{
    return g_switches.m_pixelCulling.load(kRelaxed);
}
void GlobalFlags::SetPixelCulling(bool b)
{
    g_switches.m_pixelCulling.store(b, kRelaxed);
}
bool GlobalFlags::IsPixelCullingOrientedBoundBox()
{
    return g_switches.m_pixelCullingObb.load(kRelaxed);
}
void GlobalFlags::SetPixelCullingOrientedBoundBox(bool b)
{
    // Independent of m_pixelCulling: setting this does not switch pixel culling on.
    g_switches.m_pixelCullingObb.store(b, kRelaxed);
}
bool GlobalFlags::IsFrustumCulling()
{
    return g_switches.m_frustumCulling.load(kRelaxed);
}
void GlobalFlags::SetFrustumCulling(bool b)
{
    g_switches.m_frustumCulling.store(b, kRelaxed);
}
bool GlobalFlags::IsBoundingVolume()
{
    return g_switches.m_boundingVolume.load(kRelaxed);
}
void GlobalFlags::SetBoundingVolume(bool b)
{
    g_switches.m_boundingVolume.store(b, kRelaxed);
}
bool GlobalFlags::IsReadyFlags()
{
    // Once this returns true, the calling thread also sees the capabilities stored by the probe.
    return g_switches.m_ready.load(std::memory_order_acquire);
}

String GlobalFlags::GetRendererOpenGl()
{
    // Returns a separate String, so the caller holds no lock afterwards; it is empty before a
    // successful Initialize.
    return lyr_CopyText(g_renderer);
}
String GlobalFlags::GetVendorOpenGl()
{
    return lyr_CopyText(g_vendor);
}
String GlobalFlags::GetVersionOpenGl()
{
    return lyr_CopyText(g_version);
}

} // namespace LYR
