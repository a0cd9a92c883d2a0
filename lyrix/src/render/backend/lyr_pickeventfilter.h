#pragma once

// Collects the mouse events of a view for the ray picking work: pressed, released and moved,
// never double clicks or hover moves. Events always go on to the other filters. A view that
// draws no frame is never drained, so the list keeps only the newest kMaxPendingEvents.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"

#include <cstddef>
#include <list>

namespace LYR {

class LYR_API PickEventFilter : public Object
{
    LYR_OBJECT(PickEventFilter, Object)

public:
    static constexpr std::size_t kMaxPendingEvents = 1024;

    explicit PickEventFilter(Object* parent = nullptr);
    ~PickEventFilter() override;

    // Queues a copy of a kept mouse event, dropping the oldest when the list is full; answers
    // false for every event.
    bool OnEventFilter(Object* watched, ProcessEvent* event) override;
    // The queued events, oldest first; the queue is left empty.
    [[nodiscard]] std::list<MouseEvent> PendingEvents();

private:
    std::list<MouseEvent> m_events;
    Mutex m_mutex;
};

} // namespace LYR
