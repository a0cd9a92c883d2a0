#pragma once

// The window-system event queue: the native window layer turns its messages into small records
// (geometry, activation, state, expose, screen, close, mouse) and queues them from any thread;
// the application thread's dispatcher is woken to take them.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_export.h"

namespace LYR {

class Screen;
class Window;

class LYR_API WindowSystemInterface
{
public:
    WindowSystemInterface() = delete;

    // Without an old geometry the record carries a default rectangle.
    static void HandleGeometryChange(Window* window, const IntRect& newGeometry,
                                     const IntRect& oldGeometry = IntRect());
    static bool HandleActivatedWindow(Window* window, int reason);
    static void HandleWindowStateChanged(Window* window, int state);
    // The record's is-exposed is the platform window's IsExposed now (false without one).
    static bool HandleExposeEvent(Window* window, const Region& region);
    static void HandleWindowScreenChanged(Window* window, Screen* screen);
    // A null window queues nothing.
    static void HandleCloseEvent(Window* window);
    // Stamped with the process's elapsed milliseconds.
    static void HandleMouseEvent(Window* window, const IntPoint& local, const IntPoint& global, int buttons,
                                 int modifiers, int source);
    // On the application thread: sends the queued records. From another thread: queues a
    // request to send them with `flags` there and returns at once. Without an application the
    // records are dropped. False when nothing was queued, else whether the last record processed
    // (so far) was accepted.
    static bool FlushWindowSystemEvents(int flags);
    // Application thread only (elsewhere nothing happens): processes the queued records in
    // order, with flags bit 0 leaving user input (mouse, close) queued; whether any was processed.
    static bool SendWindowSystemEvents(int flags);
};

} // namespace LYR
