#pragma once

// An OpenGL window that shows a graphics scene of its own: the scene draws in the window's
// context on the application thread, and mouse drags drive its camera processes (a left drag
// the process of id 3, a middle drag with Shift the process of id 1). The window registers no
// process itself. Application thread only.
//
// The scene is made with the window as its parent. To run it in an engine, a program takes it
// out of the window first (SetParent(nullptr)), since an engine takes only parentless
// components, and then installs it; the engine owns it from then on, and the window lets go of
// it when it is deleted. Until it is installed the scene has no renderer and draws nothing.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"
#include "viewer/lyr_openglwindow.h"

#include <zyn/box.h>

namespace LYR {

class GraphicsScene;
class GraphicsWindowPrivate;
class SceneContent;
class Viewport;

class LYR_API GraphicsWindow : public OpenGLWindow
{
    LYR_OBJECT(GraphicsWindow, OpenGLWindow)

public:
    // With its native window and its scene; the scene's UpdateScene repaints the whole window.
    explicit GraphicsWindow(Window* parent = nullptr);
    ~GraphicsWindow() override;
    GraphicsWindow(const GraphicsWindow&) = delete;
    GraphicsWindow& operator=(const GraphicsWindow&) = delete;

    // Null once the scene has been deleted (by an engine that took it over).
    [[nodiscard]] GraphicsScene* GetGraphicsScene() const;
    // The scene's; null without a scene or before the scene has a renderer.
    [[nodiscard]] Viewport* GetViewport() const;
    [[nodiscard]] SceneContent* GetSceneContent();
    // Empty without a scene.
    [[nodiscard]] MbCube GetGlobalBoundingBox();

    // Forwarded to the scene; nothing without one.
    void AddProcess(Process* process, ProcessManager::IdProcess id);
    void AddProcess(ProcessManager::IdProcess id);
    void RemoveProcess(ProcessManager::IdProcess id);

    [[nodiscard]] GraphicsWindowPrivate& lyr_d();
    [[nodiscard]] const GraphicsWindowPrivate& lyr_d() const;

protected:
    void OnMouseLButtonDownEvent(MouseEvent* event) override;
    void OnMouseLButtonUpEvent(MouseEvent* event) override;
    void OnMouseMButtonDownEvent(MouseEvent* event) override;
    void OnMouseMButtonUpEvent(MouseEvent* event) override;
    void OnMouseMoveEvent(MouseEvent* event) override;

    // The scene's InitializeGL before its first frame (once it has a renderer), then DrawGL.
    void DrawOpenGL() override;
    void ResizeOpenGL(const Size& size) override;
};

} // namespace LYR
