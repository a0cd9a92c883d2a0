/*
 * Keeps an interactive tool's state, its stopped and suspended flags, its view and its name, with
 * empty hooks for derived tools to override. Start goes through SetState, which stores the state,
 * runs the three Update hooks and calls Stop for a negative value. Stop and Suspend put the view's
 * cursor back to the arrow, while Resume runs the hooks again.
 */
#include "interaction/lyr_actioninterface.h"

#include "interaction/lyr_actioninterface_p.h"
#include "viewer/lyr_graphicview.h"

namespace LYR {

ActionInterface::ActionInterface(std::wstring name, GraphicView* view)
    : m_view(view), m_d(std::make_unique<ActionInterfacePrivate>(this, std::move(name)))
{
}

// The new private record is built with `this`, so its back pointer names the copy, not the source.
// The view and the previous tool are shared as plain pointers.
ActionInterface::ActionInterface(const ActionInterface& other)
    : m_prevAction(other.m_prevAction), m_stoped(other.m_stoped), m_suspended(other.m_suspended),
      m_state(other.m_state), m_view(other.m_view),
      m_d(std::make_unique<ActionInterfacePrivate>(this, other.m_d->m_name))
{
}

ActionInterface& ActionInterface::operator=(const ActionInterface& other)
{
    m_prevAction = other.m_prevAction;
    m_stoped = other.m_stoped;
    m_suspended = other.m_suspended;
    m_state = other.m_state;
    m_view = other.m_view;
    // Only the name is carried over; the record stays, because its m_q must keep pointing at this
    // object.
    m_d->m_name = other.m_d->m_name;
    return *this;
}

// Defaulted here because the unique_ptr needs the complete ActionInterfacePrivate to delete it,
// and the public header only declares that class.
ActionInterface::~ActionInterface() = default;

ActionType ActionInterface::GetTypeAction()
{
    return NoActionType;
}

void ActionInterface::Start(int state)
{
    m_suspended = false;
    SetState(state);
    // The base SetState has already run these hooks, so entering a state runs them twice and
    // overrides must tolerate that.
    if (state >= 0) {
        UpdateMouseButtonHints();
        UpdateMouseCursor();
        UpdateStatusBarMessage(m_state);
    }
}

void ActionInterface::Stop(bool)
{
    // After SetState(-1) a DefaultActionType tool still has state -1, stored before this call, but
    // its stopped flag is unchanged.
    if (GetTypeAction() != DefaultActionType) {
        m_state = -1;
        m_stoped = true;
        HideOptions();
    }
    if (m_view)
        m_view->SetMouseCursor(ArrowCursor);
}

bool ActionInterface::IsAutoStop() const
{
    return false;
}

bool ActionInterface::IsStoped()
{
    return m_stoped;
}

void ActionInterface::SetStoped()
{
    m_state = -1;
}

void ActionInterface::Resume()
{
    UpdateMouseCursor();
    UpdateStatusBarMessage(m_state);
    UpdateMouseButtonHints();
}

void ActionInterface::HideOptions() {}

void ActionInterface::ShowOptions() {}

void ActionInterface::SetState(int state)
{
    m_state = state;
    UpdateMouseButtonHints();
    UpdateMouseCursor();
    UpdateStatusBarMessage(state);
    if (state < 0)
        Stop(true);
}

int ActionInterface::GetState()
{
    return m_state;
}

void ActionInterface::SetPrevAction(ActionInterface* previous)
{
    m_prevAction = previous;
}

void ActionInterface::Suspend()
{
    m_suspended = true;
    if (m_view)
        m_view->SetMouseCursor(ArrowCursor);
}

void ActionInterface::Trigger() {}

void ActionInterface::UpdateMouseButtonHints() {}

void ActionInterface::UpdateMouseCursor() {}

void ActionInterface::UpdateStatusBarMessage(int) {}

void ActionInterface::KeyPressEvent(OKeyEvent&) {}

void ActionInterface::KeyReleaseEvent(OKeyEvent&) {}

void ActionInterface::MouseMoveEvent(OMouseEvent&) {}

void ActionInterface::MousePressEvent(OMouseEvent&) {}

void ActionInterface::MouseReleaseEvent(OMouseEvent&) {}

void ActionInterface::ContextMenuEvent(ContextEvent&) {}

const std::wstring& ActionInterface::GetName() const
{
    return m_d->m_name;
}

void ActionInterface::SetName(const std::wstring& name)
{
    // GetName returns a reference to this very string, so SetName(GetName()) passes the member
    // itself and there is nothing to copy.
    if (&name != &m_d->m_name)
        m_d->m_name = name;
}

bool ActionInterface::IsSuspend() const
{
    return m_suspended;
}

} // namespace LYR
