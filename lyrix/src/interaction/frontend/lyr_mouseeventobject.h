/*
 * Wraps window events as Objects, so that they can travel in scene records and be handed to slots.
 * Both classes hold their event by value and answer from that copy, so they do not depend on how
 * long the window's own event lives. The mouse class reads modifier keys and buttons from one flag
 * word through Has, while the wheel class offers its delta as a point.
 */
#pragma once

// What the mouse handler's signals carry: a copy of the window's mouse or wheel event.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class LYR_API MouseEventObject : public Object
{
    LYR_OBJECT(MouseEventObject, Object)

public:
    explicit MouseEventObject(const MouseEvent& event);
    MouseEventObject(const MouseEventObject& other);
    MouseEventObject& operator=(const MouseEventObject& other);
    ~MouseEventObject() override;

    [[nodiscard]] int GetType() const { return m_event.GetType(); }
    // The window position.
    [[nodiscard]] int GetX() const { return m_event.GetWindowPos().GetX(); }
    [[nodiscard]] int GetY() const { return m_event.GetWindowPos().GetY(); }
    [[nodiscard]] bool IsApplied() const { return m_event.IsApplied(); }
    // The mark is set on the copy in m_event, not on the event this object was built from. Others
    // who hold the same shared object see it.
    void SetApplied(bool applied) { m_event.SetApplied(applied); }

    [[nodiscard]] bool Control() const { return Has(InputEvent::ControlModifier); }
    [[nodiscard]] bool Shift() const { return Has(InputEvent::ShiftModifier); }
    [[nodiscard]] bool Alt() const { return Has(InputEvent::AltModifier); }
    // The button tests read the flags, whereas MouseEventHandler tells a press from a release, and
    // one button from another, by GetType.
    [[nodiscard]] bool LButton() const { return Has(InputEvent::LeftButton); }
    [[nodiscard]] bool MButton() const { return Has(InputEvent::MiddleButton); }
    [[nodiscard]] bool RButton() const { return Has(InputEvent::RightButton); }
    [[nodiscard]] bool RightControl() const { return Has(InputEvent::RightControlModifier); }
    [[nodiscard]] bool RightShift() const { return Has(InputEvent::RightShiftModifier); }
    [[nodiscard]] bool RightAlt() const { return Has(InputEvent::RightAltModifier); }
    [[nodiscard]] bool LeftControl() const { return Has(InputEvent::LeftControlModifier); }
    [[nodiscard]] bool LeftShift() const { return Has(InputEvent::LeftShiftModifier); }
    [[nodiscard]] bool LeftAlt() const { return Has(InputEvent::LeftAltModifier); }

    // The reference is valid only as long as this object lives.
    [[nodiscard]] const MouseEvent& GetEvent() const { return m_event; }

private:
    // True when at least one bit of the mask is set. With flags 48 (16 + 32), mask 16 leaves 16
    // and gives true, while mask 64 leaves 0 and gives false.
    [[nodiscard]] bool Has(unsigned flag) const { return (m_event.GetFlags() & flag) != 0; }

    MouseEvent m_event;
};

class LYR_API WheelEventObject : public Object
{
    LYR_OBJECT(WheelEventObject, Object)

public:
    explicit WheelEventObject(const WheelEvent& event);
    WheelEventObject(const WheelEventObject& other);
    WheelEventObject& operator=(const WheelEventObject& other);
    ~WheelEventObject() override;

    [[nodiscard]] int GetType() const { return m_event.GetType(); }
    // A wheel event carries no position: 0.
    [[nodiscard]] int GetX() const { return 0; }
    [[nodiscard]] int GetY() const { return 0; }
    // The wheel delta as a vertical turn.
    [[nodiscard]] IntPoint GetAngleDelta() const { return IntPoint(0, m_event.GetWheelDelta()); }

    [[nodiscard]] const WheelEvent& GetEvent() const { return m_event; }

private:
    // Its delta becomes the y part of GetAngleDelta with the sign kept: 120 gives (0, 120) and
    // -120 gives (0, -120).
    WheelEvent m_event;
};

} // namespace LYR
