#pragma once

// The tool stack of one graphic view and its 3D widgets.
//
// Tools: a stack of running tools on top of one default tool. Every input event goes to the top
// tool, or to the default tool when the stack is empty; stopped tools at the top are deleted
// before each routing. The handler owns every tool it holds and deletes it when it leaves. A tool
// may call back into the handler from any call the handler makes on it: one that leaves the
// handler during such a call is deleted only once the outermost handler operation returns, so no
// tool is deleted while its own code runs.
//
// Widgets: the handler keeps the view's widgets by key and their render objects (view objects)
// in its own render container, and draws them over the scene.
//
// GUI thread only; no locks.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "graphics/lyr_rendercontainer.h"

#include <zyn/box.h>

#include <map>
#include <vector>

namespace LYR {

class ActionInterface;
class ContextEvent;
class Event;
class GraphicView;
class OKeyEvent;
class OMouseEvent;
class RenderObject;
class Widget;

class LYR_API EventHandler
{
public:
    // Counts as a handler operation for as long as it lives: a tool that leaves the handler
    // meanwhile is deleted only when the outermost operation or guard ends. For callers that run
    // a tool's code outside the handler (a host's channel calls). Null does nothing.
    class LYR_API CallGuard
    {
    public:
        explicit CallGuard(EventHandler* handler);
        ~CallGuard();
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        EventHandler* m_handler;
    };

    // No tools, no widgets; `view` is not owned.
    explicit EventHandler(GraphicView* view);
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;
    // The default tool gets Stop(true) and is deleted; the stacked tools are deleted bottom first
    // without Stop. Widgets are not deleted.
    ~EventHandler();

    [[nodiscard]] GraphicView* GetGraphicView() const;

    // ---- Tools ----------------------------------------------------------------------------
    // The old default tool gets Stop(true) and is deleted; `action` (may be null) becomes the
    // default, not started. The current default again does nothing; a tool on the stack is
    // refused with a warning.
    void SetDefaultAction(ActionInterface* action);
    [[nodiscard]] ActionInterface* GetDefaultAction() const;
    // Pushes and starts `action` (the tool that was current is suspended and hides its options),
    // then cleans up. Null does nothing; a tool the handler already holds is refused with a
    // warning.
    void SetCurrentAction(ActionInterface* action);
    // The top tool after HasAction, else the default tool (null when there is none).
    [[nodiscard]] ActionInterface* GetCurrentAction();
    // Deletes stopped tools from the top; true when a tool remains on the stack.
    bool HasAction();
    // Whether the oldest stacked tool (the bottom, not the top) runs.
    [[nodiscard]] bool HasActiveAction() const;
    // The lowest stacked tool of that type, else the default tool of that type, else null.
    // Stopped tools count.
    [[nodiscard]] ActionInterface* GetActionById(int id) const;
    // A copy of the stack, bottom first.
    [[nodiscard]] std::vector<ActionInterface*> GetActions() const;
    // Stops (unless stopped) and deletes the top tool and starts the one below it, if any. The
    // default tool is not restarted.
    void RemoveTopAction();
    // Stops (unless stopped) and deletes every stacked tool, oldest first, then starts the
    // default tool.
    void RemoveAllActions();
    // Deletes every stopped stacked tool, then resumes the current tool and shows its options.
    void CleanUp();

    // ---- Input (one tool sees each event; with no tool it ends ignored) --------------------
    void KeyPressEvent(OKeyEvent& event);
    void KeyReleaseEvent(OKeyEvent& event);
    void MouseMoveEvent(OMouseEvent& event);
    void MousePressEvent(OMouseEvent& event);
    // Followed by CleanUp when a stacked tool took it.
    void MouseReleaseEvent(OMouseEvent& event);
    void ContextMenuEvent(ContextEvent& event);

    // ---- Widgets and their view objects ----------------------------------------------------
    // Keeps the first widget of a key; the widget gets SetWidgetManager(this) either way. Null
    // does nothing.
    void AddWidget(Widget* widget);
    // Forgets the widget without deleting it; null for a key that is not registered.
    Widget* DetachWidget(NodeKey key);
    // Removes the view objects the widget added, then forgets and deletes it.
    void RemoveWidget(NodeKey key);
    // Copies `object` into the container; a key already held keeps its first object and owner.
    void AddViewObject3D(const RenderObject& object, NodeKey owner);
    // Null when absent.
    [[nodiscard]] RenderObject* GetViewObject3D(NodeKey key);
    void RemoveViewObject3D(NodeKey key);
    // Box of the shown view objects.
    [[nodiscard]] MbCube GetBoundingBox();
    // With widgets registered: updates each (key order), then draws the view objects over the
    // scene with the depth buffer cleared and back faces culled. Needs a current compatibility
    // context. Leaves the depth state as it found it and face culling off.
    void OGLDraw();

private:
    class Entry;
    friend class Entry;
    friend class CallGuard;

    ActionInterface* SettleTop();
    // The tool an input event goes to: the top tool after settling, else the default tool. With
    // neither, the event is ignored and null comes back. `fromStack` (optional) is set to whether
    // the target is a stacked tool.
    ActionInterface* RoutingTarget(Event& event, bool* fromStack = nullptr);
    void CleanUpStack();
    [[nodiscard]] bool Holds(const ActionInterface* action) const;
    // Takes `action` off the stack; false when it is not there.
    bool Take(ActionInterface* action);
    void Dispose(ActionInterface* action) const;
    void DeleteParked() const;

    RenderContainer m_container;
    std::map<NodeKey, Widget*> m_widgets;
    std::map<NodeKey, NodeKey> m_viewObjectOwners;
    GraphicView* m_view;
    ActionInterface* m_defaultAction = nullptr;
    std::vector<ActionInterface*> m_actions;
    // Nesting of handler operations (above 1 only when a tool called back), and the tools that
    // left the handler inside a nested one, deleted when the outermost returns.
    mutable int m_depth = 0;
    mutable std::vector<ActionInterface*> m_parked;
};

} // namespace LYR
