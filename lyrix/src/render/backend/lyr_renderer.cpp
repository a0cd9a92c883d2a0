#include "render/backend/lyr_renderer.h"

#include "corelib/lyr_global.h"
#include "corelib/services/lyr_vsyncframeadvanceservice.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_rendersettings.h"
#include "rendering/lyr_renderstate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace LYR {

namespace {

// At most one frame per display refresh at 60 Hz.
constexpr std::chrono::microseconds kRendererFramePeriod(16667);

} // namespace

namespace detail {

class RenderThread final : public Thread
{
public:
    explicit RenderThread(RendererPrivate* renderer) : Thread(nullptr), m_pRenderer(renderer) {}
    ~RenderThread() override = default;

protected:
    void run() override;

private:
    RendererPrivate* m_pRenderer;
};

} // namespace detail

class RendererPrivate
{
public:
    // Render thread: releases one frame, waits until the engine took it, then the rest of
    // the frame period, until shutdown.
    void RenderLoop();

    std::atomic<int> m_running{1};
    std::shared_ptr<VSyncFrameAdvanceService> m_frameAdvance;
    Semaphore m_started{0};
    detail::RenderThread* m_pThread = nullptr;

    std::atomic<NodeManagers*> m_pNodeManagers{nullptr};
    std::atomic<ServiceLocator*> m_pServiceLocator{nullptr};
    std::atomic<InternalEssence*> m_pSceneRoot{nullptr};
    std::atomic<RenderSettingsImpl*> m_pSettings{nullptr};
    std::atomic<RenderingArea*> m_pSurface{nullptr};
    std::atomic<std::int64_t> m_time{0};
    std::atomic<unsigned> m_dirtyBits{0};
    std::atomic<std::int32_t> m_renderMode{1};
    std::atomic<bool> m_frameRequested{false};
    std::atomic<bool> m_frameRendered{false};
    std::atomic<std::int64_t> m_skippedFrames{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_framePending = false;
    std::int64_t m_releasedFrames = 0;
    Size m_surfaceSize;
    std::shared_ptr<RenderContainer> m_renderContainer;
};

void detail::RenderThread::run()
{
    m_pRenderer->m_started.release(1);
    m_pRenderer->RenderLoop();
}

void RendererPrivate::RenderLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running.load() != 0) {
        const auto released = std::chrono::steady_clock::now();
        m_framePending = true;
        ++m_releasedFrames;
        m_frameAdvance->ProceedToNextFrame();
        m_wake.wait(lock, [this] { return m_running.load() == 0 || !m_framePending; });
        m_wake.wait_until(lock, released + kRendererFramePeriod, [this] { return m_running.load() == 0; });
    }
}

Renderer::Renderer(std::shared_ptr<VSyncFrameAdvanceService> frameAdvance)
    : m_d(std::make_unique<RendererPrivate>())
{
    RendererPrivate& d = *m_d;
    d.m_frameAdvance = frameAdvance ? std::move(frameAdvance) : std::make_shared<VSyncFrameAdvanceService>();
    d.m_pThread = new detail::RenderThread(&d);
    d.m_pThread->start();
    // Running once the thread has released its start; SetSceneRoot waits for the same.
    d.m_started.acquire(1);
    d.m_started.release(1);
}

Renderer::~Renderer()
{
    Shutdown();
    m_d->m_pThread->wait();
    delete m_d->m_pThread;
    m_d->m_pThread = nullptr;
}

NodeManagers* Renderer::GetNodeManagers()
{
    return m_d->m_pNodeManagers.load();
}

void Renderer::SetNodeManagers(NodeManagers* managers)
{
    m_d->m_pNodeManagers.store(managers);
}

ServiceLocator* Renderer::GetServiceLocator()
{
    return m_d->m_pServiceLocator.load();
}

void Renderer::SetServiceLocator(ServiceLocator* locator)
{
    m_d->m_pServiceLocator.store(locator);
}

std::int64_t Renderer::GetTime()
{
    return m_d->m_time.load();
}

void Renderer::SetTime(std::int64_t time)
{
    RendererPrivate& d = *m_d;
    d.m_time.store(time);
    {
        std::lock_guard<std::mutex> lock(d.m_mutex);
        d.m_framePending = false;
    }
    d.m_wake.notify_all();
}

bool Renderer::IsRunning()
{
    return m_d->m_running.load() != 0;
}

void Renderer::Initialize() {}

void Renderer::Shutdown()
{
    RendererPrivate& d = *m_d;
    {
        std::lock_guard<std::mutex> lock(d.m_mutex);
        d.m_running.exchange(0);
    }
    d.m_wake.notify_all();
}

bool Renderer::ShouldRender()
{
    const RenderSettingsImpl* settings = m_d->m_pSettings.load();
    if (!settings || settings->GetRenderPolicy() == RenderSettings::Always)
        return true;
    return m_d->m_frameRequested.load() || !m_d->m_frameRendered.load();
}

void Renderer::SkipNextFrame() {}

void Renderer::MarkDirty(unsigned bits, InternalNode* /*node*/)
{
    m_d->m_dirtyBits.fetch_or(bits);
    m_d->m_frameRequested.store(true);
}

unsigned Renderer::GetDirtyBits()
{
    return m_d->m_dirtyBits.load();
}

std::vector<std::shared_ptr<LyrixWork>> Renderer::RenderBinJobs()
{
    m_d->m_dirtyBits.exchange(0);
    return {};
}

FrameGraphNodeImpl* Renderer::GetFrameGraphRoot()
{
    return nullptr;
}

void Renderer::SetSceneRoot(QBackendNodeFactory* /*factory*/, InternalEssence* root)
{
    if (!root)
        lyr_Assert("sgRoot", __FILE__, __LINE__);
    m_d->m_started.acquire(1);
    m_d->m_started.release(1);
    m_d->m_pSceneRoot.store(root);
}

InternalEssence* Renderer::GetSceneRoot()
{
    return m_d->m_pSceneRoot.load();
}

void Renderer::SetRenderSettings(RenderSettingsImpl* settings)
{
    m_d->m_pSettings.store(settings);
}

RenderSettingsImpl* Renderer::GetRenderSettings()
{
    return m_d->m_pSettings.load();
}

AbstractFrameAdvanceService* Renderer::GetFrameAdvanceService()
{
    return m_d->m_frameAdvance.get();
}

void Renderer::RegisterPickEventFilter(EventFilterService* /*service*/) {}

void Renderer::UnregisterPickEventFilter(EventFilterService* /*service*/) {}

std::shared_ptr<LyrixWork> Renderer::GetRayPickWork()
{
    return nullptr;
}

std::shared_ptr<LyrixWork> Renderer::GetColorPickWork()
{
    return nullptr;
}

void Renderer::Render() {}

void Renderer::DoRender() {}

CuttingTool* Renderer::GetCuttingTool()
{
    return nullptr;
}

RenderMode Renderer::GetRenderMode()
{
    return RenderMode(m_d->m_renderMode.load());
}

void Renderer::SetRenderMode(RenderMode mode)
{
    m_d->m_renderMode.store(std::int32_t(mode));
}

OrientationMarkerWidget* Renderer::GetOrientationMarker()
{
    return nullptr;
}

void Renderer::SkipFrame()
{
    const RenderSettingsImpl* settings = m_d->m_pSettings.load();
    if (!settings || settings->GetRenderPolicy() == RenderSettings::Always)
        lyr_Assert("m_pSettings->renderPolicy() != RenderSettings::Always", __FILE__, __LINE__);
    m_d->m_skippedFrames.fetch_add(1);
}

std::vector<std::shared_ptr<LyrixWork>> Renderer::GetRenderJobs()
{
    m_d->m_frameRequested.store(false);
    m_d->m_frameRendered.store(true);
    return {};
}

RenderingArea* Renderer::GetSurface() const
{
    return m_d->m_pSurface.load();
}

void Renderer::SetSurface(RenderingArea* surface)
{
    m_d->m_pSurface.store(surface);
}

OpenGLContext* Renderer::GetOpenGLContext() const
{
    return nullptr;
}

void Renderer::SetSurfaceSize(const Size& size, Viewport* /*viewport*/)
{
    std::lock_guard<std::mutex> lock(m_d->m_mutex);
    m_d->m_surfaceSize = size;
}

Size Renderer::GetSurfaceSize() const
{
    std::lock_guard<std::mutex> lock(m_d->m_mutex);
    return m_d->m_surfaceSize;
}

void Renderer::SetRenderContainer(std::shared_ptr<RenderContainer> container)
{
    std::lock_guard<std::mutex> lock(m_d->m_mutex);
    m_d->m_renderContainer = std::move(container);
}

std::shared_ptr<RenderContainer> Renderer::GetRenderContainer() const
{
    std::lock_guard<std::mutex> lock(m_d->m_mutex);
    return m_d->m_renderContainer;
}

std::int64_t Renderer::GetReleasedFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_d->m_mutex);
    return m_d->m_releasedFrames;
}

} // namespace LYR
