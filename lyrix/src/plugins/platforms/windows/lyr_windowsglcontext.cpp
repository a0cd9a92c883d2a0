/*
 * Runs desktop OpenGL contexts over WGL. One process-wide table holds the entry points of the
 * loaded OpenGL library; a static context reads the driver's strings and WGL extensions through a
 * context that is current, making a temporary one on a dummy window if needed. Each platform
 * context then either adopts a native handle or picks a pixel format, creates its own context on
 * another dummy window and reads back what it obtained. Real windows join in MakeCurrent, which
 * gives them the same pixel format and keeps their device contexts until DoneCurrent. The table
 * must be filled before anything else here is used.
 */
#include "plugins/platforms/windows/lyr_windowsglcontext_p.h"

#include "opengl/lyr_openglcontext.h"
#include "plugins/platforms/windows/lyr_wglattributes_p.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "viewer/lyr_platformrenderingarea.h"

#include <w32/libloader.h>
#include <w32/winuser.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace LYR {

namespace {

constexpr GLenum kWglGlDepthBits = 0x0D56;
constexpr GLenum kWglGlVendor = 0x1F00;
constexpr GLenum kWglGlRenderer = 0x1F01;
constexpr GLenum kWglGlVersion = 0x1F02;
constexpr GLenum kWglGlExtensions = 0x1F03;
constexpr GLenum kWglGlNumExtensions = 0x821D;
constexpr GLenum kWglGlContextFlags = 0x821E;
constexpr GLenum kWglGlContextProfileMask = 0x9126;
constexpr GLenum kWglGlResetNotificationStrategy = 0x8256;
constexpr GLint kWglGlLoseContextOnReset = 0x8252;
// These bits belong to two separate masks, so equal values do not clash: the forward-compatible
// and debug bits are tested in the context flags, the core and compatibility bits in the profile
// mask.
constexpr GLint kWglGlForwardCompatibleBit = 0x1;
constexpr GLint kWglGlDebugBit = 0x2;
constexpr GLint kWglGlCoreProfileBit = 0x1;
constexpr GLint kWglGlCompatibilityProfileBit = 0x2;
// GL errors left by a query the context does not know are cleared, at most this many.
constexpr int kWglMaxErrorsDrained = 16;

const char* const kWglDummyClassName = "LyrixOpenGLDummyWindow";
const char16_t* const kWglDummyWindowName = u"OpenGLDummyWindow";

using WglGetStringFn = const GLubyte*(APIENTRY*)(GLenum);
using WglGetStringiFn = const GLubyte*(APIENTRY*)(GLenum, GLuint);
using WglGetIntegervFn = void(APIENTRY*)(GLenum, GLint*);
using WglGetErrorFn = GLenum(APIENTRY*)();

// Shared by every context in the process. WglLibrary::Init is the writer and the rest of the code
// reads it, through WglLibrary::Get or directly. Entries may be null, so callers test those that
// Init does not insist on.
WglLibrary g_lyrWglLibrary;

template <class T>
void lyr_WglStore(T& target, const T& value)
{
    // Unchanged entries are not written again: contexts of an earlier load may be reading them.
    if (!(target == value))
        target = value;
}

// Entry points arrive untyped; the cast goes through void (*)() as the loader's does.
template <class Fn, class Proc>
Fn lyr_WglFunction(Proc proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

template <class Fn>
Fn lyr_WglResolve(HMODULE module, const char* name)
{
    return lyr_WglFunction<Fn>(::GetProcAddress(module, name));
}

// Copies the driver's text, so the result stays usable after the context is gone. A missing
// glGetString and a null answer, as when no context is current, both give an empty string.
std::string lyr_WglString(GLenum name)
{
    const auto getString = reinterpret_cast<WglGetStringFn>(g_lyrWglLibrary.m_standard[WglLibrary::GlGetString]);
    const GLubyte* text = getString ? getString(name) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

GLint lyr_WglInteger(GLenum name)
{
    // The initial 0 is the answer when glGetIntegerv is missing or rejects the name, since a
    // rejected query leaves the variable alone. Callers rely on this: 0 has no flag bits set and
    // equals no strategy constant.
    GLint value = 0;
    if (const auto getIntegerv =
            reinterpret_cast<WglGetIntegervFn>(g_lyrWglLibrary.m_standard[WglLibrary::GlGetIntegerv]))
        getIntegerv(name, &value);
    return value;
}

// The limit ends the loop even where glGetError keeps returning an error and never reports 0.
void lyr_WglDrainErrors()
{
    const auto getError = reinterpret_cast<WglGetErrorFn>(g_lyrWglLibrary.m_standard[WglLibrary::GlGetError]);
    if (!getError)
        return;
    for (int i = 0; i < kWglMaxErrorsDrained && getError() != 0; ++i) {
    }
}

// The message-only window the creation code works on, with its device context.
class WglDummyWindow
{
public:
    // Either step may fail without an exception: with no WindowsContext or no window the device
    // context stays null, and users of the class test GetHdc for that.
    WglDummyWindow()
    {
        if (WindowsContext* context = WindowsContext::GetInstance())
            m_hwnd = context->lyr_d().CreateDummyWindow(kWglDummyClassName, kWglDummyWindowName, nullptr,
                                                        WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        if (m_hwnd)
            m_hdc = GetDC(m_hwnd);
    }
    ~WglDummyWindow()
    {
        // The device context is released while its window still exists; destroying the window
        // first would leave ReleaseDC with a dead handle.
        if (m_hdc)
            ReleaseDC(m_hwnd, m_hdc);
        if (m_hwnd)
            ::DestroyWindow(m_hwnd);
    }
    // Not copyable, because two copies would release and destroy the same handles.
    WglDummyWindow(const WglDummyWindow&) = delete;
    WglDummyWindow& operator=(const WglDummyWindow&) = delete;

    [[nodiscard]] HDC GetHdc() const { return m_hdc; }

private:
    HWND m_hwnd = nullptr;
    HDC m_hdc = nullptr;
};

// Matches whole space-separated names only. In "GL_ARB_multisample_x GL_ARB_multisample" the hit
// at 0 is followed by '_' and rejected; the search resumes at 1, finds the name at 21, and 21 + 18
// equals the length 39, so the result is true.
bool lyr_WglHasExtensionName(const std::string& names, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t at = names.find(name); at != std::string::npos; at = names.find(name, at + 1)) {
        const bool startsWord = at == 0 || names[at - 1] == ' ';
        const bool endsWord = at + length == names.size() || names[at + length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// WglLibrary

const char* const WglLibrary::kStandardNames[WglLibrary::kStandardCount] = {"glBindTexture",
                                                                            "glBlendFunc",
                                                                            "glClear",
                                                                            "glClearColor",
                                                                            "glClearStencil",
                                                                            "glColorMask",
                                                                            "glCopyTexImage2D",
                                                                            "glCopyTexSubImage2D",
                                                                            "glCullFace",
                                                                            "glDeleteTextures",
                                                                            "glDepthFunc",
                                                                            "glDepthMask",
                                                                            "glDisable",
                                                                            "glDrawArrays",
                                                                            "glDrawElements",
                                                                            "glEnable",
                                                                            "glFinish",
                                                                            "glFlush",
                                                                            "glFrontFace",
                                                                            "glGenTextures",
                                                                            "glGetBooleanv",
                                                                            "glGetError",
                                                                            "glGetFloatv",
                                                                            "glGetIntegerv",
                                                                            "glGetString",
                                                                            "glGetTexParameterfv",
                                                                            "glGetTexParameteriv",
                                                                            "glHint",
                                                                            "glIsEnabled",
                                                                            "glIsTexture",
                                                                            "glLineWidth",
                                                                            "glPixelStorei",
                                                                            "glPolygonOffset",
                                                                            "glReadPixels",
                                                                            "glScissor",
                                                                            "glStencilFunc",
                                                                            "glStencilMask",
                                                                            "glStencilOp",
                                                                            "glTexImage2D",
                                                                            "glTexParameterf",
                                                                            "glTexParameterfv",
                                                                            "glTexParameteri",
                                                                            "glTexParameteriv",
                                                                            "glTexSubImage2D",
                                                                            "glViewport",
                                                                            "glClearDepth",
                                                                            "glDepthRange"};

// Loads the library and fills the shared table from it. A failed load leaves the table as it was,
// whereas a library lacking one of the three entry points tested at the end has already been
// written into it. The module is not unloaded here, as the stored pointers lead into it.
bool WglLibrary::Init(bool software)
{
    const char* name = software ? "opengl32sw.dll" : "opengl32.dll";
    const HMODULE module = LoadLibraryA(name);
    if (!module)
        return false;
    // The system library is loaded as well, but its result is ignored and the table takes nothing
    // from it: all entry points below are resolved from the software module.
    if (software)
        (void)LoadLibraryA("opengl32.dll");

    WglLibrary& t = g_lyrWglLibrary;
    lyr_WglStore(t.m_module, module);
    lyr_WglStore(t.m_notSystemLibrary, software);
    lyr_WglStore(t.m_wglCreateContext, lyr_WglResolve<CreateContextFn>(module, "wglCreateContext"));
    lyr_WglStore(t.m_wglDeleteContext, lyr_WglResolve<DeleteContextFn>(module, "wglDeleteContext"));
    lyr_WglStore(t.m_wglGetCurrentContext, lyr_WglResolve<GetCurrentContextFn>(module, "wglGetCurrentContext"));
    lyr_WglStore(t.m_wglGetCurrentDC, lyr_WglResolve<GetCurrentDCFn>(module, "wglGetCurrentDC"));
    lyr_WglStore(t.m_wglGetProcAddress, lyr_WglResolve<GetProcAddressFn>(module, "wglGetProcAddress"));
    lyr_WglStore(t.m_wglMakeCurrent, lyr_WglResolve<MakeCurrentFn>(module, "wglMakeCurrent"));
    lyr_WglStore(t.m_wglShareLists, lyr_WglResolve<ShareListsFn>(module, "wglShareLists"));
    lyr_WglStore(t.m_wglSwapBuffers, lyr_WglResolve<SwapBuffersFn>(module, "wglSwapBuffers"));
    lyr_WglStore(t.m_wglSetPixelFormat, lyr_WglResolve<SetPixelFormatFn>(module, "wglSetPixelFormat"));
    // The position in kStandardNames is the index into m_standard, so the names must stay in the
    // order of the enumerators, such as GlGetString, that other code indexes with. A name inserted
    // in only one of the two would shift every later function.
    for (int i = 0; i < kStandardCount; ++i)
        lyr_WglStore(t.m_standard[i], lyr_WglResolve<GLFunctionPointer>(module, kStandardNames[i]));
    // Only these three entries are required for success. The others may be null, which is why the
    // code below tests many of them before calling.
    return t.m_wglCreateContext && t.m_standard[GlBindTexture] && t.m_standard[GlClearDepth];
}

const WglLibrary& WglLibrary::Get()
{
    return g_lyrWglLibrary;
}

// The system library goes through GDI. Another library has to be called through its own export,
// because GDI would not set the format in that library; without the export the call fails.
bool WglLibrary::SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* descriptor) const
{
    if (m_notSystemLibrary)
        return m_wglSetPixelFormat && m_wglSetPixelFormat(hdc, format, descriptor);
    return ::SetPixelFormat(hdc, format, descriptor);
}

// Splits in the same way as SetPixelFormat: the library's own export for a library other than the
// system's, GDI otherwise. False when the export is missing.
bool WglLibrary::SwapBuffers(HDC hdc) const
{
    if (m_notSystemLibrary)
        return m_wglSwapBuffers && m_wglSwapBuffers(hdc);
    return ::SwapBuffers(hdc);
}

// ---------------------------------------------------------------------------------------
// Free functions

WglContextFormat CurrentContextFormat()
{
    // Describes whichever context is current on the calling thread, so the caller makes the right
    // one current first. The version is packed as major * 256 + minor: "3.2" gives 3 * 256 + 2 =
    // 770 = 0x302. Text that is empty or does not parse leaves the version as constructed.
    WglContextFormat result;
    int major = 0;
    int minor = 0;
    const std::string versionText = lyr_WglString(kWglGlVersion);
    if (!versionText.empty() &&
        PlatformOpenGLContext::ParseOpenGLVersion(String(versionText.c_str()), major, minor))
        result.version = major * 256 + minor;
    result.profile = RenderingAreaFormat::ProfileNone;
    result.options = 0;
    // Context flags arrived with OpenGL 3.0, so older contexts are not queried. A 2.1 context is
    // 0x201, below 0x300: it reports the deprecated functions as available, no profile, and leaves
    // no query error behind.
    if (result.version < 0x300) {
        result.options = RenderingAreaFormat::OptionDeprecatedFunctions;
        return result;
    }
    const GLint flags = lyr_WglInteger(kWglGlContextFlags);
    // Deprecated functions count as available unless the context is forward compatible. With flags
    // 0x2 the result has both the deprecated-functions and the debug option; with 0x3 only the
    // debug option.
    if ((flags & kWglGlForwardCompatibleBit) == 0)
        result.options |= RenderingAreaFormat::OptionDeprecatedFunctions;
    if (flags & kWglGlDebugBit)
        result.options |= RenderingAreaFormat::OptionDebugContext;
    if (lyr_WglInteger(kWglGlResetNotificationStrategy) == kWglGlLoseContextOnReset)
        result.options |= RenderingAreaFormat::OptionResetNotification;
    // The profile mask exists from OpenGL 3.2 on. A 3.1 context is 0x301 and keeps ProfileNone, as
    // does a later one that sets neither bit.
    if (result.version >= 0x302) {
        const GLint mask = lyr_WglInteger(kWglGlContextProfileMask);
        if (mask & kWglGlCoreProfileBit)
            result.profile = RenderingAreaFormat::ProfileCore;
        else if (mask & kWglGlCompatibilityProfileBit)
            result.profile = RenderingAreaFormat::ProfileCompatibility;
    }
    // The reset-strategy query is unknown to contexts without robustness.
    lyr_WglDrainErrors();
    return result;
}

// Creates a plain context for the device context without making it current; the caller makes it
// current and deletes it. Null when there is no device context, the entry point is missing, or no
// pixel format can be chosen and set. It gives the window its pixel format, which Windows lets a
// window receive only once.
HGLRC CreateDummyContext(HDC hdc)
{
    const WglLibrary& library = WglLibrary::Get();
    if (!hdc || !library.m_wglCreateContext)
        return nullptr;
    PIXELFORMATDESCRIPTOR descriptor;
    // Zeroing leaves the colour, depth and stencil sizes unrequested, so ChoosePixelFormat is free
    // to match on the flags and the RGBA type alone.
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    const int format = ChoosePixelFormat(hdc, &descriptor);
    if (format <= 0 || !library.SetPixelFormat(hdc, format, &descriptor))
        return nullptr;
    return library.m_wglCreateContext(hdc);
}

HGLRC CreateContextArb(const OpenGLStaticContext& staticContext, HDC hdc, const RenderingAreaFormat& format,
                       const WglAdditionalFormat& additional, HGLRC share)
{
    (void)additional;
    // HasExtensions covers m_createContextAttribs, so past this test the pointer can be called. A
    // null result, here or from the driver, makes CreateOwn turn to the plain wglCreateContext.
    if (!staticContext.HasExtensions())
        return nullptr;
    // The list must stay alive during the call, which gets only a pointer to its data. The static
    // context's default format goes in beside the requested one, so the attributes can depend on
    // what the driver offers by default.
    const std::vector<int> attributes = lyr_WglContextAttributes(format, staticContext.m_defaultFormat);
    return staticContext.m_createContextAttribs(hdc, share, attributes.data());
}

// Bundles the format calls for one device context, so the choosing code needs no handle of its
// own. The functions hold a copy of the handle and work only until it is released; CreateOwn uses
// them while its dummy window lives.
WglPixelFormatCalls lyr_WglCallsFor(const OpenGLStaticContext& staticContext, HDC hdc)
{
    WglPixelFormatCalls calls;
    // Without the extension chooseArb stays empty and must not be called. With it, at most one
    // format is asked for, so one int is enough for the result.
    if (const auto choose = staticContext.m_choosePixelFormat)
        calls.chooseArb = [choose, hdc](const int* attributes, int* format, UINT* count) {
            return choose(hdc, attributes, nullptr, 1, format, count) != FALSE;
        };
    // A null descriptor is passed on with size 0; DescribePixelFormat then fills nothing and
    // returns the highest pixel format index of the device context.
    calls.describe = [hdc](int format, PIXELFORMATDESCRIPTOR* descriptor) {
        return DescribePixelFormat(hdc, format, descriptor ? sizeof *descriptor : 0, descriptor);
    };
    calls.chooseGdi = [hdc](const PIXELFORMATDESCRIPTOR& descriptor) {
        return ChoosePixelFormat(hdc, &descriptor);
    };
    return calls;
}

// ---------------------------------------------------------------------------------------
// OpenGLStaticContext

OpenGLStaticContext* OpenGLStaticContext::Create(bool software)
{
    // The table has to be filled first, since everything below reads it. The caller owns the
    // returned object. Null is returned only when Init fails: if the temporary context cannot be
    // made, the object still comes back, with whatever could be read.
    if (!WglLibrary::Init(software))
        return nullptr;
    const WglLibrary& library = WglLibrary::Get();

    // A temporary context makes the strings and the entry points readable.
    HGLRC previousContext = library.m_wglGetCurrentContext ? library.m_wglGetCurrentContext() : nullptr;
    HDC previousDC = nullptr;
    std::unique_ptr<WglDummyWindow> dummy;
    HGLRC dummyContext = nullptr;
    // A context already current on this thread is used as it is and left untouched. The dummy
    // window and its context are made only when there is none, and `dummy` later tells whether
    // there is something to undo.
    if (!previousContext) {
        previousDC = library.m_wglGetCurrentDC ? library.m_wglGetCurrentDC() : nullptr;
        dummy = std::make_unique<WglDummyWindow>();
        dummyContext = CreateDummyContext(dummy->GetHdc());
        if (dummyContext && library.m_wglMakeCurrent)
            library.m_wglMakeCurrent(dummy->GetHdc(), dummyContext);
    }

    auto* result = new OpenGLStaticContext;
    result->m_vendor = lyr_WglString(kWglGlVendor);
    result->m_renderer = lyr_WglString(kWglGlRenderer);
    result->m_extensionNames = lyr_WglString(kWglGlExtensions);
    // Compares whole names, so an extension that merely begins with this text does not switch
    // sample buffers on.
    if (lyr_WglHasExtensionName(result->m_extensionNames, "GL_ARB_multisample"))
        result->m_extensions |= SampleBuffers;
    result->m_defaultFormat = CurrentContextFormat();
    // wglGetProcAddress answers for the current context, so these lookups have to come before the
    // temporary context is taken away. A driver without an extension leaves its pointer null,
    // which HasExtensions and the swap interval code test.
    if (library.m_wglGetProcAddress) {
        const auto resolve = [&library](const char* name) { return library.m_wglGetProcAddress(name); };
        result->m_getPixelFormatAttribiv =
            lyr_WglFunction<GetPixelFormatAttribivFn>(resolve("wglGetPixelFormatAttribivARB"));
        result->m_choosePixelFormat = lyr_WglFunction<ChoosePixelFormatFn>(resolve("wglChoosePixelFormatARB"));
        result->m_createContextAttribs =
            lyr_WglFunction<CreateContextAttribsFn>(resolve("wglCreateContextAttribsARB"));
        result->m_swapInterval = lyr_WglFunction<SwapIntervalFn>(resolve("wglSwapIntervalEXT"));
        result->m_getSwapInterval = lyr_WglFunction<GetSwapIntervalFn>(resolve("wglGetSwapIntervalEXT"));
    }

    if (dummy) {
        // The thread's earlier state is restored first, so neither the window's device context nor
        // the temporary context is still current when they are released and deleted. The previous
        // context is null on this path, so the thread ends up without one, as before.
        if (library.m_wglMakeCurrent)
            library.m_wglMakeCurrent(previousDC, previousContext);
        dummy.reset();
        if (dummyContext && library.m_wglDeleteContext)
            library.m_wglDeleteContext(dummyContext);
    }
    return result;
}

OpenGLStaticContext::~OpenGLStaticContext() = default;

// The new object keeps pointers to this static context and to the library context and uses both
// later, so they have to outlive it. The caller owns the result, which may hold no rendering
// context if creation failed.
PlatformOpenGLContext* OpenGLStaticContext::CreateContext(OpenGLContext* context)
{
    return new WindowsGLContext(this, context);
}

HMODULE OpenGLStaticContext::GetModuleHandle() const
{
    return WglLibrary::Get().m_module;
}

// True only for the system library; with the software library loaded the answer is false.
bool OpenGLStaticContext::SupportsThreadedOpenGL() const
{
    return !WglLibrary::Get().m_notSystemLibrary;
}

// The three are useful only together: one chooses a format, one reads back what it provides, one
// creates the context from attributes. If any is missing, CreateOwn uses the GDI route throughout.
bool OpenGLStaticContext::HasExtensions() const
{
    return m_getPixelFormatAttribiv && m_choosePixelFormat && m_createContextAttribs;
}

// ---------------------------------------------------------------------------------------
// WindowsGLContext

WindowsGLContext::WindowsGLContext(OpenGLStaticContext* staticContext, OpenGLContext* context)
    : m_staticContext(staticContext), m_context(context)
{
    // Without either object nothing is adopted or created, and MakeCurrent then fails because
    // there is no rendering context.
    if (!m_staticContext || !m_context)
        return;
    // A native handle already set on the library context means that its context is to be wrapped;
    // it must point to a WglNativeHandle, as the cast is unchecked. Otherwise a context is made,
    // and CreateOwn sets the handle itself.
    if (const auto* handle = static_cast<const WglNativeHandle*>(m_context->GetNativeHandle()))
        Adopt(*handle);
    else
        CreateOwn();
}

WindowsGLContext::~WindowsGLContext()
{
    const WglLibrary& library = WglLibrary::Get();
    // An adopted context belongs to whoever supplied it, so only an owned one is deleted.
    if (m_ownsContext && m_renderingContext && library.m_wglDeleteContext)
        library.m_wglDeleteContext(m_renderingContext);
    // Covers windows made current since the last DoneCurrent, whose device contexts are still
    // held.
    for (const WindowEntry& entry : m_windowContexts)
        ReleaseDC(entry.m_window, entry.m_hdc);
    m_windowContexts.clear();
    // CreateOwn may have pointed the library context at a member of this object, so that pointer
    // is withdrawn before the member dies. A handle supplied from outside has another address and
    // stays.
    if (m_context && m_context->GetNativeHandle() == &m_nativeHandle)
        m_context->SetNativeHandle(nullptr);
}

// Wraps a foreign context together with the window it was made for. The window must already have a
// pixel format, which is read rather than set, and the context must be able to become current on
// it. On failure the rendering context is reset to null and ownership is left unchanged, so the
// foreign context is not touched later.
void WindowsGLContext::Adopt(const WglNativeHandle& handle)
{
    if (!handle.m_context || !handle.m_window)
        return;
    const HDC hdc = GetDC(handle.m_window);
    if (!hdc)
        return;
    bool success = false;
    m_pixelFormat = GetPixelFormat(hdc);
    if (m_pixelFormat > 0 &&
        DescribePixelFormat(hdc, m_pixelFormat, sizeof m_obtainedDescriptor, &m_obtainedDescriptor) != 0) {
        // The descriptor supplies the buffer sizes first; UpdateObtainedParameters then adds
        // version, profile and options. It makes m_renderingContext current, so that member is set
        // before the call.
        m_obtainedFormat = FormatFromPixelFormatDescriptor(m_obtainedDescriptor, nullptr);
        m_renderingContext = handle.m_context;
        success = UpdateObtainedParameters(hdc, nullptr);
    }
    ReleaseDC(handle.m_window, hdc);
    if (success)
        m_ownsContext = false;
    else
        m_renderingContext = nullptr;
}

// Makes a context in steps: choose a format, through the extensions if possible and else through
// GDI, set it on a dummy window, create the context, read back its real parameters. Any step that
// fails leaves m_renderingContext null.
void WindowsGLContext::CreateOwn()
{
    const WglLibrary& library = WglLibrary::Get();
    RenderingAreaFormat requested = m_context->GetFormat();
    // An unspecified type is taken as desktop OpenGL; any other explicit type, such as OpenGL ES,
    // is declined here.
    if (requested.GetRenderableType() == RenderingAreaFormat::RenderableDefault)
        requested.SetRenderableType(RenderingAreaFormat::RenderableOpenGL);
    if (requested.GetRenderableType() != RenderingAreaFormat::RenderableOpenGL)
        return;

    static std::once_flag s_firstContext;
    std::call_once(s_firstContext, [] { (void)lyr_WglInteger(kWglGlDepthBits); });

    // The window lives only until this method returns. The context survives it, because WGL ties a
    // context to a pixel format rather than to one window; MakeCurrent gives real windows the same
    // format.
    WglDummyWindow dummy;
    const HDC hdc = dummy.GetHdc();
    if (!hdc)
        return;

    WglAdditionalFormat additional{WglAdditionalFormat::DirectRendering, 0};
    const WglPixelFormatCalls calls = lyr_WglCallsFor(*m_staticContext, hdc);
    if (m_staticContext->HasExtensions()) {
        m_pixelFormat = ChoosePixelFormatArb(calls, true, m_staticContext->HasSampleBuffers(), requested,
                                             additional, &m_obtainedDescriptor);
        if (m_pixelFormat > 0) {
            const auto query = m_staticContext->m_getPixelFormatAttribiv;
            const int index = m_pixelFormat;
            m_obtainedFormat = FormatFromPixelFormatArb(
                [query, hdc, index](UINT count, const int* attributes, int* values) {
                    return query(hdc, index, 0, count, attributes, values) != FALSE;
                },
                true, m_staticContext->HasSampleBuffers(), &additional);
            m_extensionsUsed = true;
        }
    }
    // Reached with no format when the extensions are missing or found no match. m_extensionsUsed
    // then stays unset, so a format chosen by GDI is also paired with the plain wglCreateContext
    // below.
    if (m_pixelFormat <= 0) {
        m_pixelFormat =
            ChoosePixelFormatGdi(calls, library.m_notSystemLibrary, requested, additional, &m_obtainedDescriptor);
        if (m_pixelFormat > 0)
            m_obtainedFormat = FormatFromPixelFormatDescriptor(m_obtainedDescriptor, &additional);
    }
    if (m_pixelFormat <= 0 || !library.SetPixelFormat(hdc, m_pixelFormat, &m_obtainedDescriptor))
        return;

    // Sharing is possible only with another context of this class. A share context of a different
    // back end gives null from the cast, and the new context is created unshared.
    const auto* sharePlatform = dynamic_cast<const WindowsGLContext*>(m_context->GetSharePlatformOpenGLContext());
    const HGLRC share = sharePlatform ? sharePlatform->m_renderingContext : nullptr;
    if (m_extensionsUsed)
        m_renderingContext = CreateContextArb(*m_staticContext, hdc, requested, additional, share);
    // m_sharing is set only for a context created from attributes, the one route that passes the
    // share handle. The fallback calls wglCreateContext without it, so a request refused by the
    // driver can still end in a working but unshared context.
    if (m_renderingContext) {
        m_sharing = share != nullptr;
        UpdateObtainedParameters(hdc, nullptr);
    } else if (library.m_wglCreateContext) {
        m_renderingContext = library.m_wglCreateContext(hdc);
        if (m_renderingContext)
            UpdateObtainedParameters(hdc, nullptr);
    }
    if (m_renderingContext) {
        // Publishes the new context on the library context. The pointer leads into this object,
        // which is why the destructor takes it back.
        m_nativeHandle = {m_renderingContext, nullptr};
        m_context->SetNativeHandle(&m_nativeHandle);
    }
}

// Makes m_renderingContext current on `hdc` for a moment, reads what it really provides, then
// restores the previous context. The buffer sizes in m_obtainedFormat must already be filled in,
// as only version, profile and options are written. False when an entry point is missing or the
// context cannot be made current.
bool WindowsGLContext::UpdateObtainedParameters(HDC hdc, int* swapInterval)
{
    const WglLibrary& library = WglLibrary::Get();
    if (!library.m_wglMakeCurrent || !library.m_wglGetCurrentContext || !library.m_wglGetCurrentDC)
        return false;
    const HGLRC previousContext = library.m_wglGetCurrentContext();
    const HDC previousDC = library.m_wglGetCurrentDC();
    if (!library.m_wglMakeCurrent(hdc, m_renderingContext))
        return false;

    const WglContextFormat current = CurrentContextFormat();
    // Undoes the packing of CurrentContextFormat: 0x302 gives 770 / 256 = 3 and 770 % 256 = 2.
    m_obtainedFormat.SetVersion(current.version / 256, current.version % 256);
    m_obtainedFormat.SetProfile(current.profile);
    if (current.options & RenderingAreaFormat::OptionDebugContext)
        m_obtainedFormat.SetOption(RenderingAreaFormat::OptionDebugContext);
    if (current.options & RenderingAreaFormat::OptionDeprecatedFunctions)
        m_obtainedFormat.SetOption(RenderingAreaFormat::OptionDeprecatedFunctions);

    // The interval is read only when the caller passes somewhere to put it; Adopt and CreateOwn
    // pass null.
    if (m_staticContext->m_getSwapInterval && swapInterval)
        *swapInterval = m_staticContext->m_getSwapInterval();

    bool robust = false;
    // Core contexts no longer return the extensions as one string, so from version 3 on they are
    // read one by one through glGetStringi, stopping at the first match. Older contexts lack that
    // function and use the single string.
    if (current.version / 256 >= 3) {
        if (const auto getStringi = lyr_WglFunction<WglGetStringiFn>(
                library.m_wglGetProcAddress ? library.m_wglGetProcAddress("glGetStringi") : nullptr)) {
            const GLint count = lyr_WglInteger(kWglGlNumExtensions);
            for (GLint i = 0; i < count && !robust; ++i) {
                const GLubyte* name = getStringi(kWglGlExtensions, static_cast<GLuint>(i));
                robust = name && std::strcmp(reinterpret_cast<const char*>(name), "GL_ARB_robustness") == 0;
            }
        }
    } else {
        robust = lyr_WglString(kWglGlExtensions).find("GL_ARB_robustness") != std::string::npos;
    }
    // Without the robustness extension m_resetStatus is not assigned here, and MakeCurrent tests
    // it for null before asking about a reset.
    if (robust && library.m_wglGetProcAddress)
        m_resetStatus =
            lyr_WglFunction<GetGraphicsResetStatusFn>(library.m_wglGetProcAddress("glGetGraphicsResetStatusARB"));

    // Comes last because the queries and the lookup above need this context to be current.
    library.m_wglMakeCurrent(previousDC, previousContext);
    return true;
}

WindowsGLContext::WindowEntry* WindowsGLContext::FindEntry(HWND window)
{
    for (WindowEntry& entry : m_windowContexts)
        if (entry.m_window == window)
            return &entry;
    return nullptr;
}

// Binds the context to the surface's window. The first call for a window takes its device context,
// gives it the pixel format if needed and records both; later calls reuse the record. When the
// library context reports a host context, the window is only recorded and true is returned without
// touching the current context.
bool WindowsGLContext::MakeCurrent(PlatformRenderingArea* surface)
{
    const WglLibrary& library = WglLibrary::Get();
    if (!surface || !m_renderingContext || !library.m_wglMakeCurrent)
        return false;
    const auto window = static_cast<HWND>(surface->GetWindowId());
    const bool hostDriven = m_context && m_context->IsSupportsQtContext();

    if (const WindowEntry* entry = FindEntry(window)) {
        // Skips the driver call when this context is already current on this window's device
        // context; both must match, since one context can serve several windows.
        if (library.m_wglGetCurrentContext() == entry->m_context && library.m_wglGetCurrentDC() == entry->m_hdc)
            return true;
        if (hostDriven)
            return true;
        return library.m_wglMakeCurrent(entry->m_hdc, entry->m_context) != FALSE;
    }

    const HDC hdc = GetDC(window);
    if (!hdc)
        return false;
    // A window keeps the format it was given once (a second SetPixelFormat fails), also after
    // DoneCurrent released its device context.
    if (!hostDriven && GetPixelFormat(hdc) != m_pixelFormat &&
        !library.SetPixelFormat(hdc, m_pixelFormat, &m_obtainedDescriptor)) {
        // No entry exists yet for this window, so nothing else would release the device context
        // after a failure.
        ReleaseDC(window, hdc);
        return false;
    }
    // From here on the entry holds the device context; DoneCurrent or the destructor releases it.
    m_windowContexts.push_back({m_renderingContext, window, hdc});
    if (hostDriven)
        return true;

    m_lost = false;
    const bool current = library.m_wglMakeCurrent(hdc, m_renderingContext) != FALSE;
    // A loss is reported only when making current failed and the driver confirms a reset with a
    // nonzero status. Without the robustness entry point a failure simply returns false.
    if (!current && m_resetStatus && m_resetStatus() != 0)
        m_lost = true;
    if (current && m_staticContext->m_swapInterval) {
        const int interval = surface->GetFormat().GetSwapInterval();
        // A negative interval means that none was requested and leaves the driver's setting alone.
        // An interval equal to the last one set is not sent again. This runs only when a window is
        // first recorded, not when an existing entry is reused.
        if (interval >= 0 && interval != m_swapInterval) {
            m_swapInterval = interval;
            m_staticContext->m_swapInterval(interval);
        }
    }
    return current;
}

void WindowsGLContext::DoneCurrent()
{
    const WglLibrary& library = WglLibrary::Get();
    // Unbinding comes before the releases, so no device context is given back while it is still
    // current. All windows are forgotten, not just the last one, and the next MakeCurrent takes a
    // fresh device context for each.
    if (library.m_wglMakeCurrent)
        library.m_wglMakeCurrent(nullptr, nullptr);
    for (const WindowEntry& entry : m_windowContexts)
        ReleaseDC(entry.m_window, entry.m_hdc);
    m_windowContexts.clear();
}

void WindowsGLContext::SwapBuffers(PlatformRenderingArea* surface)
{
    if (!surface)
        return;
    // Swaps only a window recorded by MakeCurrent since the last DoneCurrent; for any other window
    // the call does nothing.
    if (const WindowEntry* entry = FindEntry(static_cast<HWND>(surface->GetWindowId())))
        WglLibrary::Get().SwapBuffers(entry->m_hdc);
}

bool WindowsGLContext::IsSharing() const
{
    return m_sharing;
}

GLFunctionPointer WindowsGLContext::GetProcAddress(const std::string& name) const
{
    // The standard names answer from the module (even a null); nothing else is looked up there.
    static const std::unordered_map<std::string, GLFunctionPointer> s_standard = [] {
        // Built on the first call and kept for the process, so it holds the module's functions as
        // they were at that moment.
        std::unordered_map<std::string, GLFunctionPointer> table;
        const WglLibrary& library = WglLibrary::Get();
        for (int i = 0; i < WglLibrary::kStandardCount; ++i)
            table.emplace(WglLibrary::kStandardNames[i], library.m_standard[i]);
        return table;
    }();
    const auto it = s_standard.find(name);
    // A found name ends the search even if its pointer is null, so wglGetProcAddress is asked only
    // for names outside the standard list. It answers for the current context, so such lookups
    // need one to be current.
    if (it != s_standard.end())
        return it->second;
    const WglLibrary& library = WglLibrary::Get();
    return library.m_wglGetProcAddress
               ? lyr_WglFunction<GLFunctionPointer>(library.m_wglGetProcAddress(name.c_str()))
               : nullptr;
}

} // namespace LYR
