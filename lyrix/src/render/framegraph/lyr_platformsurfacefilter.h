#pragma once

// The process-wide registry of surfaces a renderer may draw into, and the filter that keeps
// it: a surface is valid from the moment a filter starts watching its window or off-screen
// area (or the owner reports its surface created) until the owner reports that the surface is
// about to be destroyed. The registry changes and is read only under the surface lock, a
// semaphore of one: it is not recursive.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class RenderingArea;

// Takes the surface lock (waits for it).
LYR_API void lyr_LockSurface();
LYR_API void lyr_UnlockSurface();
// The stored flag of the surface; false for a surface never registered. Call under the lock.
[[nodiscard]] LYR_API bool lyr_IsSurfaceValid(const RenderingArea* surface);
// Under the lock: stores the flag, or erases the surface.
LYR_API void lyr_SetSurfaceValid(const RenderingArea* surface);
LYR_API void lyr_EraseSurface(const RenderingArea* surface);

// Holds the surface lock from construction to destruction.
class LYR_API SurfaceLocker
{
public:
    SurfaceLocker() { lyr_LockSurface(); }
    ~SurfaceLocker() { lyr_UnlockSurface(); }
    SurfaceLocker(const SurfaceLocker&) = delete;
    SurfaceLocker& operator=(const SurfaceLocker&) = delete;
};

// Watches one window or off-screen area for its surface events (type 40): sub-type 0 marks
// the surface valid, 1 erases it; events are never consumed. Runs where the watched object's
// events are delivered.
class LYR_API PlatformSurfaceFilter : public Object
{
    LYR_OBJECT(PlatformSurfaceFilter, Object)

public:
    explicit PlatformSurfaceFilter(Object* parent = nullptr);
    // Stops listening to the watched object.
    ~PlatformSurfaceFilter() override;

    // The same object changes nothing. Otherwise stops listening to the previous one and, for a
    // window or off-screen area, listens to it and marks its surface valid. Null watches nothing.
    void SetSurface(Object* surfaceObject);
    [[nodiscard]] Object* GetSurface() const { return m_pSurfaceObject; }
    [[nodiscard]] RenderingArea* GetRenderingArea() const { return m_pSurface; }

    bool OnEventFilter(Object* receiver, ProcessEvent* event) override;

private:
    void OnWatchedDestroyed();

    Object* m_pSurfaceObject = nullptr;
    RenderingArea* m_pSurface = nullptr;
};

} // namespace LYR
