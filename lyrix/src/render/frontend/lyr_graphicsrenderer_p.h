#pragma once

#include "corelib/thread/lyr_mutex.h"
#include "render/backend/lyr_pickeventfilter.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "rendering/lyr_renderstate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace LYR {

class CuttingTool;
class Light;
class OpenGLFramebufferObject;
class OpenGLShaderProgram;
class OrientationMarkerWidget;
class Viewport;

class LYR_API GraphicsRendererPrivate
{
public:
    explicit GraphicsRendererPrivate(GraphicsRenderer* q);
    ~GraphicsRendererPrivate();

    // The parts of a frame (callers hold the frame lock).
    void MainPass(RenderMode passMode, bool selection);
    void OutlineEffect();
    void DrawTextureQuad(unsigned texture);
    void TransparentPass(RenderContainer& container);
    void BuildOutlineProgram();

    GraphicsRenderer* m_q;

    std::atomic<unsigned> m_dirtyBits{0};
    InternalEssence* m_sceneRoot = nullptr;
    ServiceLocator* m_pServiceLocator = nullptr;
    NodeManagers* m_pNodeManagers = nullptr;
    std::atomic<RenderSettingsImpl*> m_pRenderSettings{nullptr};
    std::unique_ptr<PickEventFilter> m_pPickEventFilter;
    std::shared_ptr<RenderContainer> m_renderContainer;
    std::shared_ptr<RenderContainer> m_tempObjsContainer;
    std::shared_ptr<PickLimitingVolumeWork> m_rayPickWork;
    std::shared_ptr<PickColorIdWork> m_colorPickWork;
    std::shared_ptr<UpdateWorldTransformWork> m_updateWorldTransformWork;
    std::shared_ptr<UpdateBoundingSizeWork> m_updateBoundingSizeWork;
    std::shared_ptr<ComputeBoundingSizeWork> m_computeBoundingSizeWork;
    std::atomic<int> m_running{0};

    // The init gate. Open once Initialize has run; a stop (Shutdown, or the simulation's
    // stop hook) ends a wait without opening it.
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_gateOpen = false;
    bool m_stopPending = false;

    Mutex m_mutex; // the frame lock
    std::atomic<std::int64_t> m_time{0};
    OrientationMarkerWidget* m_pOrientationMarker = nullptr;
    Viewport* m_pViewport = nullptr;
    Light* m_pMainLight = nullptr;
    std::list<Light*> m_extraLights;
    std::atomic<RenderMode> m_renderMode{ModeShadedWithEdges};
    CuttingTool* m_pCuttingTool = nullptr;
    OpenGLShaderProgram* m_pOutlineProgram = nullptr;
    OpenGLFramebufferObject* m_pOutlineFbo = nullptr;

    GeometryResourceStore<InternalGeometryBuffer>* m_pBufferStore = nullptr;
    // The previous tick's load works, kept alive until the next tick has dropped them from
    // the bounding computation's dependencies (entries of dead works would stay there).
    std::vector<std::shared_ptr<LyrixWork>> m_lastLoads;
};

} // namespace LYR
