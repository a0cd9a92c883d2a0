/*
 * Makes desktop OpenGL and OpenGL ES contexts through EGL with no surface at all. The constructor
 * translates the requested format into config and context attributes, creates the context, makes
 * it current for a moment so that ReadObtainedFormat can see what the driver gave, and then
 * restores the previous context. m_valid is set only when that succeeds; the early returns leave
 * it as it was. All contexts use one display, initialised on first use. EGL's bound API is state
 * of the calling thread, so MakeCurrent and DoneCurrent bind theirs before they act.
 */
#include "gltest_platform.h"

#include "opengl/lyr_openglcontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <vector>

namespace lyr_test {

namespace {

// Mesa's surfaceless platform: no display server needed.
EGLDisplay lyr_EglDisplay()
{
    // Initialised once, even when several threads arrive together. A failure is kept too: later
    // calls return EGL_NO_DISPLAY without another attempt.
    static EGLDisplay display = [] {
        EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

} // namespace

EglPlatformContext::EglPlatformContext(LYR::OpenGLContext* context)
{
    const EGLDisplay display = lyr_EglDisplay();
    if (display == EGL_NO_DISPLAY)
        return;
    const LYR::RenderingAreaFormat requested = context->GetFormat();
    m_es = requested.GetRenderableType() == LYR::RenderingAreaFormat::RenderableOpenGLES;
    // eglCreateContext makes a context of whichever API is bound, so this must come before it.
    if (!eglBindAPI(m_es ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
        return;
    // The surface type has to be named, because EGL's default asks for window configs and this
    // platform has no windows.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       m_es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so both results are
    // tested.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return;
    const int major = requested.GetMajorVersion();
    std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION,
                                      requested.GetMinorVersion()};
    if (!m_es) {
        if (requested.GetProfile() == LYR::RenderingAreaFormat::ProfileCore)
            attributes.insert(attributes.end(),
                              {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
        else if (requested.GetProfile() == LYR::RenderingAreaFormat::ProfileCompatibility)
            attributes.insert(attributes.end(),
                              {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
        // Forward compatibility exists only from 3.0 on. A 3.3 core request without deprecated
        // functions gets the core mask and this flag; a 2.1 request with no profile gets neither.
        if (major >= 3 && !requested.CheckOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions))
            attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
    }
    attributes.push_back(EGL_NONE);
    EGLContext share = EGL_NO_CONTEXT;
    // The cast gives null when there is no share context or it belongs to another integration; the
    // new context then shares nothing and m_sharing is false.
    if (const auto* other = dynamic_cast<EglPlatformContext*>(context->GetSharePlatformOpenGLContext()))
        share = other->m_context;
    EGLContext created = eglCreateContext(display, config, share, attributes.data());
    if (created == EGL_NO_CONTEXT)
        return;
    // Stored before the trial below, so the destructor frees the context even if it cannot be made
    // current.
    m_context = created;
    m_sharing = share != EGL_NO_CONTEXT;

    EGLContext previous = eglGetCurrentContext();
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, created)) {
        ReadObtainedFormat(requested, m_es);
        m_valid = true;
    }
    // When no context was current before, previous is EGL_NO_CONTEXT and this call simply releases
    // the new one.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
}

EglPlatformContext::~EglPlatformContext()
{
    const EGLDisplay display = lyr_EglDisplay();
    if (m_context) {
        // EGL puts off destroying a context while it is current, so it is released from this
        // thread first.
        if (eglGetCurrentContext() == m_context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, m_context);
    }
}

bool EglPlatformContext::MakeCurrent(LYR::PlatformRenderingArea*)
{
    eglBindAPI(m_es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    return eglMakeCurrent(lyr_EglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void EglPlatformContext::DoneCurrent()
{
    eglBindAPI(m_es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    eglMakeCurrent(lyr_EglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EglPlatformContext::SwapBuffers(LYR::PlatformRenderingArea*)
{
    // Surfaceless: nothing to present.
}

LYR::GLFunctionPointer EglPlatformContext::RawProcAddress(const char* name) const
{
    return eglGetProcAddress(name);
}

} // namespace lyr_test
