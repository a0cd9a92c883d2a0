/*
 * Builds native windows, the GUI event dispatcher and platform OpenGL contexts for Windows, with
 * one integration object published through an atomic pointer. Window creation makes the native
 * window first, wraps it, and then reports back to the library window whatever the system changed.
 * OpenGL contexts come from one static context, which is chosen and made under a mutex at the
 * first request and reused by later ones. Static functions reach that state through the published
 * pointer, so an integration must exist before they give anything but null.
 */
#include "plugins/platforms/windows/lyr_windowsintegration.h"

#include "corelib/kernel/lyr_windowsguieventdispatcher.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowseglcontext.h"
#include "plugins/platforms/windows/lyr_windowsglcontext_p.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <atomic>
#include <cstdint>

namespace LYR {

namespace {
std::atomic<WindowsIntegration*> g_windowsIntegration{nullptr};
// Both bits of the desktop type.
constexpr unsigned kDesktopBits = 0x11;
} // namespace

// Members are destroyed in reverse order of declaration, so one that still needs m_context while
// it is torn down must be declared after it.
class WindowsIntegrationPrivate
{
public:
    WindowsContext m_context;
    // Guards the static context.
    Mutex m_staticContextMutex;
    // Destroyed first, before the window classes go.
    std::unique_ptr<WindowsStaticOpenGLContext> m_staticContext;
};

namespace {

// WGL over desktop OpenGL, else over the software library.
WindowsStaticOpenGLContext* lyr_CreateWglStaticContext(bool software)
{
    return OpenGLStaticContext::Create(software);
}

WindowsStaticOpenGLContext* lyr_CreateAngleStaticContext()
{
    return WindowsEGLStaticContext::Create();
}

WindowsStaticOpenGLContext* lyr_ChooseStaticContext()
{
    const std::uint32_t requested = WindowsOpenGLAnalyzer::RequestedRenderer();
    switch (requested) {
    case RendererDesktopGL: {
        if (WindowsStaticOpenGLContext* desktop = lyr_CreateWglStaticContext(false))
            return desktop;
        return lyr_CreateWglStaticContext(true);
    }
    // No WGL fallback follows here: if EGL gives null, the caller gets null.
    case RendererAngleD3D11:
    case RendererAngleD3D9:
    case RendererAngleWarp:
    case RendererAngle:
        // Every ANGLE back end runs on the one EGL library here.
        return lyr_CreateAngleStaticContext();
    case RendererSoftware: {
        if (WindowsStaticOpenGLContext* software = lyr_CreateWglStaticContext(true))
            return software;
        // Desktop OpenGL replaces missing software only when its bit is in the supported set, a
        // stricter test than the automatic case makes.
        if (WindowsOpenGLAnalyzer::SupportedRenderers() & RendererDesktopGL)
            return lyr_CreateWglStaticContext(false);
        return nullptr;
    }
    default: {
        // Automatic: desktop OpenGL whatever the supported set says (a GPU the probe cannot
        // identify is blacklisted, yet its desktop OpenGL works), then software.
        if (WindowsStaticOpenGLContext* desktop = lyr_CreateWglStaticContext(false))
            return desktop;
        return lyr_CreateWglStaticContext(true);
    }
    }
}

} // namespace

WindowsIntegration::WindowsIntegration() : m_d(new WindowsIntegrationPrivate)
{
    RegisterOpenGLBlacklistResource();
    // Published before the screens are handled, so that code run by HandleScreenChanges already
    // finds this object through GetInstance.
    g_windowsIntegration.store(this);
    m_d->m_context.GetScreenManager().HandleScreenChanges();
}

WindowsIntegration::~WindowsIntegration()
{
    // The screens are destroyed through this integration, so it stays the instance meanwhile.
    m_d.reset();
    WindowsIntegration* self = this;
    // Clears the pointer only if it still names this object; an integration constructed later
    // stays published. A failed exchange overwrites its first argument, hence the local copy.
    g_windowsIntegration.compare_exchange_strong(self, nullptr);
}

WindowsIntegration* WindowsIntegration::GetInstance()
{
    return g_windowsIntegration.load();
}

PlatformWindow* WindowsIntegration::CreatePlatformWindow(Window* window) const
{
    if (!window)
        return nullptr;
    WindowData requested;
    requested.m_flags = static_cast<unsigned>(static_cast<int>(window->GetFlags()));
    requested.m_geometry = window->GetGeometry();
    const String title = WindowsWindow::FormatTitleText(window->GetTitleText());
    const WindowData obtained = lyr_CreateNativeWindow(window, requested, title);
    if (!obtained.m_hwnd)
        return nullptr;
    WindowsWindow* result = CreatePlatformWindowHelper(window, obtained);
    if (!result)
        lyr_Assert("result", __FILE__, __LINE__);
    // Done before the desktop return below, so a desktop window gets its changed flags back too.
    if (obtained.m_flags != requested.m_flags)
        window->SetFlags(Flags<WindowType>(static_cast<int>(obtained.m_flags)));
    // Both bits must be set: flags of 0x01 give 0x01 under the mask, not 0x11, and go on to the
    // geometry and screen reports.
    if ((obtained.m_flags & kDesktopBits) == kDesktopBits)
        return result;
    WindowSystemInterface::HandleGeometryChange(window, obtained.m_geometry);
    const PlatformScreen* screen = result->ScreenForGeometry(obtained.m_geometry);
    if (screen && screen->screen() != window->GetScreen())
        WindowSystemInterface::HandleWindowScreenChanged(window, screen->screen());
    return result;
}

WindowsWindow* WindowsIntegration::CreatePlatformWindowHelper(Window* window, const WindowData& data) const
{
    return new WindowsWindow(window, data);
}

PlatformOpenGLContext* WindowsIntegration::CreatePlatformOpenGLContext(OpenGLContext* context) const
{
    if (!context)
        return nullptr;
    WindowsStaticOpenGLContext* staticContext = GetStaticOpenGLContext();
    return staticContext ? staticContext->CreateContext(context) : nullptr;
}

AbsEventDispatcher* WindowsIntegration::CreateEventDispatcher() const
{
    return new WindowsGuiEventDispatcher(nullptr);
}

WindowsStaticOpenGLContext* WindowsIntegration::GetStaticOpenGLContext()
{
    WindowsIntegration* integration = GetInstance();
    // unique_ptr::reset empties m_d before it deletes the old object, so a call made during
    // teardown gets null here instead of a half-destroyed state.
    if (!integration || !integration->m_d)
        return nullptr;
    WindowsIntegrationPrivate& d = *integration->m_d;
    // Held across the creation as well, so two threads asking first cannot make two static
    // contexts. The pointer returned stays owned by the integration and dies with it.
    MutexLocker lock(&d.m_staticContextMutex);
    if (!d.m_staticContext)
        d.m_staticContext.reset(lyr_ChooseStaticContext());
    return d.m_staticContext.get();
}

void WindowsIntegration::emitScreenAdded(PlatformScreen* screen, bool primary)
{
    ScreenAdded(screen, primary);
}

void WindowsIntegration::emitDestroyScreen(PlatformScreen* screen)
{
    DestroyScreen(screen);
}

} // namespace LYR
