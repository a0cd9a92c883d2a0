/*
 * Keeps a stack of tools above an optional default tool, sends input to the topmost tool that has
 * not stopped, and draws widgets over the scene. Tool code may call back into the handler, so
 * operations that run it open an Entry, which raises m_depth; tools removed at a deeper level wait
 * in m_parked until the outermost operation ends. Stopped tools leave when SettleTop or
 * CleanUpStack next meets them, and the latter also resumes the tool left on top. View objects are
 * recorded with an owner key, so that removing a widget removes them too.
 */
#include "viewer/lyr_eventhandler.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/lyr_actioninterface.h"
#include "interaction/widgets/lyr_widget.h"
#include "opengl/lyr_opengl.h"
#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_graphicview.h"
#include "viewer/lyr_viewevent.h"

#include <algorithm>

namespace LYR {

// One handler operation in progress. Tools leaving the handler while a tool's code runs (any
// nested operation) are parked; the outermost operation deletes them when it returns.
class EventHandler::Entry
{
public:
    // Accepts a const handler, so const queries that call into tools count as operations as well.
    explicit Entry(const EventHandler& handler) : m_handler(handler) { ++m_handler.m_depth; }
    ~Entry()
    {
        // Runs while the depth is still 1, so an operation started by a tool's destructor nests at
        // depth 2 and parks its tools instead of deleting them.
        if (m_handler.m_depth == 1)
            m_handler.DeleteParked();
        --m_handler.m_depth;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    const EventHandler& m_handler;
};

// Counts as an operation for as long as the guard lives: tools removed meanwhile are parked, and
// the outermost guard deletes them. A null handler makes the guard do nothing.
EventHandler::CallGuard::CallGuard(EventHandler* handler) : m_handler(handler)
{
    if (m_handler)
        ++m_handler->m_depth;
}

EventHandler::CallGuard::~CallGuard()
{
    if (!m_handler)
        return;
    if (m_handler->m_depth == 1) {
        // Catching here lets the decrement below run; tools still parked then wait for the next
        // outermost operation.
        try {
            m_handler->DeleteParked();
        } catch (...) {
            Bugcheck::Warning("EventHandler::CallGuard: a tool's destructor threw", __FILE__, __LINE__);
        }
    }
    --m_handler->m_depth;
}

EventHandler::EventHandler(GraphicView* view) : m_view(view) {}

EventHandler::~EventHandler()
{
    // Makes the teardown itself the outermost operation, so handler calls made from Stop or from a
    // tool's destructor park tools rather than delete one that is still running.
    ++m_depth;
    // A tool's destructor may still hand the handler new tools; none is left behind.
    while (m_defaultAction || !m_actions.empty() || !m_parked.empty()) {
        if (ActionInterface* action = m_defaultAction) {
            // Cleared before Stop, so that a callback no longer finds this tool as the default and
            // cannot dispose of it a second time.
            m_defaultAction = nullptr;
            action->Stop(true);
            Dispose(action);
        } else if (!m_actions.empty()) {
            // Stacked tools are deleted from the bottom up without a Stop call, unlike the default
            // tool.
            ActionInterface* action = m_actions.front();
            m_actions.erase(m_actions.begin());
            Dispose(action);
        } else {
            DeleteParked();
        }
    }
    --m_depth;
    m_widgets.clear();
    m_viewObjectOwners.clear();
}

GraphicView* EventHandler::GetGraphicView() const
{
    return m_view;
}

// ---- Tools --------------------------------------------------------------------------------

bool EventHandler::Holds(const ActionInterface* action) const
{
    // Parked tools count as held because they are due for deletion. A null action matches an empty
    // default slot, so callers rule out null first.
    return action == m_defaultAction || std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end() ||
           std::find(m_parked.begin(), m_parked.end(), action) != m_parked.end();
}

bool EventHandler::Take(ActionInterface* action)
{
    // Searches from the top. False means a callback has already taken the tool off, and the caller
    // must then not dispose of it again.
    const auto it = std::find(m_actions.rbegin(), m_actions.rend(), action);
    if (it == m_actions.rend())
        return false;
    // The base of a reverse iterator lies one past its element: for the top of three tools
    // it.base() is the end, and std::next(it).base() is index 2, the tool itself.
    m_actions.erase(std::next(it).base());
    return true;
}

void EventHandler::Dispose(ActionInterface* action) const
{
    // Deeper than 1, an enclosing operation may still be inside a method of this very tool, so
    // deleting it now would pull the object from under running code.
    if (m_depth > 1)
        m_parked.push_back(action);
    else
        delete action;
}

void EventHandler::DeleteParked() const
{
    while (!m_parked.empty()) {
        ActionInterface* action = m_parked.front();
        // Taken off the list before the delete, because the destructor may re-enter and park
        // further tools; the loop picks those up too.
        m_parked.erase(m_parked.begin());
        delete action;
    }
}

// Every call on a tool may call back and change the stack, so positions are read again after
// each one and tools are taken off by pointer.
ActionInterface* EventHandler::SettleTop()
{
    while (!m_actions.empty()) {
        ActionInterface* top = m_actions.back();
        if (!top->IsStoped()) {
            // The question itself may have changed the stack, so the tool counts only if it is
            // still last; otherwise the search starts again with the new top.
            if (!m_actions.empty() && m_actions.back() == top)
                return top;
            continue;
        }
        if (Take(top))
            Dispose(top);
    }
    // Null means that the stack is empty; callers then fall back to the default tool where they
    // want one.
    return nullptr;
}

// Sweeps stopped tools out of the whole stack, then resumes the topmost running tool, or the
// default when none is left. Resume also reaches a tool that was never suspended, such as one just
// started by SetCurrentAction, so tools must cope with that.
void EventHandler::CleanUpStack()
{
    // The index moves on only past a running tool. With a stopped tool at 0 and a running one at
    // 1, the first is taken off, the second slides to 0 and is looked at next.
    for (std::size_t i = 0; i < m_actions.size();) {
        ActionInterface* action = m_actions[i];
        if (!action->IsStoped())
            ++i;
        else if (Take(action))
            Dispose(action);
    }
    // Tests the top once more, since callbacks during the sweep may have stopped or pushed tools.
    while (!m_actions.empty()) {
        ActionInterface* top = m_actions.back();
        if (!top->IsStoped()) {
            top->Resume();
            top->ShowOptions();
            return;
        }
        if (Take(top))
            Dispose(top);
    }
    if (ActionInterface* action = m_defaultAction) {
        action->Resume();
        action->ShowOptions();
    }
}

void EventHandler::SetDefaultAction(ActionInterface* action)
{
    const Entry entry(*this);
    // Deleting the current default and keeping it would leave a dangling default.
    if (action == m_defaultAction)
        return;
    if (action && Holds(action)) {
        Bugcheck::Warning("EventHandler::SetDefaultAction: the tool is held by the handler already", __FILE__,
                          __LINE__);
        return;
    }
    // The new default is in place before the old one is stopped, so callbacks from Stop already
    // see it. It is not started here, and null simply clears the slot.
    ActionInterface* previous = m_defaultAction;
    m_defaultAction = action;
    if (previous) {
        previous->Stop(true);
        Dispose(previous);
    }
}

ActionInterface* EventHandler::GetDefaultAction() const
{
    return m_defaultAction;
}

// Takes ownership of the tool, suspends the one in charge so far, and pushes and starts the new
// one.
void EventHandler::SetCurrentAction(ActionInterface* action)
{
    if (!action)
        return;
    const Entry entry(*this);
    // Pushing it again would delete it twice.
    if (Holds(action)) {
        Bugcheck::Warning("EventHandler::SetCurrentAction: the tool is held by the handler already", __FILE__,
                          __LINE__);
        return;
    }
    // Callbacks below may remove this tool or the new one, yet both pointers stay valid until the
    // entry ends, because nested removals only park.
    ActionInterface* previous = SettleTop();
    if (!previous)
        previous = m_defaultAction;
    if (previous) {
        previous->Suspend();
        previous->HideOptions();
    }
    m_actions.push_back(action);
    action->Start(0);
    // A tool may finish its work within Start; CleanUpStack below then takes it off and resumes
    // the tool beneath it or the default.
    if (action->IsStoped()) {
        if (!m_actions.empty())
            m_actions.back()->ShowOptions();
        action->SetPrevAction(previous);
    }
    CleanUpStack();
}

// Not a pure query: stopped tools on top of the stack are dropped on the way. The handler keeps
// ownership of the result, which is null when there is no default either.
ActionInterface* EventHandler::GetCurrentAction()
{
    const Entry entry(*this);
    ActionInterface* top = SettleTop();
    return top ? top : m_defaultAction;
}

// The default tool does not count, but stopped tools on top are dropped as in GetCurrentAction.
bool EventHandler::HasAction()
{
    const Entry entry(*this);
    return SettleTop() != nullptr;
}

// Asks only the bottom tool of the stack and, unlike HasAction, removes nothing.
bool EventHandler::HasActiveAction() const
{
    const Entry entry(*this);
    if (m_actions.empty() || !m_actions.front())
        return false;
    return !m_actions.front()->IsStoped();
}

// Searches from the bottom up and tries the default last, so of two stacked tools with the same id
// the lower one is found. Stopped tools not yet removed are found as well.
ActionInterface* EventHandler::GetActionById(int id) const
{
    const Entry entry(*this);
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        ActionInterface* action = m_actions[i];
        if (action && static_cast<int>(action->GetTypeAction()) == id)
            return action;
    }
    if (m_defaultAction && static_cast<int>(m_defaultAction->GetTypeAction()) == id)
        return m_defaultAction;
    return nullptr;
}

// The vector is a copy, but the tools in it still belong to the handler and may be deleted by a
// later operation.
std::vector<ActionInterface*> EventHandler::GetActions() const
{
    return m_actions;
}

void EventHandler::RemoveTopAction()
{
    const Entry entry(*this);
    if (m_actions.empty())
        return;
    ActionInterface* top = m_actions.back();
    if (!top->IsStoped())
        top->Stop(true);
    // Stop may already have led to the tool's removal; Take then fails and it is not disposed of
    // twice.
    if (Take(top))
        Dispose(top);
    // The tool uncovered is started anew rather than resumed; when the stack runs empty, the
    // default tool is left as it is.
    if (!m_actions.empty())
        m_actions.back()->Start(0);
}

void EventHandler::RemoveAllActions()
{
    const Entry entry(*this);
    while (!m_actions.empty()) {
        // Read afresh on each pass, as Stop may push or remove tools; the default is started only
        // once the stack is really empty.
        ActionInterface* bottom = m_actions.front();
        if (!bottom->IsStoped())
            bottom->Stop(true);
        if (Take(bottom))
            Dispose(bottom);
    }
    if (m_defaultAction)
        m_defaultAction->Start(0);
}

void EventHandler::CleanUp()
{
    const Entry entry(*this);
    CleanUpStack();
}

// ---- Input --------------------------------------------------------------------------------

ActionInterface* EventHandler::RoutingTarget(Event& event, bool* fromStack)
{
    ActionInterface* target = SettleTop();
    // Recorded before the fallback to the default, so the caller can tell a stacked tool from the
    // default one.
    if (fromStack)
        *fromStack = target != nullptr;
    if (!target)
        target = m_defaultAction;
    if (!target)
        event.Ignore();
    return target;
}

// Key events keep the accept state the tool leaves, whereas mouse moves, presses and context menus
// are accepted after delivery whatever the tool did.
void EventHandler::KeyPressEvent(OKeyEvent& event)
{
    const Entry entry(*this);
    if (ActionInterface* target = RoutingTarget(event))
        target->KeyPressEvent(event);
}

void EventHandler::KeyReleaseEvent(OKeyEvent& event)
{
    const Entry entry(*this);
    if (ActionInterface* target = RoutingTarget(event))
        target->KeyReleaseEvent(event);
}

void EventHandler::MouseMoveEvent(OMouseEvent& event)
{
    const Entry entry(*this);
    if (ActionInterface* target = RoutingTarget(event)) {
        target->MouseMoveEvent(event);
        event.Accept();
    }
}

void EventHandler::MousePressEvent(OMouseEvent& event)
{
    const Entry entry(*this);
    if (ActionInterface* target = RoutingTarget(event)) {
        target->MousePressEvent(event);
        event.Accept();
    }
}

void EventHandler::MouseReleaseEvent(OMouseEvent& event)
{
    const Entry entry(*this);
    bool stacked = false;
    ActionInterface* target = RoutingTarget(event, &stacked);
    if (!target)
        return;
    target->MouseReleaseEvent(event);
    // The default tool's release leaves the flag alone and triggers no clean-up.
    if (stacked) {
        // Tools that stopped during the release leave now, and the tool on top is resumed.
        CleanUpStack();
        event.Accept();
    }
}

void EventHandler::ContextMenuEvent(ContextEvent& event)
{
    const Entry entry(*this);
    if (ActionInterface* target = RoutingTarget(event)) {
        target->ContextMenuEvent(event);
        event.Accept();
    }
}

// ---- Widgets ------------------------------------------------------------------------------

void EventHandler::AddWidget(Widget* widget)
{
    if (!widget)
        return;
    m_container.SetViewport(m_view ? m_view->GetViewPort() : nullptr);
    m_widgets.emplace(widget->GetUniqueKey(), widget);
    widget->SetWidgetManager(this);
}

// Hands the widget to the caller without deleting it; its view objects stay in the container. Null
// when the key is unknown.
Widget* EventHandler::DetachWidget(NodeKey key)
{
    const auto it = m_widgets.find(key);
    if (it == m_widgets.end())
        return nullptr;
    Widget* widget = it->second;
    m_widgets.erase(it);
    return widget;
}

void EventHandler::RemoveWidget(NodeKey key)
{
    // Out of the map before anything is deleted, so a callback from the widget's destructor cannot
    // find and delete it again.
    Widget* widget = DetachWidget(key);
    if (!widget)
        return;
    // Its view objects go with it: what they draw may belong to the widget.
    std::vector<NodeKey> owned;
    // Keys are gathered first because RemoveViewObject3D erases from the map being walked, which
    // would invalidate the loop's iterator.
    for (const auto& entry : m_viewObjectOwners) {
        if (entry.second == key)
            owned.push_back(entry.first);
    }
    for (const NodeKey object : owned)
        RemoveViewObject3D(object);
    delete widget;
}

// The owner key is how RemoveWidget finds the object; one whose owner matches no removed widget
// stays until it is removed by its own key.
void EventHandler::AddViewObject3D(const RenderObject& object, NodeKey owner)
{
    m_viewObjectOwners.emplace(object.GetUniqueKey(), owner);
    m_container.AddObject(object, 0);
}

RenderObject* EventHandler::GetViewObject3D(NodeKey key)
{
    return m_container.GetObjectById(key);
}

void EventHandler::RemoveViewObject3D(NodeKey key)
{
    m_container.RemoveViewObject(key);
    m_viewObjectOwners.erase(key);
}

MbCube EventHandler::GetBoundingBox()
{
    return m_container.GetBoundingBox(false);
}

void EventHandler::OGLDraw()
{
    // View objects are not drawn either while there is no widget.
    if (m_widgets.empty())
        return;
    // By key: a widget's update may add or remove widgets.
    std::vector<NodeKey> keys;
    keys.reserve(m_widgets.size());
    for (const auto& entry : m_widgets)
        keys.push_back(entry.first);
    for (const NodeKey key : keys) {
        // Looked up again each time: a widget removed by an earlier update is skipped, and one
        // added meanwhile gets its first update in the next call.
        const auto it = m_widgets.find(key);
        if (it != m_widgets.end())
            it->second->UpdateWidgetRep();
    }

    ::glPushAttrib(GL_DEPTH_BUFFER_BIT);
    // Undone also when a draw throws, so the attribute stack stays balanced.
    struct Restore {
        // Face culling is not among the attributes saved by GL_DEPTH_BUFFER_BIT, so the pop would
        // not undo it and it is switched off explicitly. It is therefore off after drawing even if
        // it was on before.
        ~Restore()
        {
            ::glDisable(GL_CULL_FACE);
            ::glPopAttrib();
        }
    } const restore;
    // Only the depth: the widgets come out in front of the scene without erasing it. A clear
    // honours the write mask, which the scene may have left off (restored with the attributes).
    ::glDepthMask(GL_TRUE);
    ::glClear(GL_DEPTH_BUFFER_BIT);
    ::glEnable(GL_CULL_FACE);
    ::glCullFace(GL_BACK);
    m_container.DoRender(RenderContainer::kOrdinaryList, ModeShaded, nullptr);
}

} // namespace LYR
