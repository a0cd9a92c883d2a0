/*
 * Keeps a process-wide map of drawable surfaces behind one semaphore and updates it from the
 * surface events of a watched object. SetSurface subscribes to the object and registers its area;
 * OnEventFilter then registers or erases that area as the platform surface comes and goes. The map
 * functions take no lock themselves, so their caller must hold it, as the filter does through
 * SurfaceLocker.
 */
#include "render/framegraph/lyr_platformsurfacefilter.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_semaphore.h"
#include "viewer/lyr_renderingarea.h"

#include <map>

namespace LYR {

namespace {

struct SurfaceRegistry {
    Semaphore m_lock{1};
    std::map<const RenderingArea*, bool> m_surfaces;
};

SurfaceRegistry& lyr_Registry()
{
    static SurfaceRegistry* registry = new SurfaceRegistry(); // outlives static destructors
    return *registry;
}

} // namespace

void lyr_LockSurface()
{
    lyr_Registry().m_lock.acquire(1);
}

void lyr_UnlockSurface()
{
    lyr_Registry().m_lock.release(1);
}

bool lyr_IsSurfaceValid(const RenderingArea* surface)
{
    const auto& surfaces = lyr_Registry().m_surfaces;
    // find rather than operator[], so that asking about an unknown surface adds no entry.
    const auto it = surfaces.find(surface);
    return it != surfaces.end() && it->second;
}

void lyr_SetSurfaceValid(const RenderingArea* surface)
{
    if (surface)
        lyr_Registry().m_surfaces[surface] = true;
}

void lyr_EraseSurface(const RenderingArea* surface)
{
    lyr_Registry().m_surfaces.erase(surface);
}

LYR_OBJECT_IMPL(PlatformSurfaceFilter)

PlatformSurfaceFilter::PlatformSurfaceFilter(Object* parent) : Object(parent) {}

PlatformSurfaceFilter::~PlatformSurfaceFilter()
{
    // A destructor is noexcept by default, so an exception that left it would end the program.
    try {
        SetSurface(nullptr);
    } catch (...) {
        Bugcheck::debugger("PlatformSurfaceFilter: leaving the surface failed", __FILE__, __LINE__);
    }
}

void PlatformSurfaceFilter::SetSurface(Object* surfaceObject)
{
    if (surfaceObject == m_pSurfaceObject)
        return;
    if (m_pSurfaceObject) {
        Object::Disconnect(m_pSurfaceObject, &Object::Destroyed, static_cast<const Object*>(this));
        m_pSurfaceObject->RemoveEventListener(this);
    }
    m_pSurfaceObject = surfaceObject;
    // Null for an object that is no rendering area; lyr_SetSurfaceValid then ignores it, though
    // the object is still listened to.
    m_pSurface = dynamic_cast<RenderingArea*>(surfaceObject);
    if (!surfaceObject)
        return;
    surfaceObject->AddEventListener(this);
    // A watched object that goes first must not leave a dangling pointer here.
    Object::Connect(surfaceObject, &Object::Destroyed, this, [this] { OnWatchedDestroyed(); });
    // Taken only around the map write. A thread that already holds the surface lock would wait for
    // itself here.
    SurfaceLocker lock;
    lyr_SetSurfaceValid(m_pSurface);
}

// Only forgets the pointers: the object is already going, so nothing is disconnected from it.
void PlatformSurfaceFilter::OnWatchedDestroyed()
{
    m_pSurfaceObject = nullptr;
    m_pSurface = nullptr;
}

bool PlatformSurfaceFilter::OnEventFilter(Object* receiver, ProcessEvent* event)
{
    if (!event || receiver != m_pSurfaceObject || event->GetType() != ProcessEvent::PlatformRenderingArea)
        return false;
    const auto* surfaceEvent = dynamic_cast<const PlatformRenderingAreaEvent*>(event);
    if (!surfaceEvent)
        return false;
    switch (surfaceEvent->GetRenderingAreaEventType()) {
    case PlatformRenderingAreaEvent::RenderingAreaCreated: {
        SurfaceLocker lock;
        lyr_SetSurfaceValid(m_pSurface);
        break;
    }
    case PlatformRenderingAreaEvent::RenderingAreaAboutToBeDestroyed: {
        // Waits for a frame still drawing into the surface: the renderer holds the lock from
        // making it current to swapping it.
        SurfaceLocker lock;
        lyr_EraseSurface(m_pSurface);
        break;
    }
    default:
        Bugcheck::debugger("Unknown surface type", __FILE__, __LINE__);
        break;
    }
    return false;
}

} // namespace LYR
