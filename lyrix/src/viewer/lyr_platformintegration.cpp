/*
 * Keeps the process-wide integration pointer and maintains the application's screen list for
 * platform plugins. ScreenAdded wraps a platform screen in a new Screen and lists it;
 * DestroyScreen undoes both steps.
 */
#include "viewer/lyr_platformintegration.h"

#include "corelib/lyr_global.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_platformrenderingarea.h"
#include "viewer/lyr_screen.h"

#include <algorithm>
#include <atomic>

namespace LYR {

namespace {
// The release store pairs with the acquire load, so a thread that reads the pointer also sees the
// integration as it was built before installation.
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
    // Null is an ordinary answer here and is not reported, unlike a missing OpenGL context.
    return nullptr;
}

void PlatformIntegration::Initialize() {}
void PlatformIntegration::Destroy() {}

void PlatformIntegration::RemoveScreen(Screen* screen)
{
    std::vector<Screen*>& screens = detail::lyr_ScreenList();
    screens.erase(std::remove(screens.begin(), screens.end(), screen), screens.end());
}

void PlatformIntegration::ScreenAdded(PlatformScreen* screen, bool primary)
{
    std::vector<Screen*>& screens = detail::lyr_ScreenList();
    auto* added = new Screen(screen);
    // A primary screen goes to index 0 and moves the others back by one.
    if (primary)
        screens.insert(screens.begin(), added);
    else
        screens.push_back(added);
}

void PlatformIntegration::DestroyScreen(PlatformScreen* screen)
{
    if (!screen)
        return;
    if (Screen* own = screen->screen()) {
        // Unlisting comes before the delete, so the list does not keep a pointer to a deleted
        // Screen.
        RemoveScreen(own);
        delete own;
    }
    delete screen;
}

void PlatformIntegration::SetFirstScreen(PlatformScreen*)
{
    lyr_Assert("0", __FILE__, __LINE__);
}

PlatformIntegration* lyr_GetPlatformIntegration()
{
    return g_integration.load(std::memory_order_acquire);
}

void lyr_SetPlatformIntegration(PlatformIntegration* integration)
{
    g_integration.store(integration, std::memory_order_release);
}

} // namespace LYR
