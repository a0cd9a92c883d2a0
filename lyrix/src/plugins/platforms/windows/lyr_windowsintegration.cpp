#include "plugins/platforms/windows/lyr_windowsintegration.h"

#include "corelib/kernel/lyr_windowsguieventdispatcher.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <atomic>

namespace LYR {

namespace {
std::atomic<WindowsIntegration*> g_windowsIntegration{nullptr};
// Both bits of the desktop type.
constexpr unsigned kDesktopBits = 0x11;
} // namespace

class WindowsIntegrationPrivate
{
public:
    WindowsContext m_context;
    // Guards the static context.
    Mutex m_staticContextMutex;
};

WindowsIntegration::WindowsIntegration() : m_d(new WindowsIntegrationPrivate)
{
    RegisterOpenGLBlacklistResource();
    g_windowsIntegration.store(this);
    m_d->m_context.GetScreenManager().HandleScreenChanges();
}

WindowsIntegration::~WindowsIntegration()
{
    // The screens are destroyed through this integration, so it stays the instance meanwhile.
    m_d.reset();
    WindowsIntegration* self = this;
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
    if (obtained.m_flags != requested.m_flags)
        window->SetFlags(Flags<WindowType>(static_cast<int>(obtained.m_flags)));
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

PlatformOpenGLContext* WindowsIntegration::CreatePlatformOpenGLContext(OpenGLContext*) const
{
    // Contexts come from the static context, which does not exist yet.
    return nullptr;
}

AbsEventDispatcher* WindowsIntegration::CreateEventDispatcher() const
{
    return new WindowsGuiEventDispatcher(nullptr);
}

WindowsStaticOpenGLContext* WindowsIntegration::GetStaticOpenGLContext()
{
    return nullptr;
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
