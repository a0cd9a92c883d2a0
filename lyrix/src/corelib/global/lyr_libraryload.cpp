#include "corelib/global/lyr_libraryload_p.h"

#include "corelib/io/lyr_resource_p.h"
#include "rendering/lyr_rendering_p.h"

#include <FreeImage.h>

#include <atomic>

namespace LYR {

namespace {

// One row of the load sequence: load builds, unload undoes. Unload runs the rows backwards.
struct LibraryStep {
    void (*m_load)();
    void (*m_unload)();
};

void lyr_LoadBundles()
{
    // Blacklist, shaders, fonts; the first registration creates the registry.
    detail::lyr_RegisterLibraryResources();
}

void lyr_UnloadBundles()
{
    // Fonts, shaders, blacklist, and then the registry that the first of them created.
    detail::lyr_UnregisterLibraryResources();
    detail::lyr_DestroyResourceRegistry();
}

void lyr_LoadFreeImage()
{
    FreeImage_Initialise(FALSE);
}

void lyr_UnloadFreeImage()
{
    FreeImage_DeInitialise();
}

// The plain values of the order (white, the id counters' mutexes, the empty region, the tagged
// value's static value and empty lists, String::EMPTY, the environment mutex) are definitions
// in their own files, built by the C++ runtime before this sequence runs and destroyed after
// it; none of the rows below reads them. The current thread object lives in a thread_local of
// this module, which the loader gives each thread and frees with the module. Rows of later
// subsystems take their places in the order as they arrive:
const LibraryStep kSteps[] = {
    // OpenGL function tables, dimension-geometry texts and font paths.
    // Application windows and screens, Windows integration, OpenGL context registry and
    // extension set.
    {detail::lyr_LoadShaderRegistry, detail::lyr_UnloadShaderRegistry},
    {detail::lyr_LoadSelectionMaterial, detail::lyr_UnloadSelectionMaterial},
    {detail::lyr_LoadLightPool, detail::lyr_UnloadLightPool},
    // Render-object mutexes. Plane::UP sits here in the order; a constant, it is built with the
    // plain values above.
    {lyr_LoadBundles, lyr_UnloadBundles},
    {lyr_LoadFreeImage, lyr_UnloadFreeImage},
};

// Load and unload run on one thread before and after every other; atomic for the sanitizers.
std::atomic<bool> g_loaded{false};

// The shared library's own load and unload. Default priority: the load runs after the C++
// initialisers of the files linked before this one, and the unload before any of the library's
// C++ destructors (those run from the last entry of the module's finalisers).
__attribute__((constructor)) void lyr_OnModuleLoad()
{
    detail::lyr_LibraryLoad();
}

__attribute__((destructor)) void lyr_OnModuleUnload()
{
    detail::lyr_LibraryUnload();
}

} // namespace

namespace detail {

void lyr_LibraryLoad()
{
    if (g_loaded.exchange(true))
        return;
    for (const LibraryStep& step : kSteps)
        step.m_load();
}

void lyr_LibraryUnload()
{
    if (!g_loaded.exchange(false))
        return;
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        it->m_unload();
}

bool lyr_IsLibraryLoaded()
{
    return g_loaded.load();
}

} // namespace detail

} // namespace LYR
