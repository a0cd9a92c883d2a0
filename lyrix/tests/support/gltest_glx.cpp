/*
 * Makes desktop OpenGL contexts through GLX, drawing into pbuffers instead of windows. The
 * display, the framebuffer config and the context-creation function are looked up once and shared
 * by all contexts and surfaces here, so a pbuffer and a context always match in config. A context
 * is created from the requested format, made current briefly on a 1 x 1 pbuffer of its own to read
 * the format obtained, and then the thread's earlier context and drawables are restored. That
 * small pbuffer later stands in whenever MakeCurrent gets no usable surface.
 */
#include "gltest_platform.h"

#include "opengl/lyr_openglcontext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <vector>

namespace lyr_test {

namespace {

// Each field stays null if its step fails; lyr_HasDisplay requires all three before a context is
// attempted.
struct GlxDisplay {
    Display* m_display = nullptr;
    GLXFBConfig m_config = nullptr;
    PFNGLXCREATECONTEXTATTRIBSARBPROC m_createContext = nullptr;
};

// One display for the process, opened after XInitThreads: GL runs on several threads.
GlxDisplay& lyr_Glx()
{
    // The object is never deleted and the display never closed, so surfaces and contexts destroyed
    // late in the process can still use them.
    static GlxDisplay* glx = [] {
        auto* g = new GlxDisplay();
        // Has to come before the other Xlib calls, or the display opened next would have no
        // locking between threads.
        XInitThreads();
        g->m_display = XOpenDisplay(nullptr);
        if (!g->m_display)
            return g;
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  GLX_DEPTH_SIZE,
                                  24,
                                  GLX_STENCIL_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(g->m_display, DefaultScreen(g->m_display), attributes, &count);
        if (configs && count > 0)
            g->m_config = configs[0];
        // XFree releases only the array; the config handle copied out of it stays valid for the
        // life of the display.
        if (configs)
            XFree(configs);
        // The function belongs to an extension, so it is fetched by name at run time instead of
        // being linked.
        g->m_createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        return g;
    }();
    return *glx;
}

// Returns 0 when there is no display or config. Callers take 0 to mean no pbuffer.
GLXPbuffer lyr_CreatePbuffer(int width, int height)
{
    GlxDisplay& glx = lyr_Glx();
    if (!glx.m_display || !glx.m_config)
        return 0;
    const int attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    return glXCreatePbuffer(glx.m_display, glx.m_config, attributes);
}

} // namespace

bool lyr_HasDisplay()
{
    GlxDisplay& glx = lyr_Glx();
    return glx.m_display && glx.m_config && glx.m_createContext;
}

OffscreenSurface::OffscreenSurface(LYR::RenderingArea* area, int width, int height)
    : LYR::PlatformRenderingArea(area), m_pbuffer(lyr_CreatePbuffer(width, height))
{
}

OffscreenSurface::~OffscreenSurface()
{
    // Destroying pbuffer 0 would raise an X error, so a surface that never got one skips the call.
    if (m_pbuffer)
        glXDestroyPbuffer(lyr_Glx().m_display, m_pbuffer);
}

// The cast gives null both without a share context and with one from another integration, and the
// new context then shares nothing.
GlxPlatformContext::GlxPlatformContext(LYR::OpenGLContext* context)
    : GlxPlatformContext(context->GetFormat(),
                         dynamic_cast<const GlxPlatformContext*>(context->GetSharePlatformOpenGLContext()))
{
}

GlxPlatformContext::GlxPlatformContext(const LYR::RenderingAreaFormat& requested, const GlxPlatformContext* other)
{
    GlxDisplay& glx = lyr_Glx();
    if (!lyr_HasDisplay())
        return;
    const int major = requested.GetMajorVersion();
    std::vector<int> attributes = {GLX_CONTEXT_MAJOR_VERSION_ARB, major, GLX_CONTEXT_MINOR_VERSION_ARB,
                                   requested.GetMinorVersion()};
    if (requested.GetProfile() == LYR::RenderingAreaFormat::ProfileCore)
        attributes.insert(attributes.end(), {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB});
    else if (requested.GetProfile() == LYR::RenderingAreaFormat::ProfileCompatibility)
        attributes.insert(attributes.end(),
                          {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
    // The flag is defined from 3.0 on. A 4.5 compatibility request that does not keep deprecated
    // functions carries both the compatibility mask and this flag.
    if (major >= 3 && !requested.CheckOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions))
        attributes.insert(attributes.end(), {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB});
    attributes.push_back(None);

    GLXContext share = other ? static_cast<GLXContext>(other->m_context) : nullptr;
    GLXContext created = glx.m_createContext(glx.m_display, glx.m_config, share, True, attributes.data());
    if (!created)
        return;
    // Kept from here on, even if the trial below fails, so that the destructor destroys it.
    m_context = created;
    m_sharing = share != nullptr;
    m_ownPbuffer = lyr_CreatePbuffer(1, 1);

    // Read what was obtained, then give the thread back its context.
    GLXContext previous = glXGetCurrentContext();
    // GLX lets the draw and read drawables differ, so both are saved; restoring one for both could
    // change where the thread reads from.
    const GLXDrawable previousDraw = glXGetCurrentDrawable();
    const GLXDrawable previousRead = glXGetCurrentReadDrawable();
    if (glXMakeContextCurrent(glx.m_display, m_ownPbuffer, m_ownPbuffer, created)) {
        ReadObtainedFormat(requested, false);
        m_valid = true;
    }
    // If nothing was current before, these are None, None and null, which just releases the new
    // context.
    glXMakeContextCurrent(glx.m_display, previousDraw, previousRead, previous);
}

GlxPlatformContext::~GlxPlatformContext()
{
    GlxDisplay& glx = lyr_Glx();
    if (m_context) {
        // GLX delays the destruction of a current context, so it is released from this thread
        // first, and its pbuffer goes only after the context.
        if (glXGetCurrentContext() == static_cast<GLXContext>(m_context))
            glXMakeContextCurrent(glx.m_display, None, None, nullptr);
        glXDestroyContext(glx.m_display, static_cast<GLXContext>(m_context));
    }
    if (m_ownPbuffer)
        glXDestroyPbuffer(glx.m_display, m_ownPbuffer);
}

bool GlxPlatformContext::MakeCurrent(LYR::PlatformRenderingArea* surface)
{
    const auto* offscreen = dynamic_cast<OffscreenSurface*>(surface);
    // A null surface, one of another type, or one whose pbuffer could not be made falls back to
    // the context's own pbuffer, because GLX is given a drawable here in every case.
    const GLXDrawable drawable = offscreen && offscreen->GetPbuffer() ? offscreen->GetPbuffer() : m_ownPbuffer;
    return glXMakeContextCurrent(lyr_Glx().m_display, drawable, drawable, static_cast<GLXContext>(m_context));
}

void GlxPlatformContext::DoneCurrent()
{
    glXMakeContextCurrent(lyr_Glx().m_display, None, None, nullptr);
}

void GlxPlatformContext::SwapBuffers(LYR::PlatformRenderingArea* surface)
{
    const auto* offscreen = dynamic_cast<OffscreenSurface*>(surface);
    if (offscreen && offscreen->GetPbuffer())
        glXSwapBuffers(lyr_Glx().m_display, offscreen->GetPbuffer());
}

LYR::GLFunctionPointer GlxPlatformContext::RawProcAddress(const char* name) const
{
    // The ARB alias enters GLVND's thread and fork checks a second time before the same look-up.
    return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
}

} // namespace lyr_test
