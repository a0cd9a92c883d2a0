/*
 * Runs a render thread that takes one frame at a time from a queue and draws the render container
 * into the surfaces named by the frame's views. An engine tick either sets the expected view count
 * and returns jobs whose views arrive one by one, or marks the frame as skipped; both ways lead to
 * a permit on the submit semaphore. The render thread then takes the views and lets the engine go
 * on before it draws. The renderer mutex is held for that whole frame, so calls that need it wait
 * until drawing ends, while flags and borrowed pointers are atomics read without it.
 */
#include "render/backend/lyr_renderer.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "corelib/services/lyr_vsyncframeadvanceservice.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_semaphore.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_graphicscontext.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/framegraph/lyr_framegraphvisitor.h"
#include "render/framegraph/lyr_platformsurfacefilter.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/internal/lyr_renderqueue.h"
#include "render/internal/lyr_renderthread.h"
#include "render/internal/lyr_renderview.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_renderingarea.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace LYR {

namespace {

// The OpenGL bits 0x4000 (colour), 0x0400 (stencil) and 0x0100 (depth) add up to 0x4500.
constexpr unsigned kClearMask = 0x4500; // colour, depth and stencil

// Swallows whatever the report itself throws: it is called from catch blocks on the render thread,
// and a second exception there would leave the frame loop.
void lyr_RendererWarning(const char* what)
{
    try {
        Bugcheck::debugger(what, __FILE__, __LINE__);
    } catch (...) {
    }
}

} // namespace

class RendererPrivate
{
public:
    std::atomic<std::int32_t> m_renderMode{1};
    std::atomic<ServiceLocator*> m_pServiceLocator{nullptr};
    std::atomic<NodeManagers*> m_pNodeManagers{nullptr};
    RenderQueue m_queue;
    std::atomic<InternalEssence*> m_pSceneRoot{nullptr};
    // Owned: made in the constructor, deleted in the destructor after the join.
    RenderThread* m_pThread = nullptr;
    std::shared_ptr<VSyncFrameAdvanceService> m_frameAdvance;
    // Render thread only, from its start to its end.
    std::unique_ptr<Light> m_light;
    std::unique_ptr<GraphicsContext> m_graphicsContext;
    std::unique_ptr<OpenGLContext> m_glContext;
    std::atomic<OpenGLContext*> m_pGLContext{nullptr};
    std::shared_ptr<RenderContainer> m_renderContainer; // under the renderer mutex
    // Bits gather by OR until RenderBinJobs clears them: marking 0x1 and then 0x4 leaves 0x5.
    std::atomic<unsigned> m_dirtyBits{0};
    // Borrowed, like the node managers, service locator and scene root: the renderer stores these
    // pointers and deletes none of them.
    std::atomic<RenderSettingsImpl*> m_pSettings{nullptr};
    // Starts at 0, so ShouldRender answers true until a submitted frame has drawn all its views.
    std::atomic<int> m_lastFrameCorrect{0};
    std::atomic<int> m_running{0};
    Mutex m_mutex{Mutex::NonRecursive};
    std::atomic<std::int64_t> m_time{0};
    Semaphore m_submitRenderViewsSemaphore{0};
    Semaphore m_initSemaphore{0};
    // Initialisation gives a single permit, so only one caller may acquire it; a second acquire
    // would block for good.
    std::atomic<bool> m_initTaken{false};
    // Tells the failure path whether Initialize had already given its permit, so that it is not
    // given twice.
    bool m_initReleased = false; // render thread only

    std::atomic<RenderingArea*> m_pSurface{nullptr};
    // A tick built or skipped a frame that the render thread has not taken yet.
    std::atomic<bool> m_frameOpen{false};
    // Counts the release made at initialisation too: after that and three frames, drawn or
    // skipped, it reads 4.
    std::atomic<std::int64_t> m_releasedFrames{0};
    // While either side is negative, the frame uses the first surface's own size.
    Size m_surfaceSize{-1, -1}; // under the renderer mutex
    std::function<void(const Renderer::FrameReport&)> m_observer; // under the renderer mutex

    // Pacing: the render thread waits out the period after each frame it took.
    std::mutex m_paceMutex;
    std::condition_variable m_paceWake;
    std::chrono::microseconds m_framePeriod{Renderer::kDefaultFramePeriod}; // under m_paceMutex
    std::chrono::steady_clock::time_point m_lastTaken;
    bool m_tookFrame = false; // render thread only

    // The count rises before the engine is let go, so a tick started by this release already sees
    // it included.
    void ReleaseFrame()
    {
        m_releasedFrames.fetch_add(1);
        m_frameAdvance->ProceedToNextFrame();
    }

    // Makes the surface current for drawing; false means nothing may be drawn into it. The attempt
    // is recorded in the report before its outcome is known, so a failed one is listed as well.
    bool BeginDrawing(RenderingArea* surface, Renderer::FrameReport& report)
    {
        // A failed initialisation can leave no graphics context, or one without its OpenGL
        // context; both end here as a frame that cannot begin.
        if (!m_graphicsContext || !m_graphicsContext->GetOpenGLContext())
            return false;
        report.m_madeCurrent.push_back(surface);
        try {
            return m_graphicsContext->BeginDrawing(surface);
        } catch (...) {
            // A context without the functions the frame needs (OpenGL ES, a failed one).
            return false;
        }
    }

    // Exceptions stop here, so a failed swap neither keeps the next surface from being begun nor
    // skips the observer. As with BeginDrawing, the swap is recorded before it is tried.
    void EndDrawing(RenderingArea* surface, bool swap, Renderer::FrameReport& report)
    {
        if (!m_graphicsContext || !m_graphicsContext->GetOpenGLContext())
            return;
        if (swap)
            report.m_swapped.push_back(surface);
        try {
            m_graphicsContext->EndDrawing(swap);
        } catch (...) {
            lyr_RendererWarning("Renderer: ending a frame failed");
        }
    }
};

// ---- Construction and the render thread -----------------------------------------------------

Renderer::Renderer(std::shared_ptr<VSyncFrameAdvanceService> frameAdvance)
    : m_d(std::make_unique<RendererPrivate>())
{
    RendererPrivate& d = *m_d;
    d.m_frameAdvance = frameAdvance ? std::move(frameAdvance) : std::make_shared<VSyncFrameAdvanceService>();
    d.m_pThread = new RenderThread(this);
    // Set before the thread starts: its loop runs while this is above 0 and would otherwise end at
    // once.
    d.m_running.store(1);
    d.m_pThread->start(Thread::InheritPriority);
    // Returns once the thread holds the renderer mutex.
    d.m_pThread->GetStartSemaphore().acquire(1);
}

// The join comes before any member is destroyed, because the render thread works on the private
// state up to its last line.
Renderer::~Renderer()
{
    RendererPrivate& d = *m_d;
    Shutdown();
    d.m_pThread->wait();
    delete d.m_pThread;
    d.m_pThread = nullptr;
}

void Renderer::RunRenderThread(RenderThread& thread)
{
    RendererPrivate& d = *m_d;
    {
        // Held through the whole initialisation. The constructor returns as soon as the start
        // permit is given, so a call that needs this mutex waits until the OpenGL set-up has
        // succeeded or failed.
        MutexLocker lock(&d.m_mutex);
        thread.GetStartSemaphore().release(1);
        try {
            d.m_light = std::make_unique<Light>(nullptr, Color(255, 255, 255, 255));
            d.m_light->SetAmbientColor(Color(0, 0, 0, 255));
            d.m_light->SetDiffuseColor(Color(204, 204, 204, 255));
            d.m_light->SetSpecularColor(Color(255, 255, 255, 255));
            d.m_light->SetDoubleSided(false);
            d.m_light->SetType(Light::DirectionalLight);
            d.m_light->SetPosition(1.0f, 1.0f, 1.0f);
            Initialize();
        } catch (...) {
            // No OpenGL: frames are marked incorrect, and the engine must still tick.
            lyr_RendererWarning("Renderer: initialising the render thread failed");
            // Without this permit and frame release, the first SetSceneRoot would wait for ever
            // and the engine would get no first tick.
            if (!d.m_initReleased) {
                d.m_initReleased = true;
                d.m_initSemaphore.release(1);
                d.ReleaseFrame();
            }
        }
    }
    Render();
    // The thread that made the OpenGL objects deletes them.
    try {
        MutexLocker lock(&d.m_mutex);
        // Cleared before the context is deleted, so GetOpenGLContext stops handing it out first.
        // The graphics context goes next, as it was given a plain pointer to the OpenGL context.
        d.m_pGLContext.store(nullptr);
        d.m_graphicsContext.reset();
        d.m_light.reset();
        d.m_glContext.reset();
    } catch (...) {
        lyr_RendererWarning("Renderer: releasing the OpenGL objects failed");
    }
}

// Runs with the renderer mutex already held by RunRenderThread. The mutex is not recursive, so
// nothing called from here may lock it again.
void Renderer::Initialize()
{
    RendererPrivate& d = *m_d;
    d.m_graphicsContext = std::make_unique<GraphicsContext>();
    d.m_glContext = std::make_unique<OpenGLContext>();
    d.m_glContext->SetShareContext(lyr_gl_global_share_context());
    // Not tested: a context that failed makes every BeginDrawing fail, so frames are marked
    // incorrect.
    (void)d.m_glContext->Create();
    d.m_graphicsContext->SetOpenGLContext(d.m_glContext.get());
    d.m_pGLContext.store(d.m_glContext.get());
    // Set before the release: should a later step throw, the caller's failure path does not
    // release a second time.
    d.m_initReleased = true;
    d.m_initSemaphore.release(1);
    d.ReleaseFrame();
}

void Renderer::Render()
{
    RendererPrivate& d = *m_d;
    while (d.m_running.load() > 0) {
        d.m_tookFrame = false;
        try {
            DoRender();
        } catch (...) {
            lyr_RendererWarning("Renderer: a frame failed");
        }
        // A wake-up that took no frame, as at shutdown, is not paced; the loop goes straight back
        // to test the running flag.
        if (!d.m_tookFrame)
            continue;
        std::unique_lock<std::mutex> lock(d.m_paceMutex);
        // The period counts from when the frame was taken, so drawing time is part of it. With
        // 16667 microseconds, a frame that took 5000 waits 11667 more, and one that took 20000
        // does not wait. The deadline is fixed when the wait begins, so a changed period applies
        // from the next frame. The predicate lets shutdown cut the wait short.
        d.m_paceWake.wait_until(lock, d.m_lastTaken + d.m_framePeriod, [&d] { return d.m_running.load() == 0; });
    }
}

// ---- One frame, render thread ---------------------------------------------------------------

bool Renderer::IsReadyToSubmit()
{
    RendererPrivate& d = *m_d;
    // Blocks without the renderer mutex, which the engine and the enqueue jobs need in order to
    // complete the frame being waited for.
    d.m_submitRenderViewsSemaphore.acquire(1);
    // Shutdown also gives a permit, just to wake this thread; the flag tells that wake-up from a
    // real frame.
    if (d.m_running.load() == 0)
        return false;
    MutexLocker lock(&d.m_mutex);
    if (!d.m_queue.IsFrameQueueComplete())
        lyr_Assert("m_pRenderQueue->IsFrameQueueComplete()", "src/render/backend/lyr_renderer", __LINE__);
    return true;
}

void Renderer::DoRender()
{
    RendererPrivate& d = *m_d;
    if (!IsReadyToSubmit())
        return;
    MutexLocker lock(&d.m_mutex);
    // Set before anything that can throw, so a frame that fails is paced too and repeated failures
    // do not spin the loop.
    d.m_tookFrame = true;
    d.m_lastTaken = std::chrono::steady_clock::now();
    const std::vector<RenderView*> views = d.m_queue.NextFrameQueue();
    // Deleted on every way out of the frame.
    std::vector<std::unique_ptr<RenderView>> owned;
    // Room is made first so that no emplace_back has to allocate: a throw halfway would leave the
    // remaining plain pointers without an owner.
    owned.reserve(views.size());
    for (RenderView* view : views)
        owned.emplace_back(view);
    // The queue forgets the views now that they are owned here; a later Shutdown would otherwise
    // delete them again.
    d.m_queue.Reset();

    FrameReport report;
    report.m_viewCount = static_cast<int>(views.size());
    // Copied now because the views are deleted before the observer sees the report.
    for (const RenderView* view : views)
        report.m_viewSurfaces.push_back(view ? view->m_pSurface : nullptr);

    // The surface lock is held from making the first surface current to the last swap, so a
    // window's destruction waits for a frame that draws into it.
    std::unique_ptr<SurfaceLocker> surfaceLock;
    bool prepared = false;
    bool began = false;
    // The flag is tested again because Shutdown may have begun since the permit was taken; the
    // frame is then dropped undrawn. A skipped frame without views comes through here as well.
    if (d.m_running.load() != 0 && !views.empty()) {
        RenderingArea* first = views.front() ? views.front()->m_pSurface : nullptr;
        surfaceLock = std::make_unique<SurfaceLocker>();
        if (first && lyr_IsSurfaceValid(first) && d.m_graphicsContext) {
            Size size = d.m_surfaceSize;
            if (size.GetWidth() < 0 || size.GetHeight() < 0)
                size = first->GetSize();
            d.m_graphicsContext->SetSurfaceSize(size);
            began = true;
            prepared = d.BeginDrawing(first, report);
        }
    }
    // Cleared before the engine is released: the tick that this release starts asks
    // IsReadyForFrame and would otherwise build nothing.
    d.m_frameOpen.store(false);
    d.ReleaseFrame();

    RenderingArea* lastBound = nullptr;
    if (prepared)
        lastBound = SubmitRenderViews(views, report);
    report.m_prepared = prepared;
    // The views go while the context has not yet been ended; lastBound points to a surface, not to
    // a view, and stays usable.
    owned.clear();
    // Runs even when beginning failed; lastBound is null then, so nothing is swapped.
    if (began)
        d.EndDrawing(lastBound, lastBound && lyr_IsSurfaceValid(lastBound), report);
    surfaceLock.reset();
    if (d.m_observer) {
        try {
            d.m_observer(report);
        } catch (...) {
            lyr_RendererWarning("Renderer: a frame observer failed");
        }
    }
}

// Draws the views in order, changing surface only where it differs from the one before. For views
// on A, A, B: A is already current and is drawn twice, then ended with a swap, and B is begun and
// drawn. B is returned still open, and DoRender swaps it. Null means that no surface is left to
// swap.
RenderingArea* Renderer::SubmitRenderViews(const std::vector<RenderView*>& views, FrameReport& report)
{
    RendererPrivate& d = *m_d;
    // Assumed correct until a view fails; one invalid surface, failed begin or failed draw sets it
    // back to 0, and ShouldRender then asks for another frame.
    d.m_lastFrameCorrect.exchange(1);
    // The first view's surface is current already.
    RenderingArea* previous = views.front() ? views.front()->m_pSurface : nullptr;
    RenderingArea* lastBound = nullptr;
    for (const RenderView* view : views) {
        RenderingArea* surface = view ? view->m_pSurface : nullptr;
        if (!surface || !lyr_IsSurfaceValid(surface)) {
            d.m_lastFrameCorrect.exchange(0);
            continue;
        }
        if (surface != previous) {
            if (previous)
                d.EndDrawing(previous, lyr_IsSurfaceValid(previous), report);
            lastBound = nullptr;
            // With no surface open, a failed begin leaves nothing to end, and the next valid view
            // begins its own surface even if it is the one just closed.
            previous = nullptr;
            if (!d.BeginDrawing(surface, report)) {
                d.m_lastFrameCorrect.exchange(0);
                continue;
            }
            previous = surface;
        }
        lastBound = surface;
        bool drawn = false;
        try {
            drawn = DrawRenderView(*view);
        } catch (...) {
            drawn = false;
        }
        if (drawn)
            ++report.m_drawn;
        else
            d.m_lastFrameCorrect.exchange(0);
    }
    return lastBound;
}

bool Renderer::DrawRenderView(const RenderView& /*view*/)
{
    RendererPrivate& d = *m_d;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    // The drawing below calls OpenGL through the current context's function list, so without
    // either the view counts as failed.
    if (!context || !context->GetFunctionList())
        return false;
    Viewport* viewport = d.m_graphicsContext->GetViewport();
    RenderContainer* container = d.m_renderContainer.get();
    if (container) {
        const MbCube box = container->GetBoundingBox(false);
        // An empty box gives nothing to fit, so the camera stays where it was.
        if (!box.IsEmpty())
            viewport->ZoomToFit(box, 1.8);
        viewport->SetDistanceClippingPlane(box);
        container->UpdateObjectVisibleState(nullptr, nullptr);
    }
    context->GetFunctionList()->glClear(kClearMask);
    // Reset before the light is applied: fixed-function OpenGL transforms a light's position by
    // the matrix current at that moment, and one left from an earlier view would move it.
    context->oglLoadIdentity();
    if (d.m_light)
        d.m_light->oglPerform();
    // With the viewport: the objects are drawn as its camera sees them.
    if (container)
        container->DoRender(RenderContainer::kOrdinaryList, ModeShadedWithEdges, viewport);
    return true;
}

// ---- The tick, engine thread ----------------------------------------------------------------

bool Renderer::ShouldRender()
{
    RendererPrivate& d = *m_d;
    const RenderSettingsImpl* settings = d.m_pSettings.load();
    if (!settings || settings->GetRenderPolicy() == RenderSettings::Always)
        return true;
    return d.m_dirtyBits.load() != 0 || d.m_lastFrameCorrect.load() == 0;
}

void Renderer::SkipNextFrame()
{
    const RenderSettingsImpl* settings = m_d->m_pSettings.load();
    if (!settings || settings->GetRenderPolicy() == RenderSettings::Always)
        lyr_Assert("m_pSettings->renderPolicy() != RenderSettings::Always", "src/render/backend/lyr_renderer",
                   __LINE__);
    DropFrame();
}

// Hands the render thread a frame with nothing to draw. It passes through DoRender like any other,
// so it releases the engine and is paced.
void Renderer::DropFrame()
{
    RendererPrivate& d = *m_d;
    {
        MutexLocker lock(&d.m_mutex);
        d.m_queue.SetNoRender();
        // Set before the permit is given: the render thread clears it when it takes the frame, and
        // setting it afterwards could leave it true with no frame pending.
        d.m_frameOpen.store(true);
    }
    d.m_submitRenderViewsSemaphore.release(1);
}

bool Renderer::IsReadyForFrame() const
{
    return !m_d->m_frameOpen.load();
}

std::vector<std::shared_ptr<LyrixWork>> Renderer::RenderBinJobs()
{
    RendererPrivate& d = *m_d;
    std::vector<std::shared_ptr<LyrixWork>> jobs;
    NodeManagers* managers = d.m_pNodeManagers.load();
    FrameGraphVisitor visitor(this, managers ? managers->GetFrameGraphManager() : nullptr);
    visitor.Traverse(GetFrameGraphRoot(), &jobs);
    d.m_dirtyBits.exchange(0);
    MutexLocker lock(&d.m_mutex);
    // Set before the jobs are returned, so no view can be queued against an old count. With three
    // leaves the target is 3, and the third queued view completes the frame.
    d.m_queue.SetTargetRenderViewCount(visitor.GetLeafCount());
    d.m_frameOpen.store(true);
    return jobs;
}

void Renderer::EnqueueRenderView(std::unique_ptr<RenderView> view, int submitOrder)
{
    RendererPrivate& d = *m_d;
    MutexLocker lock(&d.m_mutex);
    // The view stays owned by the caller's pointer during the call, so it is deleted if queueing
    // throws.
    const bool complete = d.m_queue.QueueRenderView(view.get(), submitOrder);
    view.release(); // the queue holds it now
    if (!complete)
        return;
    if (d.m_pThread && d.m_running.load() != 0) {
        // At most one finished frame may wait; a permit still there means that the render thread
        // has not taken the previous one.
        if (d.m_submitRenderViewsSemaphore.Available() != 0)
            lyr_Assert("m_submitRenderViewsSemaphore.available() == 0", "src/render/backend/lyr_renderer", __LINE__);
        d.m_submitRenderViewsSemaphore.release(1);
    }
}

FrameGraphNodeImpl* Renderer::GetFrameGraphRoot()
{
    RendererPrivate& d = *m_d;
    const RenderSettingsImpl* settings = d.m_pSettings.load();
    if (!settings)
        lyr_Assert("m_pSettings", "src/render/backend/lyr_renderer", __LINE__);
    NodeManagers* managers = d.m_pNodeManagers.load();
    FrameGraphManager* frameGraphs = managers ? managers->GetFrameGraphManager() : nullptr;
    // Missing managers or a null key are ordinary states that give null; only missing settings
    // break the precondition.
    const NodeKey key = settings->GetActiveFrameGraphKey();
    if (!frameGraphs || key.IsNull())
        return nullptr;
    return frameGraphs->LookupNode(key);
}

// ---- Shutdown -------------------------------------------------------------------------------

void Renderer::Shutdown()
{
    RendererPrivate& d = *m_d;
    // Cleared before any wake-up, so a thread that wakes finds the loop over. The destructor calls
    // Shutdown again, which is why it must bear repeating: the queue is then empty and one more
    // permit is left over.
    d.m_running.exchange(0);
    {
        // Waits for a frame being drawn to finish before the queue is emptied.
        MutexLocker lock(&d.m_mutex);
        for (RenderView* view : d.m_queue.NextFrameQueue())
            delete view;
        d.m_queue.Reset();
        d.m_frameOpen.store(false);
        if (d.m_pThread)
            d.m_submitRenderViewsSemaphore.release(1);
    }
    {
        // The flag changes outside this mutex, so a waiter could have tested it and not yet be
        // asleep when the notification comes. Passing through the mutex rules that out: the waiter
        // is either asleep and gets the notification, or tests later and sees 0.
        std::lock_guard<std::mutex> lock(d.m_paceMutex);
    }
    d.m_paceWake.notify_all();
}

// ---- Plain accessors ------------------------------------------------------------------------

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
    m_d->m_time.store(time);
}

bool Renderer::IsRunning()
{
    return m_d->m_running.load() != 0;
}

void Renderer::MarkDirty(unsigned bits, InternalNode* /*node*/)
{
    m_d->m_dirtyBits.fetch_or(bits);
}

unsigned Renderer::GetDirtyBits()
{
    return m_d->m_dirtyBits.load();
}

void Renderer::SetSceneRoot(QBackendNodeFactory* /*factory*/, InternalEssence* root)
{
    RendererPrivate& d = *m_d;
    if (!root)
        lyr_Assert("sgRoot", "src/render/backend/lyr_renderer", __LINE__);
    // Only the first call waits: the engine may start again.
    if (!d.m_initTaken.exchange(true))
        d.m_initSemaphore.acquire(1);
    d.m_pSceneRoot.store(root);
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
    SkipNextFrame();
}

std::vector<std::shared_ptr<LyrixWork>> Renderer::GetRenderJobs()
{
    return RenderBinJobs();
}

RenderingArea* Renderer::GetSurface() const
{
    return m_d->m_pSurface.load();
}

// Frames do not draw into this pointer; they use the surface stored in each view.
void Renderer::SetSurface(RenderingArea* surface)
{
    m_d->m_pSurface.store(surface);
}

OpenGLContext* Renderer::GetOpenGLContext() const
{
    return m_d->m_pGLContext.load();
}

void Renderer::SetSurfaceSize(const Size& size, Viewport* /*viewport*/)
{
    MutexLocker lock(&m_d->m_mutex);
    m_d->m_surfaceSize = size;
}

Size Renderer::GetSurfaceSize() const
{
    MutexLocker lock(&m_d->m_mutex);
    return m_d->m_surfaceSize;
}

void Renderer::SetRenderContainer(std::shared_ptr<RenderContainer> container)
{
    // Declared outside the lock's reach: if this was the last reference, the old container is
    // destroyed after the unlock, so its destructor does not run under the renderer mutex.
    std::shared_ptr<RenderContainer> previous;
    MutexLocker lock(&m_d->m_mutex);
    previous = std::move(m_d->m_renderContainer);
    m_d->m_renderContainer = std::move(container);
    lock.Unlock();
}

std::shared_ptr<RenderContainer> Renderer::GetRenderContainer() const
{
    MutexLocker lock(&m_d->m_mutex);
    return m_d->m_renderContainer;
}

std::int64_t Renderer::GetReleasedFrameCount() const
{
    return m_d->m_releasedFrames.load();
}

bool Renderer::IsLastFrameCorrect() const
{
    return m_d->m_lastFrameCorrect.load() != 0;
}

void Renderer::SetFramePeriod(std::chrono::microseconds period)
{
    {
        std::lock_guard<std::mutex> lock(m_d->m_paceMutex);
        m_d->m_framePeriod = period;
    }
    m_d->m_paceWake.notify_all();
}

std::chrono::microseconds Renderer::GetFramePeriod() const
{
    std::lock_guard<std::mutex> lock(m_d->m_paceMutex);
    return m_d->m_framePeriod;
}

// The observer runs with the non-recursive renderer mutex held, so it must not call methods that
// take it, such as GetSurfaceSize or SetFrameObserver. Replacing it waits for the frame in
// progress; an empty function turns reporting off.
void Renderer::SetFrameObserver(std::function<void(const FrameReport&)> observer)
{
    MutexLocker lock(&m_d->m_mutex);
    m_d->m_observer = std::move(observer);
}

} // namespace LYR
