#pragma once

// The user's input as the host's view hands it to the interactive tools: key, mouse and
// context-menu events built on the stack, passed on, and read back for whether they were
// accepted. Never posted or queued (the event loop's events are ProcessEvent).

#include "corelib/kernel/lyr_flags.h"
#include "corelib/lyr_export.h"

#include <zyn/values3d.h>

#include <cstdint>

namespace LYR {

// Modifier bits the host copies from its toolkit.
enum KeyboardModifier : int {
    NoModifier = 0,
    ShiftModifier = 0x02000000,
    ControlModifier = 0x04000000,
};

// The one button that changed; none for a move.
enum MouseButton : int {
    NoButton = 0,
    LeftButton = 1,
    RightButton = 2,
    MiddleButton = 4,
};

class LYR_API Event
{
public:
    enum Type : int {
        MousePress = 1,
        MouseRelease = 2,
        MouseMove = 3,
        KeyPress = 4,
        KeyRelease = 5,
        ContextMenu = 6,
    };

    // Accepted.
    explicit Event(Type type) : m_type(type) {}
    virtual ~Event();

    [[nodiscard]] Type GetType() const { return m_type; }
    void Accept() { m_flags |= kAccepted; }
    void Ignore() { m_flags &= static_cast<std::uint8_t>(~kAccepted); }
    [[nodiscard]] bool IsAccepted() const { return (m_flags & kAccepted) != 0; }
    // Only the accepted bit changes.
    void SetAccepted(bool accepted) { accepted ? Accept() : Ignore(); }

private:
    static constexpr std::uint8_t kAccepted = 0x1;
    Type m_type;
    std::uint8_t m_flags = kAccepted;
};

class LYR_API OInputEvent : public Event
{
public:
    OInputEvent(Type type, KeyboardModifier modifiers) : Event(type), m_modifiers(modifiers) {}
    ~OInputEvent() override;

    [[nodiscard]] Flags<KeyboardModifier> GetModifiers() const { return m_modifiers; }
    void SetModifiers(Flags<KeyboardModifier> modifiers) { m_modifiers = modifiers; }

private:
    Flags<KeyboardModifier> m_modifiers;
};

class LYR_API OKeyEvent : public OInputEvent
{
public:
    // `key` as the host's toolkit numbers it; the library does not interpret it.
    OKeyEvent(Type type, int key) : OInputEvent(type, NoModifier), m_key(key) {}
    ~OKeyEvent() override;

    [[nodiscard]] int GetKey() const { return m_key; }

private:
    int m_key;
};

class LYR_API OMouseEvent : public OInputEvent
{
public:
    // At (0, 0, 0), no button, no modifiers; the host fills them in.
    explicit OMouseEvent(Type type) : OInputEvent(type, NoModifier) {}
    OMouseEvent(Type type, const MbCartPoint3D& position, MouseButton button, KeyboardModifier modifiers)
        : OInputEvent(type, modifiers), m_position(position), m_button(button)
    {
    }
    ~OMouseEvent() override;

    // The cursor's scene position (z is 0).
    [[nodiscard]] const MbCartPoint3D& GetScreenPos() const { return m_position; }
    void SetScreenPos(const MbCartPoint3D& position) { m_position = position; }
    [[nodiscard]] MouseButton GetButton() const { return m_button; }
    void SetButton(MouseButton button) { m_button = button; }

private:
    MbCartPoint3D m_position{0.0, 0.0, 0.0};
    MouseButton m_button = NoButton;
};

class LYR_API ContextEvent : public Event
{
public:
    // The global cursor position (z is 0).
    explicit ContextEvent(const MbCartPoint3D& position) : Event(ContextMenu), m_position(position) {}
    ~ContextEvent() override;

    [[nodiscard]] const MbCartPoint3D& GetScreenPos() const { return m_position; }
    void SetScreenPos(const MbCartPoint3D& position) { m_position = position; }

private:
    MbCartPoint3D m_position;
};

} // namespace LYR
