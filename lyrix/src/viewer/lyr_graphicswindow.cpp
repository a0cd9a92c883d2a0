/*
 * Shows a scene in an OpenGL window and turns mouse input into camera process calls on that scene.
 * The methods share one scene pointer in the private part, which a connection to the scene's
 * Destroyed signal clears. Hence each use tests it first and otherwise falls back to the base
 * class, an empty result or nothing. A press starts a process, moves feed it and a release ends
 * it. Drawing sets the scene up once, at the first frame that finds a renderer, and then draws it.
 */
#include "viewer/lyr_graphicswindow.h"
#include "viewer/lyr_graphicswindow_p.h"

#include "corelib/kernel/lyr_event.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"

namespace LYR {

LYR_OBJECT_IMPL(GraphicsWindow)

GraphicsWindowPrivate::GraphicsWindowPrivate() = default;

GraphicsWindowPrivate::~GraphicsWindowPrivate() = default;

namespace {

// Widens the integer window position to doubles: (120, 45) becomes (120.0, 45.0). Callers keep the
// result on the stack and pass its address, so the pointer holds only for the length of that call.
CameraEvent lyr_CameraEventAt(const MouseEvent* event)
{
    const IntPoint position = event->GetWindowPos();
    return CameraEvent(static_cast<double>(position.GetX()), static_cast<double>(position.GetY()));
}

} // namespace

GraphicsWindow::GraphicsWindow(Window* parent) : OpenGLWindow(*new GraphicsWindowPrivate, parent)
{
    GraphicsWindowPrivate& d = lyr_d();
    // m_pScene is still null here, so a draw, resize or mouse event delivered during Create takes
    // the path for a window without a scene.
    Create();
    // The parent given here is what the destructor later tests to decide whether the scene is
    // still the window's to delete.
    d.m_pScene = new GraphicsScene(this);
    // An engine that took the scene over may delete it before the window goes.
    Object::Connect(
        d.m_pScene, &Object::Destroyed, this, [&d](Object*) { d.m_pScene = nullptr; }, DirectConnection);
    Object::Connect(d.m_pScene, &GraphicsScene::UpdateScene, this, &DrawDeviceWindow::UpdateWindow);
}

GraphicsWindow::~GraphicsWindow()
{
    // Still ours: it goes while the window is whole.
    GraphicsWindowPrivate& d = lyr_d();
    // A scene taken out with SetParent(nullptr) fails the parent test and is left to its new
    // owner. Deleting it here, before the base destructors run, keeps `d` valid for the Destroyed
    // lambda, which writes to it.
    if (d.m_pScene && d.m_pScene->GetParent() == this)
        delete d.m_pScene;
    d.m_pScene = nullptr;
}

GraphicsScene* GraphicsWindow::GetGraphicsScene() const
{
    return lyr_d().m_pScene;
}

Viewport* GraphicsWindow::GetViewport() const
{
    const GraphicsScene* scene = lyr_d().m_pScene;
    return scene ? scene->GetViewport() : nullptr;
}

SceneContent* GraphicsWindow::GetSceneContent()
{
    GraphicsScene* scene = lyr_d().m_pScene;
    return scene ? scene->GetSceneContent() : nullptr;
}

MbCube GraphicsWindow::GetGlobalBoundingBox()
{
    const GraphicsScene* scene = lyr_d().m_pScene;
    return scene ? scene->GetGlobalBoundingBox() : MbCube();
}

void GraphicsWindow::AddProcess(Process* process, ProcessManager::IdProcess id)
{
    if (GraphicsScene* scene = lyr_d().m_pScene)
        scene->AddProcess(process, id);
}

void GraphicsWindow::AddProcess(ProcessManager::IdProcess id)
{
    if (GraphicsScene* scene = lyr_d().m_pScene)
        scene->AddProcess(id);
}

void GraphicsWindow::RemoveProcess(ProcessManager::IdProcess id)
{
    if (GraphicsScene* scene = lyr_d().m_pScene)
        scene->RemoveProcess(id);
}

// With a scene the base class does not see the press; without one it gets the event unchanged.
void GraphicsWindow::OnMouseLButtonDownEvent(MouseEvent* event)
{
    GraphicsScene* scene = lyr_d().m_pScene;
    if (!scene) {
        OpenGLWindow::OnMouseLButtonDownEvent(event);
        return;
    }
    CameraEvent cameraEvent = lyr_CameraEventAt(event);
    scene->ActivateProcess(ProcessManager::RotateProcess, &cameraEvent);
}

void GraphicsWindow::OnMouseLButtonUpEvent(MouseEvent* event)
{
    GraphicsScene* scene = lyr_d().m_pScene;
    if (!scene) {
        OpenGLWindow::OnMouseLButtonUpEvent(event);
        return;
    }
    // No process id is passed: letting go of the left button during a middle drag makes the same
    // call as letting go of the middle one.
    scene->DeactivateProcess();
}

void GraphicsWindow::OnMouseMButtonDownEvent(MouseEvent* event)
{
    GraphicsScene* scene = lyr_d().m_pScene;
    // Shift counts only at the press. It may be let go during the drag, since neither the move nor
    // the release looks at it.
    if (!scene || !event->Shift()) {
        OpenGLWindow::OnMouseMButtonDownEvent(event);
        return;
    }
    CameraEvent cameraEvent = lyr_CameraEventAt(event);
    scene->ActivateProcess(ProcessManager::PanProcess, &cameraEvent);
}

void GraphicsWindow::OnMouseMButtonUpEvent(MouseEvent* event)
{
    GraphicsScene* scene = lyr_d().m_pScene;
    if (!scene) {
        OpenGLWindow::OnMouseMButtonUpEvent(event);
        return;
    }
    // Reached also after a middle press without Shift, which went to the base class and started no
    // process here.
    scene->DeactivateProcess();
}

void GraphicsWindow::OnMouseMoveEvent(MouseEvent* event)
{
    GraphicsScene* scene = lyr_d().m_pScene;
    if (!scene) {
        OpenGLWindow::OnMouseMoveEvent(event);
        return;
    }
    // Moves are passed on whether or not a button is down; the scene's return value alone decides
    // about the repaint.
    CameraEvent cameraEvent = lyr_CameraEventAt(event);
    // A drag that moved the view is shown at once, not at the next expose.
    if (scene->MoveActivateProcess(&cameraEvent))
        UpdateWindow();
}

void GraphicsWindow::DrawOpenGL()
{
    GraphicsWindowPrivate& d = lyr_d();
    GraphicsScene* scene = d.m_pScene;
    if (!scene)
        return;
    // A scene without renderer (not installed yet) would ignore InitializeGL: the one call is kept
    // for the first draw after installation, and the viewport then learns the size it missed.
    if (!d.m_sceneInitialized && scene->lyr_d().m_pRenderer) {
        scene->InitializeGL();
        // Set only after InitializeGL has returned, so a call that throws is tried again at the
        // next draw. Nothing in this class resets it.
        d.m_sceneInitialized = true;
        scene->ResizeGL(Size(Window::GetWidth(), Window::GetHeight()));
    }
    scene->DrawGL();
}

void GraphicsWindow::ResizeOpenGL(const Size& size)
{
    if (GraphicsScene* scene = lyr_d().m_pScene)
        scene->ResizeGL(size);
}

GraphicsWindowPrivate& GraphicsWindow::lyr_d()
{
    // The cast holds because the constructor hands a GraphicsWindowPrivate to the base class.
    return static_cast<GraphicsWindowPrivate&>(OpenGLWindow::lyr_d());
}

const GraphicsWindowPrivate& GraphicsWindow::lyr_d() const
{
    return static_cast<const GraphicsWindowPrivate&>(OpenGLWindow::lyr_d());
}

} // namespace LYR
