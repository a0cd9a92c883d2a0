#include "plugins/platforms/windows/lyr_windowsintegration.h"

#include "corelib/kernel/lyr_windowsguieventdispatcher.h"
#include "corelib/thread/lyr_mutex.h"
#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"

#include <atomic>

namespace LYR {

namespace {
std::atomic<WindowsIntegration*> g_windowsIntegration{nullptr};
}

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

PlatformWindow* WindowsIntegration::CreatePlatformWindow(Window*) const
{
    return nullptr;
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
