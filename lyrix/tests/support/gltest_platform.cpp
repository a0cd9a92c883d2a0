/*
 * Gives tests real OpenGL contexts, off-screen areas and a record of debugger messages. A
 * ScopedIntegration registers its TestIntegration, which picks GLX or EGL from the requested
 * format and hands out a context only when it is valid. ReadObtainedFormat queries the context
 * current on the thread and fills m_format and m_info, and GetProcAddress then filters names
 * through m_info. Captured messages sit in one mutex-guarded list shared by the whole process.
 */
#include "gltest_platform.h"

#include "corelib/lyr_global_p.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_thread_p.h"
#include "opengl/lyr_openglcontext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <mutex>

namespace lyr_test {

// ---------------------------------------------------------------------------------------------
// Debug capture

namespace {

std::mutex g_captureMutex;
std::vector<std::string> g_captured;

void lyr_Capture(const char* message, const char*, int)
{
    std::lock_guard<std::mutex> lock(g_captureMutex);
    // A null message is stored as an empty string, since building a std::string from null is
    // undefined.
    g_captured.emplace_back(message ? message : "");
}

} // namespace

DebuggerCapture::DebuggerCapture()
{
    std::lock_guard<std::mutex> lock(g_captureMutex);
    // Messages left by an earlier capture must not satisfy this one's checks; the destructor
    // removes only the hook and leaves the list filled.
    g_captured.clear();
    LYR::detail::lyr_SetDebuggerCapture(&lyr_Capture);
}

DebuggerCapture::~DebuggerCapture()
{
    LYR::detail::lyr_SetDebuggerCapture(nullptr);
}

std::vector<std::string> DebuggerCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(g_captureMutex);
    // The copy is made before the lock is released, so callers can walk it while more messages
    // arrive.
    return g_captured;
}

bool DebuggerCapture::Contains(const std::string& text) const
{
    const std::vector<std::string> messages = Messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// ---------------------------------------------------------------------------------------------
// Threads, integration, formats

AdoptedThread::AdoptedThread()
{
    // Create and destroy this object on the same thread: the destructor resets the entry of
    // whichever thread runs it.
    LYR::ThreadData::SetCurrentThreadObject(this);
}

AdoptedThread::~AdoptedThread()
{
    LYR::ThreadData::SetCurrentThreadObject(nullptr);
}

LYR::PlatformOpenGLContext* TestIntegration::CreatePlatformOpenGLContext(LYR::OpenGLContext* context) const
{
    const bool es = context->GetFormat().GetRenderableType() == LYR::RenderingAreaFormat::RenderableOpenGLES;
    // OpenGL ES takes the EGL path whatever m_desktop says; only desktop formats follow m_desktop.
    if (es || m_desktop == Backend::Egl) {
        auto* platform = new EglPlatformContext(context);
        if (platform->IsValid())
            return platform;
        // A context that failed to come up is deleted here and reported as null; this class keeps
        // no pointer to one it returns.
        delete platform;
        return nullptr;
    }
    auto* platform = new GlxPlatformContext(context);
    if (platform->IsValid())
        return platform;
    delete platform;
    return nullptr;
}

ScopedIntegration::ScopedIntegration(Backend desktop) : m_integration(desktop)
{
    LYR::lyr_SetPlatformIntegration(&m_integration);
}

ScopedIntegration::~ScopedIntegration()
{
    // Runs before m_integration is destroyed, so the registered pointer doesn't dangle.
    LYR::lyr_SetPlatformIntegration(nullptr);
}

LYR::RenderingAreaFormat lyr_CompatibilityFormat()
{
    LYR::RenderingAreaFormat format;
    format.SetVersion(4, 5);
    format.SetProfile(LYR::RenderingAreaFormat::ProfileCompatibility);
    format.SetOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions);
    format.SetRenderableType(LYR::RenderingAreaFormat::RenderableOpenGL);
    return format;
}

LYR::RenderingAreaFormat lyr_CoreFormat()
{
    LYR::RenderingAreaFormat format;
    format.SetVersion(4, 5);
    format.SetProfile(LYR::RenderingAreaFormat::ProfileCore);
    format.SetRenderableType(LYR::RenderingAreaFormat::RenderableOpenGL);
    return format;
}

LYR::RenderingAreaFormat lyr_ESFormat()
{
    LYR::RenderingAreaFormat format;
    format.SetVersion(3, 2);
    format.SetRenderableType(LYR::RenderingAreaFormat::RenderableOpenGLES);
    return format;
}

// ---------------------------------------------------------------------------------------------
// The common part of the platform contexts

unsigned TestPlatformContext::GetDefaultFramebufferObject(LYR::PlatformRenderingArea* surface) const
{
    const auto* offscreen = dynamic_cast<OffscreenSurface*>(surface);
    return offscreen ? offscreen->m_defaultFramebuffer : 0;
}

LYR::GLFunctionPointer TestPlatformContext::GetProcAddress(const std::string& name) const
{
    // GLX may return a non-null pointer even for a function the context lacks, so the name is
    // checked against m_info first.
    if (!m_valid || !lyr_IsCommandOffered(name, m_info))
        return nullptr;
    return RawProcAddress(name.c_str());
}

void TestPlatformContext::ReadObtainedFormat(const LYR::RenderingAreaFormat& requested, bool es)
{
    // Fields not queried below keep their requested values.
    m_format = requested;
    m_format.SetRenderableType(es ? LYR::RenderingAreaFormat::RenderableOpenGLES
                                  : LYR::RenderingAreaFormat::RenderableOpenGL);
    int major = 0;
    int minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && LYR::PlatformOpenGLContext::ParseOpenGLVersion(LYR::String(version), major, minor))
        m_format.SetVersion(major, minor);
    LYR::RenderingAreaFormat::OpenGLContextProfile profile = LYR::RenderingAreaFormat::ProfileNone;
    // The profile mask can be queried from desktop OpenGL 3.2 on; elsewhere the profile stays
    // ProfileNone.
    if (!es && (major > 3 || (major == 3 && minor >= 2))) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if (mask & GL_CONTEXT_CORE_PROFILE_BIT)
            profile = LYR::RenderingAreaFormat::ProfileCore;
        else if (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)
            profile = LYR::RenderingAreaFormat::ProfileCompatibility;
    }
    m_format.SetProfile(profile);
    m_info.m_es = es;
    // Version 4.5 is stored as 45.
    m_info.m_version = major * 10 + minor;
    m_info.m_core = profile == LYR::RenderingAreaFormat::ProfileCore;
    m_info.m_extensions.clear();
    // Core profiles reject the single extension string, so version 3 and up reads names by index.
    // RawProcAddress is needed because GetProcAddress filters by the very m_info being filled.
    if (major >= 3) {
        using GetStringi = const GLubyte*(APIENTRY*)(GLenum, GLuint);
        const auto getStringi = reinterpret_cast<GetStringi>(RawProcAddress("glGetStringi"));
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; getStringi && i < count; ++i) {
            if (const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
                m_info.m_extensions.insert(reinterpret_cast<const char*>(name));
        }
    } else if (const GLubyte* list = glGetString(GL_EXTENSIONS)) {
        std::string names(reinterpret_cast<const char*>(list));
        std::size_t start = 0;
        while (start < names.size()) {
            // After the last name find gives npos, which min turns into the length. "GL_A  GL_B"
            // yields 0 to 4, an empty span at 5 that is skipped, then 6 to 10.
            const std::size_t end = std::min(names.find(' ', start), names.size());
            if (end > start)
                m_info.m_extensions.insert(names.substr(start, end - start));
            start = end + 1;
        }
    }
}

LYR::Size OffscreenArea::GetSize() const
{
    return LYR::Size(m_width, m_height);
}

// m_surface is declared last, so the size and format are already set when it receives this area's
// pointer.
OffscreenArea::OffscreenArea(int width, int height, const LYR::RenderingAreaFormat& format)
    : LYR::RenderingArea(AreaOffscreen), m_width(width), m_height(height), m_format(format),
      m_surface(std::make_unique<OffscreenSurface>(this, width, height))
{
}

OffscreenArea::~OffscreenArea() = default;

} // namespace lyr_test
