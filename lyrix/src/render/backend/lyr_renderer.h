#pragma once

// The threaded renderer of the library's own render windows. So far it draws nothing and
// makes no jobs: its render thread is up at once and paces the engine through its
// vertical-sync frame-advance service, one frame at a time and at most 60 per second.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "rendering/lyr_absrenderer.h"

#include <memory>

namespace LYR {

class OpenGLContext;
class RenderingArea;
class RenderContainer;
class RendererPrivate;
class VSyncFrameAdvanceService;
class Viewport;

class LYR_API Renderer final : public AbsRenderer
{
public:
    // Starts the render thread and returns once it runs. Without a frame-advance service a
    // new one is made; a given one is shared (a component re-installed keeps pacing its
    // engine through the service it registered first).
    explicit Renderer(std::shared_ptr<VSyncFrameAdvanceService> frameAdvance = nullptr);
    // Shuts down and joins the render thread.
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    [[nodiscard]] NodeManagers* GetNodeManagers() override;
    void SetNodeManagers(NodeManagers* managers) override;
    [[nodiscard]] ServiceLocator* GetServiceLocator() override;
    void SetServiceLocator(ServiceLocator* locator) override;
    [[nodiscard]] std::int64_t GetTime() override;
    // The engine took a frame: the render thread may release the next one.
    void SetTime(std::int64_t time) override;
    [[nodiscard]] bool IsRunning() override;
    void Initialize() override;
    void Shutdown() override;
    // Render policy Always (or no settings), a requested frame, or no frame rendered yet.
    [[nodiscard]] bool ShouldRender() override;
    void SkipNextFrame() override;
    void MarkDirty(unsigned bits, InternalNode* node) override;
    [[nodiscard]] unsigned GetDirtyBits() override;
    // None yet.
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override;
    [[nodiscard]] FrameGraphNodeImpl* GetFrameGraphRoot() override;
    // Expects a root (lyr_Assert "sgRoot"); waits for the render thread's start, then
    // stores the root.
    void SetSceneRoot(QBackendNodeFactory* factory, InternalEssence* root) override;
    [[nodiscard]] InternalEssence* GetSceneRoot() override;
    void SetRenderSettings(RenderSettingsImpl* settings) override;
    [[nodiscard]] RenderSettingsImpl* GetRenderSettings() override;
    // The renderer's VSyncFrameAdvanceService.
    [[nodiscard]] AbstractFrameAdvanceService* GetFrameAdvanceService() override;
    void RegisterPickEventFilter(EventFilterService* service) override;
    void UnregisterPickEventFilter(EventFilterService* service) override;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetRayPickWork() override;
    [[nodiscard]] std::shared_ptr<LyrixWork> GetColorPickWork() override;
    void Render() override;
    void DoRender() override;
    [[nodiscard]] CuttingTool* GetCuttingTool() override;
    [[nodiscard]] RenderMode GetRenderMode() override;
    void SetRenderMode(RenderMode mode) override;
    [[nodiscard]] OrientationMarkerWidget* GetOrientationMarker() override;

    // Expects settings whose policy is not Always (lyr_Assert
    // "m_pSettings->renderPolicy() != RenderSettings::Always"): the frame is skipped.
    void SkipFrame();
    // The works of one frame: none yet.
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> GetRenderJobs();
    // The surface drawn into; null until one is set.
    [[nodiscard]] RenderingArea* GetSurface() const;
    void SetSurface(RenderingArea* surface);
    // Null: no context is made yet.
    [[nodiscard]] OpenGLContext* GetOpenGLContext() const;
    void SetSurfaceSize(const Size& size, Viewport* viewport);
    [[nodiscard]] Size GetSurfaceSize() const;
    void SetRenderContainer(std::shared_ptr<RenderContainer> container);
    [[nodiscard]] std::shared_ptr<RenderContainer> GetRenderContainer() const;
    // Frames the render thread has released to the engine.
    [[nodiscard]] std::int64_t GetReleasedFrameCount() const;

    [[nodiscard]] RendererPrivate& lyr_d() { return *m_d; }

private:
    std::unique_ptr<RendererPrivate> m_d;
};

} // namespace LYR
