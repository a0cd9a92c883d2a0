/*
 * Gives a view without a host its neutral behaviour and passes tool, input and widget calls on to
 * the event handler it owns. The handler exists from construction until the destructor clears the
 * pointer. The null tests in the forwarding methods matter from then on, when tools being stopped
 * may still call the view.
 */
#include "viewer/lyr_graphicview.h"

#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_eventhandler.h"

namespace LYR {

// The handler receives `this` before a derived constructor has run; until then virtual calls on
// the view reach the defaults below.
GraphicView::GraphicView() : m_eventHandler(new EventHandler(this)) {}

GraphicView::~GraphicView()
{
    // Tools stopped during the teardown find no handler to call back into.
    EventHandler* handler = m_eventHandler;
    // Cleared before the delete, with the local keeping the address. The derived part is already
    // gone at this point, so a tool that calls the view from its Stop gets the defaults of this
    // class: a null viewport, and a cursor call that does nothing.
    m_eventHandler = nullptr;
    delete handler;
}

Viewport* GraphicView::GetViewPort() const
{
    return nullptr;
}

SceneContent* GraphicView::GetSceneContent() const
{
    return nullptr;
}

ProcessManager* GraphicView::GetInteractorManager() const
{
    return nullptr;
}

void GraphicView::SetMouseCursor(CursorType) {}

RenderMode GraphicView::GetRenderMode() const
{
    return ModeShaded;
}

void GraphicView::SetRenderMode(RenderMode) {}

void GraphicView::UpdateWindow(bool) {}

EventHandler* GraphicView::GetEventHandler() const
{
    return m_eventHandler;
}

void GraphicView::SetCurrentAction(ActionInterface* action)
{
    if (m_eventHandler)
        m_eventHandler->SetCurrentAction(action);
}

ActionInterface* GraphicView::GetCurrentAction()
{
    // More than a read: the handler first deletes stopped tools from the top of the stack, so a
    // pointer kept to one of them may dangle afterwards.
    return m_eventHandler ? m_eventHandler->GetCurrentAction() : nullptr;
}

void GraphicView::SetDefaultAction(ActionInterface* action)
{
    if (m_eventHandler)
        m_eventHandler->SetDefaultAction(action);
}

ActionInterface* GraphicView::GetDefaultAction()
{
    return m_eventHandler ? m_eventHandler->GetDefaultAction() : nullptr;
}

ActionInterface* GraphicView::GetActionById(int id) const
{
    // Unlike GetCurrentAction this removes nothing, and it may return a tool that has already
    // stopped.
    return m_eventHandler ? m_eventHandler->GetActionById(id) : nullptr;
}

bool GraphicView::HasActiveAction() const
{
    return m_eventHandler && m_eventHandler->HasActiveAction();
}

void GraphicView::RemoveTopAction()
{
    if (m_eventHandler)
        m_eventHandler->RemoveTopAction();
}

void GraphicView::RemoveAllActions()
{
    if (m_eventHandler)
        m_eventHandler->RemoveAllActions();
}

void GraphicView::KeyPressEvent(OKeyEvent& event)
{
    // Without a handler the event stays as it came; it is not marked ignored here.
    if (m_eventHandler)
        m_eventHandler->KeyPressEvent(event);
}

void GraphicView::KeyReleaseEvent(OKeyEvent& event)
{
    if (m_eventHandler)
        m_eventHandler->KeyReleaseEvent(event);
}

void GraphicView::MouseMoveEvent(OMouseEvent& event)
{
    if (m_eventHandler)
        m_eventHandler->MouseMoveEvent(event);
}

void GraphicView::MousePressEvent(OMouseEvent& event)
{
    if (m_eventHandler)
        m_eventHandler->MousePressEvent(event);
}

void GraphicView::MouseReleaseEvent(OMouseEvent& event)
{
    // May delete tools, since the handler cleans up after a stacked tool took the release.
    if (m_eventHandler)
        m_eventHandler->MouseReleaseEvent(event);
}

void GraphicView::ContextMenuEvent(ContextEvent& event)
{
    if (m_eventHandler)
        m_eventHandler->ContextMenuEvent(event);
}

void GraphicView::AddWidget(Widget* widget)
{
    // Without a handler the widget is not registered and stays with the caller.
    if (m_eventHandler)
        m_eventHandler->AddWidget(widget);
}

void GraphicView::RemoveWidget(NodeKey key)
{
    // Deletes the widget as well; to keep it, detach it through the event handler instead.
    if (m_eventHandler)
        m_eventHandler->RemoveWidget(key);
}

void GraphicView::OGLDraw()
{
    if (m_eventHandler)
        m_eventHandler->OGLDraw();
}

} // namespace LYR
