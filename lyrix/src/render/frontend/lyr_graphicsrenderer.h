#pragma once

// The direct renderer of a graphics scene: draws one whole frame on whatever OpenGL context is
// current when the host asks (DoRender), and hands the engine each tick's back-end jobs
// (RenderBinJobs). It has no thread: OpenGL calls run on the thread of Initialize and
// DoRender, the jobs on the engine's pool.

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_export.h"
#include "rendering/lyr_absrenderer.h"

#include <zyn/box.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace LYR {

class GraphicsRendererPrivate;
class InternalGeometryBuffer;
class Light;
class RenderContainer;
class Viewport;
template <class T>
class GeometryResourceStore;

class LYR_API GraphicsRenderer final : public AbsRenderer
{
public:
    GraphicsRenderer();
    // No thread may still wait in SetSceneRoot (call Shutdown first and let it return).
    ~GraphicsRenderer() override;
    GraphicsRenderer(const GraphicsRenderer&) = delete;
    GraphicsRenderer& operator=(const GraphicsRenderer&) = delete;

    // ---- AbsRenderer ----------------------------------------------------------------------
    [[nodiscard]] NodeManagers* GetNodeManagers() override;
    // Also hands the managers to the picking and bounding-size works, and takes their
    // geometry-buffer manager as the store of RenderBinJobs.
    void SetNodeManagers(NodeManagers* managers) override;
    [[nodiscard]] ServiceLocator* GetServiceLocator() override;
    void SetServiceLocator(ServiceLocator* locator) override;
    [[nodiscard]] std::int64_t GetTime() override;
    void SetTime(std::int64_t time) override;
    [[nodiscard]] bool IsRunning() override;
    // With the host's context current: sets the OpenGL defaults and opens the init gate.
    // Without a current context or function list: lyr_Assert, nothing changed, gate closed.
    void Initialize() override;
    // Stops the renderer; a SetSceneRoot waiting for the gate returns storing nothing.
    void Shutdown() override;
    [[nodiscard]] bool ShouldRender() override;
    void SkipNextFrame() override;
    // Any thread; the node is not used.
    void MarkDirty(unsigned bits, InternalNode* node) override;
    [[nodiscard]] unsigned GetDirtyBits() override;
    // Engine thread: [world transform, bounding update] for bit 0x1, [bounding computation,
    // and the bounding update unless already there] for 0x4, one load work per dirty
    // geometry buffer, and always the colour-pick work that drains the pick filter.
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override;
    [[nodiscard]] FrameGraphNodeImpl* GetFrameGraphRoot() override;
    // Engine thread. A null root asserts ("pRoot != nullptr"). Waits until Initialize has run
    // once; the wait also ends, storing nothing, when the renderer shuts down or the
    // simulation stops (SimulationStopped).
    void SetSceneRoot(QBackendNodeFactory* factory, InternalEssence* root) override;
    [[nodiscard]] InternalEssence* GetSceneRoot() override;
    void SetRenderSettings(RenderSettingsImpl* settings) override;
    [[nodiscard]] RenderSettingsImpl* GetRenderSettings() override;
    [[nodiscard]] AbstractFrameAdvanceService* GetFrameAdvanceService() override;
    void RegisterPickEventFilter(EventFilterService* service) override;
    void UnregisterPickEventFilter(EventFilterService* service) override;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetRayPickWork() override;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetColorPickWork() override;
    void Render() override;
    // One frame on the current context, under the frame lock (not recursive: never call it
    // from inside a frame). Without a current context: lyr_Assert ("pContext != nullptr"),
    // with the lock released.
    void DoRender() override;
    // Made over the main container on first use; null while there is none.
    [[nodiscard]] CuttingTool* GetCuttingTool() override;
    [[nodiscard]] RenderMode GetRenderMode() override;
    void SetRenderMode(RenderMode mode) override;
    [[nodiscard]] OrientationMarkerWidget* GetOrientationMarker() override;

    // ---- Scene side -----------------------------------------------------------------------
    [[nodiscard]] Viewport* GetViewport() const;
    [[nodiscard]] Light* GetMainLight() const;
    [[nodiscard]] const std::list<Light*>& GetExtraLights() const;
    Light* CreateExtraLight();
    // Switches the light off and deletes it; a light not in the list is ignored.
    void DestroyExtraLight(Light* light);
    void SetDoubleSidedLighting(bool on);
    void SetRenderContainer(std::shared_ptr<RenderContainer> container);
    void SetTempObjsContainer(std::shared_ptr<RenderContainer> container);
    [[nodiscard]] std::shared_ptr<RenderContainer> GetRenderContainer() const;
    [[nodiscard]] std::shared_ptr<RenderContainer> GetTempObjsContainer() const;
    // The queued mouse events of the pick filter, oldest first; the queue is left empty.
    [[nodiscard]] std::list<MouseEvent> TakePickEvents();
    [[nodiscard]] MbCube GetSceneBoundingBox() const;
    void FitClippingPlanes();

    // The engine's simulation-stopped hook: a SetSceneRoot waiting for the gate returns
    // storing nothing; without a waiter, the next SetSceneRoot before Initialize does so.
    void SimulationStopped();
    // The store whose dirty keys become buffer load works. SetNodeManagers sets it to the
    // managers' geometry-buffer manager; callers without node managers may set it directly.
    // It must outlive its use by RenderBinJobs.
    void SetGeometryBufferStore(GeometryResourceStore<InternalGeometryBuffer>* store);

    // The works handed out by RenderBinJobs (the same objects every tick).
    [[nodiscard]] std::shared_ptr<LyrixWork> GetUpdateWorldTransformWork() const;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetUpdateBoundingSizeWork() const;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetComputeBoundingSizeWork() const;

    [[nodiscard]] GraphicsRendererPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const GraphicsRendererPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<GraphicsRendererPrivate> m_d;
};

} // namespace LYR
