#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "interaction/lyr_processmanager.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_scenecontent.h"

#include <list>
#include <memory>

namespace LYR {

class AbsRenderer;
class NodeManagers;
class RenderContainer;
class Viewport;
class Widget3DBasic;

class LYR_API GraphicsScenePrivate : public AbsLyrixComponentPrivate
{
public:
    GraphicsScenePrivate();
    // Deletes the node managers; the content and the process manager (with every registered
    // process) go with the members.
    ~GraphicsScenePrivate() override;

    // Ends a wait of the engine thread for the first InitializeGL.
    void SimulationStopped() override;

    // The renderer OnInstalled makes: a GraphicsRenderer.
    [[nodiscard]] virtual AbsRenderer* CreateRenderer();
    // The viewport of the camera operations: the graphics renderer's; null without one.
    [[nodiscard]] virtual Viewport* GetCameraViewport() const;
    // The engine thread's pause when the renderer asks for no frame.
    virtual void WaitIdle();

    // The camera change shared by the standard views and SetPositionCamera.
    void MoveCamera(Viewport& viewport, const Camera& target, Object* receiver);

    [[nodiscard]] GraphicsScene& lyr_p() const { return *static_cast<GraphicsScene*>(m_pObject); }

    AbsRenderer* m_pRenderer = nullptr;
    NodeManagers* m_pNodeManagers = nullptr;
    ProcessManager m_processManager;
    SceneContent m_sceneContent;
    std::shared_ptr<RenderContainer> m_tempObjsContainer;
    std::list<Widget3DBasic*> m_widgets;
    unsigned m_globalShaderId = 0;
    String m_globalShaderName{"No Shader"};
    bool m_multiSampleMode = false;
    bool m_rendererWired = false;
    bool m_smoothTransition = false;
    float m_smoothTransitionDuration = 0.5f;
};

} // namespace LYR
