#include "plugins/platforms/windows/lyr_windowscontext.h"

#include <atomic>

namespace LYR {

namespace {
std::atomic<WindowsContext*> g_context{nullptr};
}

WindowsContext::WindowsContext()
{
    g_context.store(this);
}

WindowsContext::~WindowsContext()
{
    m_screenManager.ClearScreens();
    WindowsContext* self = this;
    g_context.compare_exchange_strong(self, nullptr);
}

WindowsContext* WindowsContext::GetInstance()
{
    return g_context.load();
}

} // namespace LYR
