#include "render/backend/lyr_pickeventfilter.h"

#include "corelib/kernel/lyr_tmetaobject.h"

namespace LYR {

LYR_OBJECT_IMPL(PickEventFilter)

namespace {

// Presses, releases and moves; double clicks and hover moves are of no use to a pick.
bool lyr_IsPickEvent(ProcessEvent::EventType type)
{
    switch (type) {
    case ProcessEvent::LeftButtonPress:
    case ProcessEvent::LeftButtonRelease:
    case ProcessEvent::MiddleButtonPress:
    case ProcessEvent::MiddleButtonRelease:
    case ProcessEvent::RightButtonPress:
    case ProcessEvent::RightButtonRelease:
    case ProcessEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

} // namespace

PickEventFilter::PickEventFilter(Object* parent) : Object(parent) {}

PickEventFilter::~PickEventFilter() = default;

bool PickEventFilter::OnEventFilter(Object*, ProcessEvent* event)
{
    if (!event || !lyr_IsPickEvent(event->GetType()))
        return false;
    // A mouse type on an event of another class carries no position: nothing to copy.
    const auto* mouse = dynamic_cast<const MouseEvent*>(event);
    if (!mouse)
        return false;
    MutexLocker lock(&m_mutex);
    if (m_events.size() >= kMaxPendingEvents)
        m_events.pop_front();
    m_events.push_back(*mouse);
    return false;
}

std::list<MouseEvent> PickEventFilter::PendingEvents()
{
    std::list<MouseEvent> events;
    MutexLocker lock(&m_mutex);
    events.swap(m_events);
    return events;
}

} // namespace LYR
