/*
 * Implements the copying of the event objects, where the wrapped event is the only thing taken
 * from the source.
 */
#include "interaction/frontend/lyr_mouseeventobject.h"

namespace LYR {

LYR_OBJECT_IMPL(MouseEventObject)
LYR_OBJECT_IMPL(WheelEventObject)

MouseEventObject::MouseEventObject(const MouseEvent& event) : Object(String()), m_event(event) {}

// The Object base is built anew instead of being copied, so the copy is a separate object with the
// same event.
MouseEventObject::MouseEventObject(const MouseEventObject& other) : Object(String()), m_event(other.m_event) {}

MouseEventObject& MouseEventObject::operator=(const MouseEventObject& other)
{
    // The Object base keeps its own state.
    m_event = other.m_event;
    return *this;
}

MouseEventObject::~MouseEventObject() = default;

WheelEventObject::WheelEventObject(const WheelEvent& event) : Object(String()), m_event(event) {}

WheelEventObject::WheelEventObject(const WheelEventObject& other) : Object(String()), m_event(other.m_event) {}

WheelEventObject& WheelEventObject::operator=(const WheelEventObject& other)
{
    m_event = other.m_event;
    return *this;
}

WheelEventObject::~WheelEventObject() = default;

} // namespace LYR
