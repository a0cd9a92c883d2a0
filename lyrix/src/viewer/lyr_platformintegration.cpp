#include "viewer/lyr_platformintegration.h"

#include "corelib/lyr_global.h"
#include "viewer/lyr_platformrenderingarea.h"

#include <atomic>

namespace LYR {

namespace {
std::atomic<PlatformIntegration*> g_integration{nullptr};
}

PlatformRenderingArea::~PlatformRenderingArea() = default;

PlatformIntegration::~PlatformIntegration() = default;

PlatformOpenGLContext* PlatformIntegration::CreatePlatformOpenGLContext(OpenGLContext*) const
{
    Bugcheck::debugger("This plugin does not support CreatePlatformOpenGLContext!", __FILE__, __LINE__);
    return nullptr;
}

PlatformOffscreenSurface* PlatformIntegration::CreatePlatformOffscreenSurface(OffRenderingArea*) const
{
    return nullptr;
}

void PlatformIntegration::Initialize() {}
void PlatformIntegration::Destroy() {}

PlatformIntegration* lyr_GetPlatformIntegration()
{
    return g_integration.load(std::memory_order_acquire);
}

void lyr_SetPlatformIntegration(PlatformIntegration* integration)
{
    g_integration.store(integration, std::memory_order_release);
}

} // namespace LYR
