#pragma once

// The scene of one view as a host sees it. It is an engine component, which makes the view's
// graphics renderer when installed, registers the back-end kinds of the scene's nodes and on
// every tick hands the engine the geometry loads and the renderer's jobs; and it is the host's
// facade: the host initialises, resizes and paints through it and reaches the viewport, the
// lights, the section planes, the orientation marker, the render mode, the camera and the
// interaction processes.
//
// Construction and installation on the installing thread; the host entry points, lights,
// camera, render mode and processes on the host's (GUI) thread; OnEngineStarting and
// WorksToExecute on the engine thread. Operations marked "requires the renderer" fail
// lyr_Assert ("pRenderer != nullptr") before installation and after uninstallation.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "graphics/lyr_camera.h"
#include "interaction/lyr_processmanager.h"
#include "rendering/lyr_absrenderer.h"

#include <zyn/box.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace LYR {

class CuttingTool;
class GraphicsScenePrivate;
class Light;
class LyrixWork;
class OrientationMarkerWidget;
class ProcessEvent;
class RenderContainer;
class SceneContent;
class Viewport;
class Widget3DBasic;

class LYR_API GraphicsScene : public AbsLyrixComponent
{
    LYR_OBJECT(GraphicsScene, AbsLyrixComponent)

public:
    // Emitted by SetRenderMode when the mode changes; a host connects its repaint.
    LYR_SIGNAL("void UpdateScene()", UpdateScene)

public:
    explicit GraphicsScene(Object* parent = nullptr);
    ~GraphicsScene() override;
    GraphicsScene(const GraphicsScene&) = delete;
    GraphicsScene& operator=(const GraphicsScene&) = delete;

    void UpdateScene();

    // ---- Engine component ----------------------------------------------------------------
    // The renderer learns the time; while it runs and has its render settings: one geometry
    // load per dirty representation (in marking order), then the renderer's jobs. A renderer
    // that asks for no frame gets the loads alone, after a 1 ms pause of the engine thread.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    // Makes and wires the renderer and registers the seven back-end kinds.
    void OnInstalled() override;
    // Shuts the renderer down, removes the kinds and deletes the renderer.
    void OnUninstalled() override;
    // Hands the renderer the back-end twin of the engine's top essence (fails lyr_Assert
    // "rootEntity" without one); waits there until the host's first InitializeGL.
    void OnEngineStarting() override;

    // ---- Host entry points (nothing without a renderer) ----------------------------------
    // Once, with the host's context current.
    void InitializeGL();
    void ResizeGL(const Size& size);
    // One whole frame, with the host's context current.
    void DrawGL();

    // ---- Content and drawing equipment ---------------------------------------------------
    // Null without a graphics renderer.
    [[nodiscard]] Viewport* GetViewport() const;
    [[nodiscard]] SceneContent* GetSceneContent();
    // Temporary objects drawn over the scene (measurements).
    [[nodiscard]] std::shared_ptr<RenderContainer> GetTempObjsContainer() const;
    // The content's box united with the temporary objects' box.
    [[nodiscard]] MbCube GetGlobalBoundingBox() const;
    // Require the renderer.
    [[nodiscard]] Light* GetMainLight() const;
    [[nodiscard]] std::list<Light*> GetExtraLights() const;
    Light* CreateExtraLight();
    void DestroyExtraLight(Light* light);
    void SetDoubleSidedLighting(bool doubleSided);
    // Made on first call; fails lyr_Assert ("d.m_pRenderer->GetCuttingTool()") without a
    // renderer or when it yields none.
    [[nodiscard]] CuttingTool* GetCuttingTool();
    // Null unless the renderer is a graphics renderer.
    [[nodiscard]] OrientationMarkerWidget* GetOrientationMarker() const;
    // The renderer's marker; null without a renderer.
    [[nodiscard]] OrientationMarkerWidget* GetOrientationMarkerWidget() const;
    // ShadedWithEdges (1) without a renderer.
    [[nodiscard]] RenderMode GetRenderMode() const;
    // Sets a mode that differs from the renderer's and emits UpdateScene; otherwise nothing.
    void SetRenderMode(RenderMode mode);
    // Listed once; not owned.
    void AddWidget(Widget3DBasic* widget);
    [[nodiscard]] const std::list<Widget3DBasic*>& GetWidgets() const;
    [[nodiscard]] unsigned GetGlobalShaderId() const;
    [[nodiscard]] String GetGlobalShaderName() const;
    // An empty name keeps the previous one.
    void SetGlobalShaderId(unsigned id, const String& name);
    [[nodiscard]] bool IsMultiSampleMode() const;
    void SetMultiSampleMode(bool multiSample);

    // ---- Camera (installed scene; nothing without a viewport) ----------------------------
    // Turns the camera to a standard view, fitted to the content's box when `fit` and the box
    // is not empty, then moves there (animated with smooth transitions; otherwise at once,
    // with one draw event to `receiver`). Pixel culling and edge hiding are on during the
    // move and back to the user's settings afterwards.
    void SetOrientationCamera(Orientation orientation, Object* receiver, bool fit);
    // Moves the camera to `camera` the same way.
    void SetPositionCamera(const Camera& camera, Object* receiver);
    void SetSmoothTransition(bool smooth);
    [[nodiscard]] bool GetSmoothTransition() const;
    // Seconds.
    void SetSmoothTransitionDuration(float duration);
    [[nodiscard]] float GetSmoothTransitionDuration() const;

    // ---- Interaction processes -----------------------------------------------------------
    [[nodiscard]] ProcessManager* GetProcessManager();
    // Registered and taken over unless the id is taken (the process then stays the caller's).
    void AddProcess(Process* process, ProcessManager::IdProcess id);
    // The camera process of the id over the viewport (1 pan, 2 zoom, 3 rotate, 4 orbit);
    // any other id makes nothing.
    void AddProcess(ProcessManager::IdProcess id);
    // Forgets the id; the process is not deleted.
    void RemoveProcess(ProcessManager::IdProcess id);
    void ActivateProcess(ProcessManager::IdProcess id, ProcessEvent* event);
    // False when no process is active.
    bool MoveActivateProcess(ProcessEvent* event);
    void DeactivateProcess();

    [[nodiscard]] GraphicsScenePrivate& lyr_d();
    [[nodiscard]] const GraphicsScenePrivate& lyr_d() const;

protected:
    GraphicsScene(GraphicsScenePrivate& d, Object* parent);
};

} // namespace LYR
