#pragma once

// The threaded renderer of the library's own render windows. Its render thread owns an OpenGL
// context of its own (shared with the global share context) and draws the render container
// into the surfaces the frame graph selects. Each engine tick builds one frame: per frame-graph
// leaf a render view, queued by its submit order; the render thread takes a complete frame,
// lets the engine start its next tick and draws the views. Four semaphores carry the hand-over:
// submit (a frame is complete or skipped), init (the thread initialised), frame advance (the
// engine may tick; the renderer's VSyncFrameAdvanceService) and the thread's start. Lock order:
// the renderer mutex, then the surface lock.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "rendering/lyr_absrenderer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace LYR {

class OpenGLContext;
class RenderingArea;
class RenderContainer;
class RendererPrivate;
class RenderThread;
class VSyncFrameAdvanceService;
class Viewport;
struct RenderView;

class LYR_API Renderer final : public AbsRenderer
{
public:
    // At most one frame per period: with swap interval 0 nothing else paces the render thread.
    static constexpr std::chrono::microseconds kDefaultFramePeriod{16667};

    // What the render thread did with one frame it took; for observers (tests, benchmarks).
    struct FrameReport {
        int m_viewCount = 0;
        // The surfaces of the views, by submit order (null for a view without one).
        std::vector<RenderingArea*> m_viewSurfaces;
        // The first view's surface was valid and made current.
        bool m_prepared = false;
        // Make-current calls and swaps of the frame, in order.
        std::vector<RenderingArea*> m_madeCurrent;
        std::vector<RenderingArea*> m_swapped;
        // Views drawn.
        int m_drawn = 0;
    };

    // Starts the render thread and returns once it holds the renderer mutex. Without a
    // frame-advance service a new one is made; a given one is shared (a component re-installed
    // keeps pacing its engine through the service it registered first).
    explicit Renderer(std::shared_ptr<VSyncFrameAdvanceService> frameAdvance = nullptr);
    // Shuts down and joins the render thread, which deletes its OpenGL objects.
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    [[nodiscard]] NodeManagers* GetNodeManagers() override;
    void SetNodeManagers(NodeManagers* managers) override;
    [[nodiscard]] ServiceLocator* GetServiceLocator() override;
    void SetServiceLocator(ServiceLocator* locator) override;
    [[nodiscard]] std::int64_t GetTime() override;
    void SetTime(std::int64_t time) override;
    [[nodiscard]] bool IsRunning() override;
    // Render thread: makes the graphics and OpenGL contexts, then releases init and one frame.
    void Initialize() override;
    // Stops the loop, deletes the queued views and wakes a render thread waiting for a frame.
    void Shutdown() override;
    // Render policy Always (or no settings), a dirty set, or a last frame that failed.
    [[nodiscard]] bool ShouldRender() override;
    // Expects settings whose policy is not Always (lyr_Assert
    // "m_pSettings->renderPolicy() != RenderSettings::Always"): the frame is skipped.
    void SkipNextFrame() override;
    void MarkDirty(unsigned bits, InternalNode* node) override;
    [[nodiscard]] unsigned GetDirtyBits() override;
    // The frame's jobs from the frame graph: two per leaf; the queue's target is the leaf
    // count. Clears the dirty set.
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override;
    // Expects settings (lyr_Assert "m_pSettings"); the twin of their active frame graph, or null.
    [[nodiscard]] FrameGraphNodeImpl* GetFrameGraphRoot() override;
    // Expects a root (lyr_Assert "sgRoot"); the first call waits for Initialize.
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
    // Render thread: frames until shutdown.
    void Render() override;
    // Render thread: waits for a complete frame, takes it and draws it.
    void DoRender() override;
    [[nodiscard]] CuttingTool* GetCuttingTool() override;
    [[nodiscard]] RenderMode GetRenderMode() override;
    void SetRenderMode(RenderMode mode) override;
    [[nodiscard]] OrientationMarkerWidget* GetOrientationMarker() override;

    // The render component's names for SkipNextFrame and RenderBinJobs.
    void SkipFrame();
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> GetRenderJobs();
    // A tick that cannot render (no settings, frame graph or surface) skips its frame whatever
    // the policy, so the engine keeps ticking.
    void DropFrame();
    // False while a frame built or skipped by a tick waits for the render thread: a tick that
    // the engine's stop let through then builds nothing.
    [[nodiscard]] bool IsReadyForFrame() const;
    // Enqueue jobs, on pool threads: the view takes its place; the last one completes the frame.
    void EnqueueRenderView(std::unique_ptr<RenderView> view, int submitOrder);

    // The window the component draws for; null until one is set.
    [[nodiscard]] RenderingArea* GetSurface() const;
    void SetSurface(RenderingArea* surface);
    // Null before Initialize.
    [[nodiscard]] OpenGLContext* GetOpenGLContext() const;
    // The viewport argument is not used.
    void SetSurfaceSize(const Size& size, Viewport* viewport);
    [[nodiscard]] Size GetSurfaceSize() const;
    // Swapped under the renderer mutex: a frame being drawn keeps its container.
    void SetRenderContainer(std::shared_ptr<RenderContainer> container);
    [[nodiscard]] std::shared_ptr<RenderContainer> GetRenderContainer() const;
    // Frames the render thread has released to the engine.
    [[nodiscard]] std::int64_t GetReleasedFrameCount() const;
    [[nodiscard]] bool IsLastFrameCorrect() const;
    // Zero lifts the pacing.
    void SetFramePeriod(std::chrono::microseconds period);
    [[nodiscard]] std::chrono::microseconds GetFramePeriod() const;
    // Called on the render thread, under the renderer mutex, after each frame taken.
    void SetFrameObserver(std::function<void(const FrameReport&)> observer);

    // The render thread's body.
    void RunRenderThread(RenderThread& thread);

    [[nodiscard]] RendererPrivate& lyr_d() { return *m_d; }

private:
    bool IsReadyToSubmit();
    RenderingArea* SubmitRenderViews(const std::vector<RenderView*>& views, FrameReport& report);
    bool DrawRenderView(const RenderView& view);

    std::unique_ptr<RendererPrivate> m_d;
};

} // namespace LYR
