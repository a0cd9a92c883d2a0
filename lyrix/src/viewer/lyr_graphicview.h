#pragma once

// The view as the interactive tools see it. A host's scene view derives from GraphicView, fills
// its virtual operations and feeds it the user's input; the view's event handler routes that
// input to the current tool and keeps the view's 3D widgets. The order of the virtual operations
// is shared with the hosts and tools of other libraries: add nothing in between.
//
// GUI thread only; not copied (the view owns its handler).

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <cstdint>

namespace LYR {

class ActionInterface;
class ContextEvent;
class EventHandler;
class OKeyEvent;
class OMouseEvent;
class ProcessManager;
class SceneContent;
class Viewport;
class Widget;
enum RenderMode : std::int32_t;

// Cursor shapes; the host maps them one to one onto its toolkit's. The library passes only the
// arrow, which tools restore when they stop or are suspended.
enum CursorType : std::int32_t {
    ArrowCursor = 0,
};

class LYR_API GraphicView
{
public:
    // With its own, empty event handler.
    GraphicView();
    GraphicView(const GraphicView&) = delete;
    GraphicView& operator=(const GraphicView&) = delete;
    // Deletes the event handler (which stops and deletes its tools).
    virtual ~GraphicView();

    // ---- What a host overrides (the defaults of a view without a host) --------------------
    // Null.
    [[nodiscard]] virtual Viewport* GetViewPort() const;
    // Null.
    [[nodiscard]] virtual SceneContent* GetSceneContent() const;
    // Null; a host returns the camera-process registry of its scene.
    [[nodiscard]] virtual ProcessManager* GetInteractorManager() const;
    // Does nothing.
    virtual void SetMouseCursor(CursorType cursor);
    // Shaded (0).
    [[nodiscard]] virtual RenderMode GetRenderMode() const;
    // Does nothing.
    virtual void SetRenderMode(RenderMode mode);
    // Does nothing; a host repaints at once for true and schedules a repaint for false.
    virtual void UpdateWindow(bool immediately);

    // ---- Forwarded to the event handler of the same name ----------------------------------
    [[nodiscard]] EventHandler* GetEventHandler() const;

    void SetCurrentAction(ActionInterface* action);
    [[nodiscard]] ActionInterface* GetCurrentAction();
    void SetDefaultAction(ActionInterface* action);
    [[nodiscard]] ActionInterface* GetDefaultAction();
    [[nodiscard]] ActionInterface* GetActionById(int id) const;
    [[nodiscard]] bool HasActiveAction() const;
    void RemoveTopAction();
    void RemoveAllActions();

    void KeyPressEvent(OKeyEvent& event);
    void KeyReleaseEvent(OKeyEvent& event);
    void MouseMoveEvent(OMouseEvent& event);
    void MousePressEvent(OMouseEvent& event);
    void MouseReleaseEvent(OMouseEvent& event);
    void ContextMenuEvent(ContextEvent& event);

    void AddWidget(Widget* widget);
    void RemoveWidget(NodeKey key);
    // Needs the view's OpenGL context current; meant to run after the scene was drawn.
    void OGLDraw();

private:
    EventHandler* m_eventHandler;
};

} // namespace LYR
