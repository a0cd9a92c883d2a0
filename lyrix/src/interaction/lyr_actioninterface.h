#pragma once

// The base of every interactive tool of a graphic view. A tool handed to the view's event
// handler is owned by it and deleted through the virtual destructor. Tools of other libraries
// derive from this class and fill the same table, so the order of the virtual operations is
// fixed: add nothing in between. Not part of the object runtime; GUI thread only.

#include "corelib/lyr_export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace LYR {

class ActionInterfacePrivate;
class ContextEvent;
class GraphicView;
class OKeyEvent;
class OMouseEvent;

// What GetTypeAction answers: the base answers 0, derived tools their own codes (32-bit).
enum ActionType : std::int32_t {
    NoActionType = 0,
    // The default tool: Stop leaves its state and stopped flag alone.
    DefaultActionType = 1,
};

class LYR_API ActionInterface
{
public:
    // Suspended, not stopped, state 0, no previous tool; `view` is not owned.
    ActionInterface(std::wstring name, GraphicView* view);
    // Every field, with a name record of the copy's own.
    ActionInterface(const ActionInterface& other);
    ActionInterface& operator=(const ActionInterface& other);
    virtual ~ActionInterface();

    [[nodiscard]] virtual ActionType GetTypeAction();
    // Clears the suspended flag and enters the state; for a state of 0 or more then refreshes
    // the button hints, the cursor and the status text.
    virtual void Start(int state);
    // Unless the type is DefaultActionType: state -1, stopped, options hidden. Always resets the
    // view's cursor to the arrow.
    virtual void Stop(bool);
    [[nodiscard]] virtual bool IsAutoStop() const;
    [[nodiscard]] virtual bool IsStoped();
    // State -1; the stopped flag stays.
    virtual void SetStoped();
    // Refreshes cursor, status text and button hints; stays suspended until the next Start.
    virtual void Resume();
    virtual void HideOptions();
    virtual void ShowOptions();
    // Stores the state and refreshes hints, cursor and status text; a negative state stops.
    virtual void SetState(int state);
    [[nodiscard]] virtual int GetState();
    virtual void SetPrevAction(ActionInterface* previous);
    // Sets the suspended flag and resets the view's cursor to the arrow.
    virtual void Suspend();
    virtual void Trigger();
    virtual void UpdateMouseButtonHints();
    virtual void UpdateMouseCursor();
    virtual void UpdateStatusBarMessage(int state);
    virtual void KeyPressEvent(OKeyEvent& event);
    virtual void KeyReleaseEvent(OKeyEvent& event);
    virtual void MouseMoveEvent(OMouseEvent& event);
    virtual void MousePressEvent(OMouseEvent& event);
    virtual void MouseReleaseEvent(OMouseEvent& event);
    virtual void ContextMenuEvent(ContextEvent& event);

    [[nodiscard]] const std::wstring& GetName() const;
    void SetName(const std::wstring& name);
    [[nodiscard]] bool IsSuspend() const;

    [[nodiscard]] ActionInterfacePrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const ActionInterfacePrivate& lyr_d() const { return *m_d; }

protected:
    // Written by SetPrevAction, not read here; not owned.
    ActionInterface* m_prevAction = nullptr;
    bool m_stoped = false;
    bool m_suspended = true;
    // Tool-defined; -1 means stopped.
    int m_state = 0;
    GraphicView* m_view;

private:
    std::unique_ptr<ActionInterfacePrivate> m_d;
};

} // namespace LYR
