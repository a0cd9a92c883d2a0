/*
 * Provides OpenGL ES contexts on Windows through EGL, whose entry points are looked up at run
 * time. The static context fills or borrows the two function tables, opens a display on the
 * screen's device context and terminates it at the end. Each context then picks a config, creates
 * its EGL context and briefly makes it current to learn the real version. Window surfaces are
 * obtained from the window on every make-current and swap, and a lost context is dropped for good.
 * A WindowsContext must be alive before the static context is created.
 */
#include "plugins/platforms/windows/lyr_windowseglcontext.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_string.h"
#include "opengl/lyr_openglcontext.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "plugins/platforms/windows/lyr_windowseglcontext_p.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_renderingarea.h"

#include <w32/libloader.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace LYR {

namespace detail {

namespace {

// Yields null when the module lacks the export, so an optional entry has to be tested before it is
// called.
template <typename Proc>
Proc lyr_EglProc(HMODULE module, const char* name)
{
    // Through void(*)(): the generic function pointer, so no signature is assumed twice.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Tries the names in order and keeps the first module that loads; the reference is not released.
HMODULE lyr_LoadFirst(std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names)
        if (HMODULE module = LoadLibraryW(name))
            return module;
    return nullptr;
}

// Guards the pair of override pointers, not the tables they point to.
std::mutex g_overrideLock;
EglLibraryOverride g_override;

// Index of `key` among the pairs of an EGL_NONE-terminated list, or -1.
std::ptrdiff_t lyr_FindAttribute(const std::vector<EGLint>& list, EGLint key)
{
    // Steps by two so that only keys are compared; a value that happens to equal a key is never
    // taken for one. The bound also ends the search in a list without a terminator.
    for (std::size_t i = 0; i + 1 < list.size() && list[i] != EGL_NONE; i += 2)
        if (list[i] == key)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

void lyr_RemoveAt(std::vector<EGLint>& vec, std::ptrdiff_t i, std::ptrdiff_t n)
{
    // Removing a pair means n = 2; an odd count would shift values into key positions and break
    // later searches.
    if (!(i >= 0 && n >= 0 && static_cast<std::size_t>(i + n) <= vec.size()))
        lyr_Assert("i >= 0 && n >= 0 && i + n <= vec.size()", __FILE__, __LINE__);
    vec.erase(vec.begin() + i, vec.begin() + i + n);
}

void lyr_ReplaceAt(std::vector<EGLint>& vec, std::ptrdiff_t i, EGLint value)
{
    if (!(i >= 0 && static_cast<std::size_t>(i) < vec.size()))
        lyr_Assert("i >= 0 && i < vec.size()", __FILE__, __LINE__);
    vec[static_cast<std::size_t>(i)] = value;
}

// A value of at most 1 drops the pair, a larger one becomes 1.
void lyr_LowerToOneOrDrop(std::vector<EGLint>& list, std::ptrdiff_t i)
{
    // A depth of 24 first becomes 1, which a config with any depth buffer satisfies, and the next
    // reduction removes the pair altogether.
    if (list[static_cast<std::size_t>(i) + 1] > 1)
        lyr_ReplaceAt(list, i + 1, 1);
    else
        lyr_RemoveAt(list, i, 2);
}

} // namespace

bool EglLibrary::Init()
{
    // The release names first: the "d" names are those of debug builds.
    return Init({u"libEGL", u"libEGLd"});
}

// The table is emptied first, so a failed load leaves no pointers from an earlier one. The result
// covers the required entries only: it can be true while others are null.
bool EglLibrary::Init(std::initializer_list<const char16_t*> names)
{
    *this = EglLibrary();
    m_module = lyr_LoadFirst(names);
    if (!m_module)
        return false;
    m_eglGetError = lyr_EglProc<PFNEGLGETERRORPROC>(m_module, "eglGetError");
    m_eglGetDisplay = lyr_EglProc<PFNEGLGETDISPLAYPROC>(m_module, "eglGetDisplay");
    m_eglInitialize = lyr_EglProc<PFNEGLINITIALIZEPROC>(m_module, "eglInitialize");
    m_eglTerminate = lyr_EglProc<PFNEGLTERMINATEPROC>(m_module, "eglTerminate");
    m_eglChooseConfig = lyr_EglProc<PFNEGLCHOOSECONFIGPROC>(m_module, "eglChooseConfig");
    m_eglGetConfigAttrib = lyr_EglProc<PFNEGLGETCONFIGATTRIBPROC>(m_module, "eglGetConfigAttrib");
    m_eglCreateWindowSurface = lyr_EglProc<PFNEGLCREATEWINDOWSURFACEPROC>(m_module, "eglCreateWindowSurface");
    m_eglCreatePbufferSurface = lyr_EglProc<PFNEGLCREATEPBUFFERSURFACEPROC>(m_module, "eglCreatePbufferSurface");
    m_eglDestroySurface = lyr_EglProc<PFNEGLDESTROYSURFACEPROC>(m_module, "eglDestroySurface");
    m_eglBindAPI = lyr_EglProc<PFNEGLBINDAPIPROC>(m_module, "eglBindAPI");
    m_eglSwapInterval = lyr_EglProc<PFNEGLSWAPINTERVALPROC>(m_module, "eglSwapInterval");
    m_eglCreateContext = lyr_EglProc<PFNEGLCREATECONTEXTPROC>(m_module, "eglCreateContext");
    m_eglDestroyContext = lyr_EglProc<PFNEGLDESTROYCONTEXTPROC>(m_module, "eglDestroyContext");
    m_eglMakeCurrent = lyr_EglProc<PFNEGLMAKECURRENTPROC>(m_module, "eglMakeCurrent");
    m_eglGetCurrentContext = lyr_EglProc<PFNEGLGETCURRENTCONTEXTPROC>(m_module, "eglGetCurrentContext");
    m_eglGetCurrentSurface = lyr_EglProc<PFNEGLGETCURRENTSURFACEPROC>(m_module, "eglGetCurrentSurface");
    m_eglGetCurrentDisplay = lyr_EglProc<PFNEGLGETCURRENTDISPLAYPROC>(m_module, "eglGetCurrentDisplay");
    m_eglSwapBuffers = lyr_EglProc<PFNEGLSWAPBUFFERSPROC>(m_module, "eglSwapBuffers");
    m_eglGetProcAddress = lyr_EglProc<PFNEGLGETPROCADDRESSPROC>(m_module, "eglGetProcAddress");
    m_eglGetPlatformDisplay = nullptr;
    return HasRequired();
}

bool EglLibrary::HasRequired() const
{
    // The static context calls the first three without testing them, so they must be present.
    // Entries outside this list are tested where they are used.
    return m_eglGetError && m_eglGetDisplay && m_eglInitialize && m_eglGetProcAddress;
}

EglLibrary& EglLibrary::Instance()
{
    // Starts empty; the static context fills it on first need, and it then serves every later one
    // that has no override.
    static EglLibrary library;
    return library;
}

bool GlesLibrary::Init()
{
    return Init({u"libGLESv2", u"libGLESv2d"});
}

// Works like the EGL loader: it empties the table, takes the first module that loads and reports
// whether the required entries were found.
bool GlesLibrary::Init(std::initializer_list<const char16_t*> names)
{
    *this = GlesLibrary();
    m_module = lyr_LoadFirst(names);
    if (!m_module)
        return false;
    m_glBindTexture = lyr_EglProc<void (*)()>(m_module, "glBindTexture");
    m_glCreateShader = lyr_EglProc<void (*)()>(m_module, "glCreateShader");
    m_glClearDepthf = lyr_EglProc<void (*)()>(m_module, "glClearDepthf");
    // Optional: without it a context keeps the version it asked for.
    m_glGetString = lyr_EglProc<GetStringFn>(m_module, "glGetString");
    return HasRequired();
}

bool GlesLibrary::HasRequired() const
{
    return m_glBindTexture && m_glCreateShader && m_glClearDepthf;
}

GlesLibrary& GlesLibrary::Instance()
{
    static GlesLibrary library;
    return library;
}

// Hands back the previous pair so that the caller can restore it. The tables are not owned and
// must outlive the contexts made from them. A change affects static contexts created afterwards,
// and a pair with either pointer null is ignored as a whole.
EglLibraryOverride lyr_SetEglLibraryOverride(EglLibraryOverride tables)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    const EglLibraryOverride previous = g_override;
    g_override = tables;
    return previous;
}

std::vector<EGLint> ConfigAttributesFromFormat(const RenderingAreaFormat& format)
{
    // A negative size means unset and becomes 0, which asks EGL for no minimum.
    auto size = [](int value) { return value < 0 ? 0 : value; };
    const int samples = size(format.GetSamples());
    // The list has no EGL_NONE yet, so the caller can append more pairs and must then end it.
    // Samples of 4 give EGL_SAMPLES 4 with EGL_SAMPLE_BUFFERS 1; samples of -1 give 0 and 0.
    return {EGL_RED_SIZE,       size(format.GetRedBufferSize()),
            EGL_GREEN_SIZE,     size(format.GetGreenBufferSize()),
            EGL_BLUE_SIZE,      size(format.GetBlueBufferSize()),
            EGL_ALPHA_SIZE,     size(format.GetAlphaBufferSize()),
            EGL_DEPTH_SIZE,     size(format.GetDepthBufferSize()),
            EGL_STENCIL_SIZE,   size(format.GetStencilBufferSize()),
            EGL_SAMPLES,        samples,
            EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0};
}

// Relaxes the list by one step per call and returns false once no rule applies, which ends the
// caller's loop. The order sets what is given up first: multisampling, then alpha, stencil and
// depth. Red, green, blue, surface type and renderable type have no rule and always stay.
bool ReduceConfigAttributes(std::vector<EGLint>* list)
{
    std::vector<EGLint>& l = *list;
    std::ptrdiff_t i = lyr_FindAttribute(l, EGL_SWAP_BEHAVIOR);
    if (i >= 0)
        lyr_RemoveAt(l, i, 2); // not a reduction of its own: the rules go on
    i = lyr_FindAttribute(l, EGL_BUFFER_SIZE);
    // Only a buffer size of 16 is given up; another value stays in the list and the later rules go
    // on.
    if (i >= 0 && l[static_cast<std::size_t>(i) + 1] == 16) {
        lyr_RemoveAt(l, i, 2);
        return true;
    }
    i = lyr_FindAttribute(l, EGL_SAMPLES);
    if (i >= 0) {
        const EGLint samples = l[static_cast<std::size_t>(i) + 1];
        // Halves with a ceiling of 16: 64 goes to 16, then 8, 4, 2 and 1, and the call after that
        // drops the pair. A request of 0 is dropped at once.
        if (samples > 1)
            lyr_ReplaceAt(l, i + 1, samples / 2 < 16 ? samples / 2 : 16);
        else
            lyr_RemoveAt(l, i, 2);
        return true;
    }
    i = lyr_FindAttribute(l, EGL_SAMPLE_BUFFERS);
    if (i >= 0) {
        lyr_RemoveAt(l, i, 2);
        return true;
    }
    i = lyr_FindAttribute(l, EGL_ALPHA_SIZE);
    if (i >= 0) {
        lyr_RemoveAt(l, i, 2);
        // With alpha no longer requested, a demand for binding as an RGBA texture is turned into
        // one for RGB, which a later step can drop.
        const std::ptrdiff_t rgba = lyr_FindAttribute(l, EGL_BIND_TO_TEXTURE_RGBA);
        if (rgba >= 0) {
            lyr_ReplaceAt(l, rgba, EGL_BIND_TO_TEXTURE_RGB);
            lyr_ReplaceAt(l, rgba + 1, EGL_TRUE);
        }
        return true;
    }
    i = lyr_FindAttribute(l, EGL_STENCIL_SIZE);
    if (i >= 0) {
        lyr_LowerToOneOrDrop(l, i);
        return true;
    }
    i = lyr_FindAttribute(l, EGL_DEPTH_SIZE);
    if (i >= 0) {
        lyr_LowerToOneOrDrop(l, i);
        return true;
    }
    i = lyr_FindAttribute(l, EGL_BIND_TO_TEXTURE_RGB);
    if (i >= 0) {
        lyr_RemoveAt(l, i, 2);
        return true;
    }
    return false;
}

// Looks for a config whose colour sizes match exactly, relaxing the request after each failed
// pass. EGL treats the sizes as minimums and lists deeper colours first, so its first answer may
// have more bits than wanted. Without an exact match the first config of the earliest successful
// pass is returned, or null when no pass found one.
EGLConfig ChooseConfig(const EglLibrary& egl, EGLDisplay display, const RenderingAreaFormat& format)
{
    std::vector<EGLint> list = ConfigAttributesFromFormat(format);
    // The terminator must come last, as both EGL and the attribute search stop at it.
    list.insert(list.end(), {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE});
    if (!egl.m_eglChooseConfig)
        return nullptr;
    static constexpr EGLint kChannels[4] = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE};
    EGLConfig fallback = nullptr;
    // With alpha 8, depth 24, stencil 8 and no samples there are seven reductions and so at most
    // eight passes: samples, sample buffers and alpha each go in one step, stencil and depth in
    // two each.
    do {
        EGLint count = 0;
        // With a null array EGL only counts the matches. The continue jumps to the loop condition,
        // so an empty pass still reduces the list.
        if (!egl.m_eglChooseConfig(display, list.data(), nullptr, 0, &count) || count <= 0)
            continue;
        // Recomputed each pass because a reduction may have removed alpha. A channel wanted as 0
        // is not queried below, stays 0 in read and so accepts any size.
        EGLint wanted[4] = {};
        for (int c = 0; c < 4; ++c) {
            const std::ptrdiff_t at = lyr_FindAttribute(list, kChannels[c]);
            wanted[c] = at >= 0 ? list[static_cast<std::size_t>(at) + 1] : 0;
        }
        std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
        EGLint fetched = 0;
        if (!egl.m_eglChooseConfig(display, list.data(), configs.data(), count, &fetched))
            fetched = 0;
        // Keeps the loop inside the vector if more configs are reported than there was room for.
        if (fetched > count)
            fetched = count;
        // Set once, so it comes from the least reduced list that gave any config.
        if (!fallback && fetched > 0)
            fallback = configs[0];
        // Once per pass: a value read for one config stays for the next when a query fails.
        EGLint read[4] = {};
        for (EGLint n = 0; n < fetched; ++n) {
            const EGLConfig config = configs[static_cast<std::size_t>(n)];
            for (int c = 0; c < 4; ++c)
                if (wanted[c] != 0 && egl.m_eglGetConfigAttrib)
                    egl.m_eglGetConfigAttrib(display, config, kChannels[c], &read[c]);
            if (read[0] == wanted[0] && read[1] == wanted[1] && read[2] == wanted[2] && read[3] == wanted[3])
                return config;
        }
    } while (ReduceConfigAttributes(&list));
    return fallback;
}

} // namespace detail

using detail::EglLibrary;
using detail::GlesLibrary;

namespace {

// The tables of a context made without a static context: every entry point missing.
const EglLibrary& lyr_NoEgl()
{
    static const EglLibrary library;
    return library;
}
const GlesLibrary& lyr_NoGles()
{
    static const GlesLibrary library;
    return library;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Static context

WindowsEGLStaticContext* WindowsEGLStaticContext::Create()
{
    // Every failure returns null, so the caller gets either a static context with an initialised
    // display or nothing.
    WindowsContext* windowsContext = WindowsContext::GetInstance();
    const HDC deviceContext = windowsContext ? windowsContext->lyr_d().GetDisplayContext() : nullptr;
    if (!deviceContext)
        return nullptr;
    detail::EglLibraryOverride tables;
    {
        // Copied under the lock and used outside it, so loading the libraries does not hold up a
        // change of override.
        std::lock_guard<std::mutex> lock(detail::g_overrideLock);
        tables = detail::g_override;
    }
    const EglLibrary* egl = tables.m_egl;
    const GlesLibrary* gles = tables.m_gles;
    if (!egl || !gles) {
        // The libraries are never unloaded: a table filled once stays right, and is not written
        // again while contexts of an earlier static context may read it.
        EglLibrary& eglInstance = EglLibrary::Instance();
        if (!eglInstance.HasRequired() && !eglInstance.Init())
            return nullptr;
        GlesLibrary& glesInstance = GlesLibrary::Instance();
        if (!glesInstance.HasRequired() && !glesInstance.Init())
            return nullptr;
        egl = &eglInstance;
        gles = &glesInstance;
    }
    // Override tables have not been tested up to here, and the calls below use their entries
    // directly.
    if (!egl->HasRequired() || !gles->HasRequired())
        return nullptr;
    const EGLDisplay display = egl->m_eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(deviceContext));
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    EGLint major = 0;
    EGLint minor = 0;
    // The error is read only to clear it, so that a later eglGetError does not report this
    // failure.
    if (!egl->m_eglInitialize(display, &major, &minor)) {
        (void)egl->m_eglGetError();
        return nullptr;
    }
    return new WindowsEGLStaticContext(*egl, *gles, display);
}

// Stores the addresses of the tables, not copies, so they must outlive this object. The display
// must already be initialised, because the destructor terminates it.
WindowsEGLStaticContext::WindowsEGLStaticContext(const EglLibrary& egl, const GlesLibrary& gles, void* display)
    : m_egl(&egl), m_gles(&gles), m_display(display)
{
}

WindowsEGLStaticContext::~WindowsEGLStaticContext()
{
    if (m_display && m_egl->m_eglTerminate)
        m_egl->m_eglTerminate(m_display);
}

PlatformOpenGLContext* WindowsEGLStaticContext::CreateContext(OpenGLContext* context)
{
    // The cast gives null when there is no sharing context or it is of another kind; the new
    // context is then created unshared.
    auto* share = dynamic_cast<WindowsEGLContext*>(context->GetSharePlatformOpenGLContext());
    return new WindowsEGLContext(this, context->GetFormat(), share);
}

HMODULE WindowsEGLStaticContext::GetModuleHandle() const
{
    // This is the OpenGL ES module, not the EGL one.
    return m_gles->m_module;
}

void* WindowsEGLStaticContext::CreateWindowSurface(void* nativeWindow, void* nativeConfig, int* error)
{
    // Cleared first, so a null surface with error 0 means that no EGL error was obtained, for
    // instance because the entry point is missing.
    if (error)
        *error = 0;
    if (!m_egl->m_eglCreateWindowSurface)
        return nullptr;
    const EGLSurface surface = m_egl->m_eglCreateWindowSurface(
        m_display, nativeConfig, reinterpret_cast<EGLNativeWindowType>(nativeWindow), nullptr);
    if (surface == EGL_NO_SURFACE && error && m_egl->m_eglGetError)
        *error = m_egl->m_eglGetError();
    return surface;
}

void WindowsEGLStaticContext::DestroyWindowSurface(void* surface)
{
    if (surface && m_egl->m_eglDestroySurface)
        m_egl->m_eglDestroySurface(m_display, surface);
}

RenderingAreaFormat WindowsEGLStaticContext::FormatFromConfig(void* display, void* config,
                                                              const RenderingAreaFormat& reference) const
{
    // Zeroed so that a failed query, as with a null config, reads as size 0. The order matches
    // kSizes, and the setters below rely on it by index.
    EGLint sizes[7] = {};
    static constexpr EGLint kSizes[7] = {EGL_RED_SIZE,   EGL_GREEN_SIZE,   EGL_BLUE_SIZE, EGL_ALPHA_SIZE,
                                         EGL_DEPTH_SIZE, EGL_STENCIL_SIZE, EGL_SAMPLES};
    if (m_egl->m_eglGetConfigAttrib)
        for (int i = 0; i < 7; ++i)
            m_egl->m_eglGetConfigAttrib(display, config, kSizes[i], &sizes[i]);
    RenderingAreaFormat format;
    format.SetRenderableType(RenderingAreaFormat::RenderableOpenGLES);
    // A config says nothing about version, profile, options or swap interval, so these are carried
    // over from the request.
    format.SetVersion(reference.GetMajorVersion(), reference.GetMinorVersion());
    format.SetProfile(reference.GetProfile());
    format.SetOptions(reference.GetOptions());
    format.SetRedBufferSize(sizes[0]);
    format.SetGreenBufferSize(sizes[1]);
    format.SetBlueBufferSize(sizes[2]);
    format.SetAlphaBufferSize(sizes[3]);
    format.SetDepthBufferSize(sizes[4]);
    format.SetStencilBufferSize(sizes[5]);
    format.SetSamples(sizes[6]);
    format.SetSwapInterval(reference.GetSwapInterval());
    // The queries may leave an error (a null config) that must not reach the next caller.
    if (m_egl->m_eglGetError)
        (void)m_egl->m_eglGetError();
    return format;
}

// ---------------------------------------------------------------------------------------------
// Contexts

WindowsEGLContext::WindowsEGLContext(WindowsEGLStaticContext* staticContext, const RenderingAreaFormat& format,
                                     WindowsEGLContext* share)
    : m_staticContext(staticContext), m_egl(staticContext ? &staticContext->GetEglLibrary() : &lyr_NoEgl()),
      m_gles(staticContext ? &staticContext->GetGlesLibrary() : &lyr_NoGles()), m_format(format)
{
    // Such a context keeps the empty tables, whose null entries turn the later EGL calls into
    // no-ops.
    if (!m_staticContext)
        return;
    Create(format, share);
}

// The steps depend on each other: the config gives the format, the format gives the client version
// in the attributes, and the API must be bound before eglCreateContext, which creates a context
// for whichever API is current.
void WindowsEGLContext::Create(const RenderingAreaFormat& requested, WindowsEGLContext* share)
{
    const EglLibrary& egl = *m_egl;
    m_api = EGL_OPENGL_ES_API;
    // Matches no valid interval, so the first make-current with an interval of 0 or more applies
    // it.
    m_swapInterval = -1;
    m_display = m_staticContext->GetDisplay();
    m_config = detail::ChooseConfig(egl, m_display, requested);
    m_format = m_staticContext->FormatFromConfig(m_display, m_config, requested);
    m_shareContext = share ? share->m_eglContext : nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, m_format.GetMajorVersion(), EGL_NONE};
    BindApi();
    if (!egl.m_eglCreateContext)
        return;
    m_eglContext = egl.m_eglCreateContext(m_display, m_config, m_shareContext, attributes);
    // Sharing can be refused, for example when the configs are incompatible. A second try without
    // it gives a usable context, and the cleared m_shareContext records that nothing is shared.
    if (m_eglContext == EGL_NO_CONTEXT && m_shareContext) {
        m_shareContext = nullptr;
        m_eglContext = egl.m_eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
    }
    // Stored as null, which is what the other methods test, and the pending error is cleared.
    if (m_eglContext == EGL_NO_CONTEXT) {
        m_eglContext = nullptr;
        if (egl.m_eglGetError)
            (void)egl.m_eglGetError();
        return;
    }
    LearnVersion();
}

// Replaces the requested version with the one the driver reports. glGetString needs a current
// context, so the new one is bound to a tiny off-screen surface and the thread's previous binding
// is put back afterwards. If a step fails, the format keeps what it had.
void WindowsEGLContext::LearnVersion()
{
    const EglLibrary& egl = *m_egl;
    if (!egl.m_eglCreatePbufferSurface || !egl.m_eglMakeCurrent)
        return;
    const EGLint attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_LARGEST_PBUFFER, EGL_FALSE, EGL_NONE};
    const EGLSurface pbuffer = egl.m_eglCreatePbufferSurface(m_display, m_config, attributes);
    if (pbuffer == EGL_NO_SURFACE)
        return;
    // eglMakeCurrent needs a valid display even to release a context. When nothing was current,
    // restoring with our own display and no context leaves the thread as it was.
    EGLDisplay previousDisplay = egl.m_eglGetCurrentDisplay ? egl.m_eglGetCurrentDisplay() : EGL_NO_DISPLAY;
    if (previousDisplay == EGL_NO_DISPLAY)
        previousDisplay = m_display;
    const EGLContext previousContext = egl.m_eglGetCurrentContext ? egl.m_eglGetCurrentContext() : EGL_NO_CONTEXT;
    const EGLSurface previousDraw =
        egl.m_eglGetCurrentSurface ? egl.m_eglGetCurrentSurface(EGL_DRAW) : EGL_NO_SURFACE;
    const EGLSurface previousRead =
        egl.m_eglGetCurrentSurface ? egl.m_eglGetCurrentSurface(EGL_READ) : EGL_NO_SURFACE;
    if (egl.m_eglMakeCurrent(m_display, pbuffer, pbuffer, m_eglContext)) {
        const GlesLibrary& gles = *m_gles;
        const unsigned char* text = gles.m_glGetString ? gles.m_glGetString(0x1F02) : nullptr; // GL_VERSION
        int major = 0;
        int minor = 0;
        // An unreadable version string leaves the requested version in place, while profile and
        // options are reset either way.
        if (text &&
            PlatformOpenGLContext::ParseOpenGLVersion(String(reinterpret_cast<const char*>(text)), major, minor))
            m_format.SetVersion(major, minor);
        m_format.SetProfile(RenderingAreaFormat::ProfileNone);
        m_format.SetOptions(0);
        // Restored before the surface is destroyed, because EGL puts off destroying a surface that
        // is still current.
        egl.m_eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    }
    if (egl.m_eglDestroySurface)
        egl.m_eglDestroySurface(m_display, pbuffer);
}

WindowsEGLContext::~WindowsEGLContext()
{
    DropContext();
}

// EGL keeps the current API per thread, and other code may have changed it, so it is bound again
// before each group of calls.
void WindowsEGLContext::BindApi() const
{
    const EglLibrary& egl = *m_egl;
    if (egl.m_eglBindAPI)
        egl.m_eglBindAPI(m_api);
}

void WindowsEGLContext::DropContext()
{
    if (!m_eglContext)
        return;
    const EglLibrary& egl = *m_egl;
    if (egl.m_eglDestroyContext)
        egl.m_eglDestroyContext(m_display, m_eglContext);
    // A null handle makes MakeCurrent and SwapBuffers give up early and a second drop harmless.
    // Only the constructor creates an EGL context, so this object stays without one from here on.
    m_eglContext = nullptr;
}

bool WindowsEGLContext::MakeCurrent(PlatformRenderingArea* surface)
{
    if (!surface || !surface->GetRenderingArea())
        return false;
    if (!surface->GetRenderingArea()->IsSupportsOpenGL())
        lyr_Assert("surface->GetRenderingArea()->IsSupportsOpenGL()", __FILE__, __LINE__);
    // Only native windows of this platform can supply an EGL surface; other rendering areas are
    // refused.
    auto* window = dynamic_cast<WindowsWindow*>(surface);
    if (!window || !m_eglContext)
        return false;
    const EglLibrary& egl = *m_egl;
    BindApi();
    int error = 0;
    // The window supplies the surface for this config, so it has to be the config the context was
    // created with.
    void* eglSurface = window->GetSurface(m_config, &error);
    if (!eglSurface) {
        // EGL_BAD_ACCESS is treated like a lost context here; other errors keep the context, so a
        // later call can succeed.
        if (error == EGL_CONTEXT_LOST || error == EGL_BAD_ACCESS)
            DropContext();
        return false;
    }
    // Skips a costly rebind when context, display and both surfaces are already current. If one of
    // the queries is missing, the test fails and the rebind is done.
    if (egl.m_eglGetCurrentContext && egl.m_eglGetCurrentDisplay && egl.m_eglGetCurrentSurface &&
        egl.m_eglGetCurrentContext() == m_eglContext && egl.m_eglGetCurrentDisplay() == m_display &&
        egl.m_eglGetCurrentSurface(EGL_READ) == eglSurface && egl.m_eglGetCurrentSurface(EGL_DRAW) == eglSurface)
        return true;
    const bool made = egl.m_eglMakeCurrent && egl.m_eglMakeCurrent(m_display, eglSurface, eglSurface, m_eglContext);
    if (made) {
        // eglSwapInterval acts on the current context, so it has to follow a successful
        // make-current. The last value is remembered: going from -1 to 1 makes the call, a second
        // 1 does not, and a negative request leaves the interval alone.
        const int interval = window->GetFormat().GetSwapInterval();
        if (interval >= 0 && interval != m_swapInterval) {
            m_swapInterval = interval;
            if (egl.m_eglSwapInterval)
                egl.m_eglSwapInterval(m_display, interval);
        }
    } else if (egl.m_eglGetError && egl.m_eglGetError() == EGL_CONTEXT_LOST) {
        DropContext();
        // The next make-current makes a new surface.
        window->InvalidateRenderingArea();
    }
    return made;
}

void WindowsEGLContext::DoneCurrent()
{
    const EglLibrary& egl = *m_egl;
    BindApi();
    // Passing no surfaces and no context releases whatever is current on this thread for the bound
    // API.
    if (egl.m_eglMakeCurrent)
        egl.m_eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void WindowsEGLContext::SwapBuffers(PlatformRenderingArea* surface)
{
    auto* window = dynamic_cast<WindowsWindow*>(surface);
    if (!window || !m_eglContext)
        return;
    const EglLibrary& egl = *m_egl;
    BindApi();
    int error = 0;
    void* eglSurface = window->GetSurface(m_config, &error);
    if (!eglSurface) {
        // Narrower than in MakeCurrent: just a lost context is dropped here.
        if (error == EGL_CONTEXT_LOST)
            DropContext();
        return;
    }
    // The chain reads the error only after a swap that failed, so a successful one does not
    // consume an error meant for someone else.
    if (egl.m_eglSwapBuffers && !egl.m_eglSwapBuffers(m_display, eglSurface) && egl.m_eglGetError &&
        egl.m_eglGetError() == EGL_CONTEXT_LOST)
        DropContext();
}

// Asks eglGetProcAddress first and the module's exports last, since EGL implementations may return
// null for core functions that the library exports directly. Returns null when neither knows the
// name.
GLFunctionPointer WindowsEGLContext::GetProcAddress(const std::string& name) const
{
    const EglLibrary& egl = *m_egl;
    BindApi();
    if (egl.m_eglGetProcAddress) {
        // ES 2 has these only as ANGLE's extensions.
        if (m_format.GetMajorVersion() < 3 &&
            (name == "glBlitFramebuffer" || name == "glRenderbufferStorageMultisample"))
            if (GLFunctionPointer entry = egl.m_eglGetProcAddress((name + "ANGLE").c_str()))
                return entry;
        if (GLFunctionPointer entry = egl.m_eglGetProcAddress(name.c_str()))
            return entry;
    }
    const GlesLibrary& gles = *m_gles;
    // A table filled from an override or left empty may have no module to search.
    if (!gles.m_module)
        return nullptr;
    // The leading :: selects the Win32 function; without it the name would mean this method.
    return reinterpret_cast<GLFunctionPointer>(
        reinterpret_cast<void (*)()>(::GetProcAddress(gles.m_module, name.c_str())));
}

} // namespace LYR
