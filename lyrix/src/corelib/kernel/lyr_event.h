/*
 * Defines the event class tree: a base that keeps the type number and the posted and applied flags
 * in a private part, and derived classes that add the values of one kind of event. A receiver
 * reads the type first and casts to the matching class, as the Windows dispatcher does for timer
 * events, so type number and class must agree. Input events inherit one bit mask that holds
 * modifiers and mouse buttons together. Pointers to other objects that an event carries are not
 * owned by it.
 */
#pragma once

// The events lyrix sends and posts to objects. Each is a small value with a
// type number and an applied flag; the classes only carry data.

#include "corelib/kernel/lyr_flags.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_namespace.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <zyn/box.h>
#include <zyn/values2d.h>

#include <cstdint>
#include <memory>

namespace LYR {

class Object;
class ProcessEventPrivate;

// Derived classes need no copy code of their own: their generated copy operations call the ones
// here and then copy the added fields. Copying through a ProcessEvent reference keeps the type
// number but loses those fields, so such a copy must not be cast back to the derived class.
class LYR_API ProcessEvent
{
public:
    // Types are kept in 16 bits; custom types run from User to MaxUser.
    enum EventType : int {
        None = 0,
        LeftButtonPress = 1,
        LeftButtonRelease = 2,
        LeftButtonDblClick = 3,
        MiddleButtonPress = 4,
        MiddleButtonRelease = 5,
        MiddleButtonDblClick = 6,
        RightButtonPress = 7,
        RightButtonRelease = 8,
        RightButtonDblClick = 9,
        MouseMove = 10,
        HoverMove = 11,
        Wheel = 12,
        Resize = 15,
        Close = 16,
        // Events of this type and of NullTimer must be TimerEvent objects, as the dispatcher casts
        // them without a check.
        Timer = 17,
        Camera = 24,
        ChildRemoved = 25,
        Show = 26,
        Draw = 27,
        Expose = 28,
        WindowStateModified = 29,
        UpdateRequest = 30,     // sent by a window to its object
        NotifierActivated = 31, // posted by the event dispatcher
        ThreadChange = 32,      // the object was bound to another thread
        DeferredDelete = 33,
        NonClientMouseMove = 34, // a further pointer message of native windows
        Quit = 36,               // posted by the application object
        FutureCallOut = 37,
        MetaCall = 38,
        NullTimer = 39,
        PlatformRenderingArea = 40,
        User = 500,
        // The largest value that fits the 16-bit m_type; 65536 would be cut to 0 there and read as
        // None.
        MaxUser = 65535,
    };

    // New events are applied and not posted.
    explicit ProcessEvent(EventType type);
    // Copies the type and both flags.
    ProcessEvent(const ProcessEvent& other);
    ProcessEvent& operator=(const ProcessEvent& other);
    // Virtual, so that an event deleted through a base pointer frees its derived fields, and
    // defined where ProcessEventPrivate is complete, as the unique_ptr needs.
    virtual ~ProcessEvent();

    [[nodiscard]] EventType GetType() const;
    [[nodiscard]] bool IsApplied() const;
    void SetApplied(bool applied);
    void SetApply() { SetApplied(true); }
    void SetReject() { SetApplied(false); }
    // Set while the event waits in a thread's posted-event queue.
    [[nodiscard]] bool IsPosted() const;
    void SetPosted(bool posted);

    ProcessEventPrivate* lyr_d() const { return m_d.get(); }

private:
    // Not null after std::move either: the declared copy operations suppress the move ones, so a
    // moved event is copied.
    std::unique_ptr<ProcessEventPrivate> m_d;
};

// Keeps modifiers and mouse buttons in one mask. With flags 0x412, that is 0x400 + 0x10 + 0x2,
// LeftControl(), Control() and the LButton() of a mouse event are true, and Shift() is false.
class LYR_API InputEvent : public ProcessEvent
{
public:
    enum InputFlag : unsigned int {
        ControlModifier = 0x2,
        ShiftModifier = 0x4,
        AltModifier = 0x8,
        LeftButton = 0x10,
        MiddleButton = 0x20,
        RightButton = 0x40,
        RightControlModifier = 0x80,
        RightShiftModifier = 0x100,
        RightAltModifier = 0x200,
        LeftControlModifier = 0x400,
        LeftShiftModifier = 0x800,
        LeftAltModifier = 0x1000,
    };

    explicit InputEvent(EventType type);

    [[nodiscard]] unsigned int GetFlags() const { return m_flags; }
    // Replaces the whole mask: to add a button, pass GetFlags() | LeftButton, or the modifiers
    // already set are lost.
    void SetFlags(unsigned int flags) { m_flags = flags; }
    // Each tests its own bit only: Control does not see LeftControlModifier.
    [[nodiscard]] bool Control() const { return Has(ControlModifier); }
    [[nodiscard]] bool Shift() const { return Has(ShiftModifier); }
    [[nodiscard]] bool Alt() const { return Has(AltModifier); }
    [[nodiscard]] bool LeftControl() const { return Has(LeftControlModifier); }
    [[nodiscard]] bool LeftShift() const { return Has(LeftShiftModifier); }
    [[nodiscard]] bool LeftAlt() const { return Has(LeftAltModifier); }
    [[nodiscard]] bool RightControl() const { return Has(RightControlModifier); }
    [[nodiscard]] bool RightShift() const { return Has(RightShiftModifier); }
    [[nodiscard]] bool RightAlt() const { return Has(RightAltModifier); }

protected:
    [[nodiscard]] bool Has(InputFlag flag) const { return (m_flags & flag) != 0; }

private:
    unsigned int m_flags = 0;
};

// The button getters read the inherited mask, so they tell what the sender put into SetFlags, not
// which button the event type names: a LeftButtonPress event with flags 0 gives LButton() false.
class LYR_API MouseEvent : public InputEvent
{
public:
    // Both positions start at (-1, -1).
    explicit MouseEvent(EventType type);

    [[nodiscard]] IntPoint GetScreenPos() const { return m_screenPos; }
    void SetScreenPos(const IntPoint& pos) { m_screenPos = pos; }
    [[nodiscard]] IntPoint GetWindowPos() const { return m_windowPos; }
    void SetWindowPos(const IntPoint& pos) { m_windowPos = pos; }
    [[nodiscard]] bool LButton() const { return Has(LeftButton); }
    [[nodiscard]] bool MButton() const { return Has(MiddleButton); }
    [[nodiscard]] bool RButton() const { return Has(RightButton); }

private:
    // Not a sure sign of an unset position, since screen coordinates on Windows can be negative
    // when a monitor lies left of or above the primary one.
    IntPoint m_screenPos{-1, -1};
    IntPoint m_windowPos{-1, -1};
};

class LYR_API HoverEvent : public InputEvent
{
public:
    HoverEvent(EventType type, const IntPoint& position, const IntPoint& oldPosition);

    [[nodiscard]] IntPoint GetPosition() const { return m_position; }
    [[nodiscard]] IntPoint GetOldPosition() const { return m_oldPosition; }
    [[nodiscard]] bool LButton() const { return Has(LeftButton); }
    [[nodiscard]] bool MButton() const { return Has(MiddleButton); }
    [[nodiscard]] bool RButton() const { return Has(RightButton); }

private:
    IntPoint m_position;
    IntPoint m_oldPosition;
};

class LYR_API WheelEvent : public InputEvent
{
public:
    WheelEvent();

    [[nodiscard]] int GetWheelDelta() const { return m_delta; }
    void SetWheelDelta(int delta) { m_delta = delta; }

private:
    int m_delta = 0;
};

// Text, key, count and repeat state come from the constructor and have no setters. The modifier
// bits of InputEvent and nativeModifiers are separate values, and changing the mask leaves the
// native value as it is.
class LYR_API KeyEvent : public InputEvent
{
public:
    KeyEvent(EventType type, int key, const String& text, bool autoRepeat, std::uint16_t count);
    KeyEvent(EventType type, int key, unsigned long nativeScanCode, unsigned long nativeVirtualKey,
             unsigned long nativeModifiers, const String& text, bool autoRepeat, std::uint16_t count);

    [[nodiscard]] int key() const { return m_key; }
    [[nodiscard]] const String& text() const { return m_text; }
    [[nodiscard]] std::uint16_t count() const { return m_count; }
    [[nodiscard]] bool isAutoRepeat() const { return (m_autoRepeat & 1u) != 0; }
    [[nodiscard]] unsigned long nativeScanCode() const { return m_nativeScanCode; }
    [[nodiscard]] unsigned long nativeVirtualKey() const { return m_nativeVirtualKey; }
    [[nodiscard]] unsigned long nativeModifiers() const { return m_nativeModifiers; }

private:
    String m_text;
    int m_key;
    unsigned long m_nativeScanCode = 0;
    unsigned long m_nativeVirtualKey = 0;
    unsigned long m_nativeModifiers = 0;
    std::uint16_t m_count;
    std::uint16_t m_autoRepeat; // bit 0
};

// Camera manipulation input for the camera processes.
class LYR_API CameraEvent : public ProcessEvent
{
public:
    // Zoom factor 1, rotation 0, no transformation, an empty bounding box.
    CameraEvent(double x, double y);

    [[nodiscard]] MbCartPoint GetPosition() const { return m_position; }
    void SetPosition(const MbCartPoint& position) { m_position = position; }
    void SetPosition(double x, double y) { m_position = MbCartPoint(x, y); }
    [[nodiscard]] MbVector GetNormalizeTouchCenter() const { return m_touchCenter; }
    void SetNormalizeTouchCenterPosition(const MbVector& center) { m_touchCenter = center; }
    [[nodiscard]] MbVector GetTranslation() const { return m_translation; }
    // Like SetRotation and SetZoomFactor, leaves IsTransformation() unchanged; SetTransformation
    // is the one setter that raises it, and no setter lowers it again.
    void SetTranslation(const MbVector& translation) { m_translation = translation; }
    [[nodiscard]] double GetRotationAngle() const { return m_rotationAngle; }
    void SetRotation(double angle) { m_rotationAngle = angle; }
    [[nodiscard]] double GetZoomFactor() const { return m_zoomFactor; }
    void SetZoomFactor(double factor) { m_zoomFactor = factor; }
    [[nodiscard]] const MbCube& GetBoundingBox() const { return m_boundingBox; }
    void SetBoundingBox(const MbCube& box) { m_boundingBox = box; }
    [[nodiscard]] bool IsTransformation() const { return m_transformation; }
    // Stores the three values and marks the event as a transformation.
    void SetTransformation(const MbVector& translation, double rotationAngle, double zoomFactor);

private:
    MbCartPoint m_position;
    MbVector m_touchCenter;
    MbVector m_translation;
    MbCube m_boundingBox;
    double m_rotationAngle = 0.0;
    // A factor multiplies, so the neutral value is 1 and not 0; a receiver that applies angle and
    // factor unchecked then changes nothing.
    double m_zoomFactor = 1.0;
    bool m_transformation = false;
};

// Holds a plain pointer and neither owns the child nor keeps it alive, so a posted event is good
// only as long as the child exists.
class LYR_API ChildEvent : public ProcessEvent
{
public:
    ChildEvent(EventType type, Object* child);

    [[nodiscard]] Object* GetChild() const { return m_child; }

private:
    Object* m_child;
};

class LYR_API CloseEvent : public ProcessEvent
{
public:
    CloseEvent();
};

class LYR_API ShowEvent : public ProcessEvent
{
public:
    ShowEvent();
};

class LYR_API DeferredDeleteEvent : public ProcessEvent
{
public:
    DeferredDeleteEvent();

    // The loop depth of the receiver's thread when the event was posted.
    [[nodiscard]] int GetLoopLevel() const { return m_loopLevel; }
    void SetLoopLevel(int level) { m_loopLevel = level; }

private:
    int m_loopLevel = 0;
};

// Rectangle and region are set together and have no setters, so they stay in step. The rectangle
// may cover more than has to be drawn: two 10 by 10 squares side by side with a gap of 10 give a
// 30 by 10 rectangle, while the region leaves the gap out.
class LYR_API DrawEvent : public ProcessEvent
{
public:
    // The rectangle and the region made of it.
    explicit DrawEvent(const IntRect& rect);
    // The region and its bounding rectangle.
    explicit DrawEvent(const Region& region);

    [[nodiscard]] const IntRect& GetRect() const { return m_rect; }
    [[nodiscard]] const Region& GetRegion() const { return m_region; }

private:
    IntRect m_rect;
    Region m_region;
};

class LYR_API ExposeEvent : public ProcessEvent
{
public:
    explicit ExposeEvent(const Region& region);

    [[nodiscard]] const Region& GetRegion() const { return m_region; }

private:
    Region m_region;
};

class LYR_API ResizeEvent : public ProcessEvent
{
public:
    // The new size comes first; both parameters have the same type, so swapped arguments compile
    // unnoticed.
    ResizeEvent(const Size& size, const Size& oldSize);

    [[nodiscard]] const Size& GetSize() const { return m_size; }
    [[nodiscard]] const Size& GetOldSize() const { return m_oldSize; }

private:
    Size m_size;
    Size m_oldSize;
};

class LYR_API TimerEvent : public ProcessEvent
{
public:
    explicit TimerEvent(int timerId);

    [[nodiscard]] int GetTimerId() const { return m_timerId; }

protected:
    // Lets a derived class keep the timer id but carry another type number, as a zero-interval
    // timer's event needs.
    TimerEvent(EventType type, int timerId);

private:
    int m_timerId;
};

// The event of a zero-interval timer.
class LYR_API NullTimerEvent : public TimerEvent
{
public:
    explicit NullTimerEvent(int timerId);
};

class LYR_API WindowStateModifiedEvent : public ProcessEvent
{
public:
    WindowStateModifiedEvent(Flags<WindowState> oldState, bool isOverride);

    [[nodiscard]] Flags<WindowState> GetOldState() const { return m_oldState; }
    [[nodiscard]] bool IsOverride() const { return m_override; }

private:
    Flags<WindowState> m_oldState;
    bool m_override;
};

class LYR_API PlatformRenderingAreaEvent : public ProcessEvent
{
public:
    // Fixed underlying type: a sender may pass a sub-type beyond these two.
    enum RenderingAreaEventType : int {
        RenderingAreaCreated = 0,
        RenderingAreaAboutToBeDestroyed = 1,
    };

    explicit PlatformRenderingAreaEvent(RenderingAreaEventType type);

    [[nodiscard]] RenderingAreaEventType GetRenderingAreaEventType() const { return m_areaType; }

private:
    RenderingAreaEventType m_areaType;
};

} // namespace LYR
