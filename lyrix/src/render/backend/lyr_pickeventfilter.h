#pragma once

// Collects the mouse events of a view for the ray picking work: pressed, released and moved,
// never double clicks or hover moves. Events always go on to the other filters.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"

#include <list>

namespace LYR {

class LYR_API PickEventFilter : public Object
{
    LYR_OBJECT(PickEventFilter, Object)

public:
    explicit PickEventFilter(Object* parent = nullptr);
    ~PickEventFilter() override;

    // Queues a copy of a kept mouse event; answers false for every event.
    bool OnEventFilter(Object* watched, ProcessEvent* event) override;
    // The queued events, oldest first; the queue is left empty.
    [[nodiscard]] std::list<MouseEvent> PendingEvents();

private:
    std::list<MouseEvent> m_events;
    Mutex m_mutex;
};

} // namespace LYR
