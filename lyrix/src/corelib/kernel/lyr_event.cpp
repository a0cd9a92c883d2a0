/*
 * Builds the event objects and keeps the state common to them. The type and the applied and posted
 * flags live in a private part that ProcessEvent allocates, while each derived event stores its
 * own payload beside it. Constructors pass the type up the chain to ProcessEvent; some fix it
 * themselves, others take it from the caller.
 */
#include "corelib/kernel/lyr_event.h"

#include "corelib/kernel/lyr_event_p.h"

namespace LYR {

// The type is kept in 16 bits, so an EventType value must fit there for GetType to return it
// unchanged.
ProcessEvent::ProcessEvent(EventType type) : m_d(std::make_unique<ProcessEventPrivate>())
{
    m_d->m_type = static_cast<std::uint16_t>(type);
}

// Allocates a separate private part, so later flag changes on one event do not reach the other.
// The current flags are copied too.
ProcessEvent::ProcessEvent(const ProcessEvent& other) : m_d(std::make_unique<ProcessEventPrivate>(*other.m_d)) {}

ProcessEvent& ProcessEvent::operator=(const ProcessEvent& other)
{
    *m_d = *other.m_d;
    return *this;
}

ProcessEvent::~ProcessEvent() = default;

ProcessEvent::EventType ProcessEvent::GetType() const
{
    return static_cast<EventType>(m_d->m_type);
}

bool ProcessEvent::IsApplied() const
{
    return (m_d->m_flags & ProcessEventPrivate::kApplied) != 0;
}

void ProcessEvent::SetApplied(bool applied)
{
    // The complement is computed as int; the cast brings the mask back to 16 bits, with every bit
    // set but this one, so the other flags survive.
    if (applied)
        m_d->m_flags |= ProcessEventPrivate::kApplied;
    else
        m_d->m_flags &= static_cast<std::uint16_t>(~ProcessEventPrivate::kApplied);
}

bool ProcessEvent::IsPosted() const
{
    return (m_d->m_flags & ProcessEventPrivate::kPosted) != 0;
}

void ProcessEvent::SetPosted(bool posted)
{
    if (posted)
        m_d->m_flags |= ProcessEventPrivate::kPosted;
    else
        m_d->m_flags &= static_cast<std::uint16_t>(~ProcessEventPrivate::kPosted);
}

InputEvent::InputEvent(EventType type) : ProcessEvent(type) {}

MouseEvent::MouseEvent(EventType type) : InputEvent(type) {}

HoverEvent::HoverEvent(EventType type, const IntPoint& position, const IntPoint& oldPosition)
    : InputEvent(type), m_position(position), m_oldPosition(oldPosition)
{
}

WheelEvent::WheelEvent() : InputEvent(Wheel) {}

// For keys without native data: the scan code, virtual key and modifiers are passed on as 0.
KeyEvent::KeyEvent(EventType type, int key, const String& text, bool autoRepeat, std::uint16_t count)
    : KeyEvent(type, key, 0, 0, 0, text, autoRepeat, count)
{
}

KeyEvent::KeyEvent(EventType type, int key, unsigned long nativeScanCode, unsigned long nativeVirtualKey,
                   unsigned long nativeModifiers, const String& text, bool autoRepeat, std::uint16_t count)
    : InputEvent(type), m_text(text), m_key(key), m_nativeScanCode(nativeScanCode),
      m_nativeVirtualKey(nativeVirtualKey), m_nativeModifiers(nativeModifiers), m_count(count),
      m_autoRepeat(autoRepeat ? 1 : 0)
{
}

CameraEvent::CameraEvent(double x, double y) : ProcessEvent(Camera), m_position(x, y) {}

// Also raises m_transformation, which marks the three values as set.
void CameraEvent::SetTransformation(const MbVector& translation, double rotationAngle, double zoomFactor)
{
    m_translation = translation;
    m_rotationAngle = rotationAngle;
    m_zoomFactor = zoomFactor;
    m_transformation = true;
}

ChildEvent::ChildEvent(EventType type, Object* child) : ProcessEvent(type), m_child(child) {}

CloseEvent::CloseEvent() : ProcessEvent(Close) {}

ShowEvent::ShowEvent() : ProcessEvent(Show) {}

DeferredDeleteEvent::DeferredDeleteEvent() : ProcessEvent(DeferredDelete) {}

// Keeps the area both as a rectangle and as a region. The constructor below starts from a region
// and derives the rectangle as its bounds, which may cover more than the region.
DrawEvent::DrawEvent(const IntRect& rect) : ProcessEvent(Draw), m_rect(rect), m_region(rect) {}

DrawEvent::DrawEvent(const Region& region) : ProcessEvent(Draw), m_rect(region.GetBoundingRect()), m_region(region)
{
}

ExposeEvent::ExposeEvent(const Region& region) : ProcessEvent(Expose), m_region(region) {}

ResizeEvent::ResizeEvent(const Size& size, const Size& oldSize)
    : ProcessEvent(Resize), m_size(size), m_oldSize(oldSize)
{
}

TimerEvent::TimerEvent(int timerId) : TimerEvent(Timer, timerId) {}

// Takes the type as well, so that NullTimerEvent can share the timer id under a type of its own.
TimerEvent::TimerEvent(EventType type, int timerId) : ProcessEvent(type), m_timerId(timerId) {}

NullTimerEvent::NullTimerEvent(int timerId) : TimerEvent(NullTimer, timerId) {}

WindowStateModifiedEvent::WindowStateModifiedEvent(Flags<WindowState> oldState, bool isOverride)
    : ProcessEvent(WindowStateModified), m_oldState(oldState), m_override(isOverride)
{
}

PlatformRenderingAreaEvent::PlatformRenderingAreaEvent(RenderingAreaEventType type)
    : ProcessEvent(PlatformRenderingArea), m_areaType(type)
{
}

} // namespace LYR
