#pragma once

// An interactive 3D widget of a graphic view. Its render objects (view objects) live in the
// render container of its manager, the view's event handler, which draws them over the scene
// and calls UpdateWidgetRep on every widget before each such draw. Being added to a handler
// makes the handler the manager and lets the widget build its view objects. GUI thread only.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <vector>

namespace LYR {

class EventHandler;
class RenderObject;

class LYR_API Widget : public Node
{
    LYR_OBJECT(Widget, Node)

public:
    // A fresh key, an empty name; `manager` (may be null) is not owned.
    explicit Widget(EventHandler* manager);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    // Leaves the view objects in the manager.
    ~Widget() override;

    // Stores `manager`, then CreateViewObject3D (every time, also with the same manager).
    void SetWidgetManager(EventHandler* manager);
    [[nodiscard]] EventHandler* GetWidgetManager() const;
    // Without a manager nothing. Otherwise shows or hides each view object the manager still
    // holds, then ResetViewObjectState.
    void SetVisible(bool visible);

    // Refreshes the representation before a draw; empty here.
    virtual void UpdateWidgetRep();

protected:
    // Builds the view objects with AddViewObject3D.
    virtual void CreateViewObject3D() = 0;
    virtual void ResetViewObjectState() = 0;

    // Expects a manager (lyr_Assert "m_manager"). Copies `object` into the manager under this
    // widget's key and remembers its key.
    void AddViewObject3D(const RenderObject& object);
    // The manager's object for the index-th key added; std::out_of_range "invalid vector<T>
    // subscript" outside the list. Null for an object the manager no longer holds, or without a
    // manager.
    [[nodiscard]] RenderObject* GetViewObject3D(int index) const;
    [[nodiscard]] int GetViewObject3DCount() const { return static_cast<int>(m_viewObjectKeys.size()); }
    // Removes every view object of this widget from the manager and forgets their keys. Without
    // a manager nothing.
    void RemoveViewObject3D();

private:
    EventHandler* m_manager;
    std::vector<NodeKey> m_viewObjectKeys;
};

} // namespace LYR
