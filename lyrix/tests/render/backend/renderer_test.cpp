// The threaded renderer's hand-over without OpenGL: the frame of three leaves completes only
// with its third view whatever the order, views are submitted by their order, skipped frames
// release the engine without drawing, shutdown wakes a waiting render thread, and the queue's
// invariants hold. Under a ticking engine, enqueue jobs on the pool and MarkDirty from workers
// meet the render thread (a TSan case).

#include "../../corelib/nodes/scene_test_support.h"

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_renderlyrix.h"
#include "graphics/lyr_rendercontainer.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/framegraph/lyr_forwardrenderer.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/internal/lyr_renderqueue.h"
#include "render/internal/lyr_renderview.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_renderingarea.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// An area without a platform handle and with a fixed size of 8 by 8. The tests use it mainly for
// its address, which tells in a frame report which leaf a view came from.
class StubArea final : public Object, public RenderingArea
{
public:
    StubArea() : RenderingArea(AreaOffscreen) {}
    RenderingAreaFormat GetFormat() const override { return {}; }
    PlatformRenderingArea* GetRenderingAreaHandle() const override { return nullptr; }
    RenderingAreaType GetRenderingAreaType() const override { return OpenGLArea; }
    Size GetSize() const override { return Size(8, 8); }
    void Update() override {}
    void UpdateSelectionGL() override {}
};

// The frames the render thread reports.
class Frames
{
public:
    // The observer captures this object and runs while a frame is being reported, so it appends
    // under the same mutex that the test thread takes in the readers below.
    explicit Frames(Renderer& renderer)
    {
        renderer.SetFrameObserver([this](const Renderer::FrameReport& report) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
            m_wake.notify_all();
        });
    }
    // The count is a total since construction, not a number of further frames. The predicate is
    // tested before waiting, so a report that arrived before the call counts too; after ten
    // seconds without enough reports the result is false.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::seconds(10), [&] { return m_reports.size() >= count; });
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports.size();
    }
    // Returns a copy made under the lock, so the caller can go on reading it while a later report
    // makes the vector grow and move its elements. An index beyond the reports throws.
    Renderer::FrameReport At(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports.at(i);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Renderer::FrameReport> m_reports;
};

// A root with three selector leaves, each with a surface of its own, named by the settings.
class ThreeLeaves
{
public:
    // Fills the back end by hand: root 1000 first, then leaves 1001 to 1003, each with the area of
    // the same index. The default policy is Always; a test that skips frames has to pass another
    // one, since SkipNextFrame asserts on Always.
    explicit ThreeLeaves(Renderer& renderer, int policy = RenderSettings::Always)
    {
        FrameGraphManager* manager = m_managers.GetFrameGraphManager();
        auto* root = new FrameGraphNodeImpl();
        Attach(root, 1000, 0);
        for (int i = 0; i < 3; ++i) {
            auto* leaf = new RenderSurfaceSelectorImpl();
            Attach(leaf, 1001 + i, 1000);
            leaf->SetSurface(&m_areas[i]);
        }
        (void)manager;
        // The record has to be made from a front-end node. The two values the renderer needs here
        // are then written straight into the record's data.
        RenderSettings front;
        auto record = std::make_shared<NCreatedModification<RenderSettingsData>>(&front);
        record->m_data.m_activeFrameGraphKey = NodeKey(1000);
        record->m_data.m_renderPolicy = policy;
        m_settings.InitFromCreatedRecord(record);
        renderer.SetNodeManagers(&m_managers);
        renderer.SetRenderSettings(&m_settings);
    }
    // A parent of 0 means none. The root is attached before the leaves, so the parent key given to
    // a leaf names a node that the manager already holds.
    void Attach(FrameGraphNodeImpl* node, int key, int parent)
    {
        node->SetNodeKey(NodeKey(key));
        node->SetEnabled(true);
        node->SetFrameGraphManager(m_managers.GetFrameGraphManager());
        m_managers.GetFrameGraphManager()->AppendNode(NodeKey(key), node);
        if (parent)
            node->SetParentKey(NodeKey(parent));
    }

    NodeManagers m_managers;
    RenderSettingsImpl m_settings;
    StubArea m_areas[3];
};

// The six jobs are two per leaf: for view k, job 2k prepares and job 2k + 1 hands the view to the
// queue. For the order {2, 0, 1}, jobs 5 and 1 run on two threads and job 3 then completes the
// frame.
TEST(RendererTest, AFrameOfThreeLeavesIsCompleteWithItsThirdViewInAnyOrder)
{
    BaseApplication application;
    Renderer renderer;
    ThreeLeaves graph(renderer);
    Frames frames(renderer);
    AbstractFrameAdvanceService* advance = renderer.GetFrameAdvanceService();
    advance->WaitForNextFrame(); // the engine's first tick

    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    std::size_t frame = 0;
    for (const auto& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        const auto jobs = renderer.RenderBinJobs();
        ASSERT_EQ(jobs.size(), 6u);
        // There is no pool here to honour the order between jobs, so all the preparing jobs are
        // run by hand before any view is handed over.
        for (std::size_t i = 0; i < jobs.size(); i += 2)
            jobs[i]->Run();
        // Read before any view is queued, so that the later comparison shows whether the first two
        // views alone let the engine go on.
        const std::int64_t released = renderer.GetReleasedFrameCount();
        // Two views from two threads: the frame is not complete yet.
        std::thread first([&] { jobs[2 * order[0] + 1]->Run(); });
        std::thread second([&] { jobs[2 * order[1] + 1]->Run(); });
        first.join();
        second.join();
        // Gives the render thread time to report a frame too early. Without the pause the checks
        // below could pass just because that thread had not had its turn yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(frames.Count(), frame) << "no frame before the third view";
        EXPECT_EQ(renderer.GetReleasedFrameCount(), released);
        std::thread third([&] { jobs[2 * order[2] + 1]->Run(); });
        third.join();
        // The release of the engine and the report of the frame are awaited one after the other,
        // so the test relies on both happening but not on which comes first.
        advance->WaitForNextFrame();
        ASSERT_TRUE(frames.WaitFor(frame + 1));
        // The increment keeps the index in step with the rounds: the first order reads report 0
        // and the next round then expects exactly one report to exist before its third view.
        const Renderer::FrameReport report = frames.At(frame++);
        EXPECT_EQ(report.m_viewCount, 3);
        // The expected list is the same for the four orders. With {2, 1, 0} the third leaf's view
        // is queued ahead of the first one's, yet the areas are still reported from 0 to 2.
        EXPECT_EQ(report.m_viewSurfaces, (std::vector<RenderingArea*>{&graph.m_areas[0], &graph.m_areas[1],
                                                                      &graph.m_areas[2]}))
            << "submitted by order 0, 1, 2";
        EXPECT_FALSE(report.m_prepared) << "surfaces never registered valid are not drawn into";
        EXPECT_TRUE(report.m_madeCurrent.empty());
    }
    EXPECT_FALSE(renderer.IsLastFrameCorrect()) << "a frame whose first view is not prepared leaves it";
    // The graph was declared after the renderer and is destroyed before it, so the renderer must
    // let go of the settings that live in the graph.
    renderer.SetRenderSettings(nullptr);
}

TEST(RendererTest, ASkippedFrameReleasesTheEngineWithoutDrawing)
{
    BaseApplication application;
    Renderer renderer;
    ThreeLeaves graph(renderer, RenderSettings::OnDemand);
    Frames frames(renderer);
    AbstractFrameAdvanceService* advance = renderer.GetFrameAdvanceService();
    advance->WaitForNextFrame();
    renderer.MarkDirty(4, nullptr);
    renderer.MarkDirty(1, nullptr);
    // The bits accumulate until the jobs are built: 4 and 1 give 5.
    EXPECT_EQ(renderer.GetDirtyBits(), 5u);
    (void)renderer.RenderBinJobs();
    EXPECT_EQ(renderer.GetDirtyBits(), 0u) << "cleared when a frame's jobs are built";
    // That frame never gets its views: shutdown below deletes none, as none were queued.

    Renderer skipping;
    // A second renderer is needed because the first one is now left with a frame whose three views
    // never come, so it cannot go on to a skipped frame.
    ThreeLeaves other(skipping, RenderSettings::OnDemand);
    Frames skipped(skipping);
    // Uses up the first tick, so the wait after SkipNextFrame can be ended only by the release
    // that belongs to the skipped frame.
    skipping.GetFrameAdvanceService()->WaitForNextFrame();
    skipping.SkipNextFrame();
    skipping.GetFrameAdvanceService()->WaitForNextFrame();
    ASSERT_TRUE(skipped.WaitFor(1));
    const Renderer::FrameReport report = skipped.At(0);
    EXPECT_EQ(report.m_viewCount, 0);
    EXPECT_FALSE(report.m_prepared);
    EXPECT_TRUE(report.m_madeCurrent.empty());
    EXPECT_TRUE(report.m_swapped.empty());
    renderer.SetRenderSettings(nullptr);
    skipping.SetRenderSettings(nullptr);
}

TEST(RendererTest, DestroyingARendererWaitingForAFrameReturns)
{
    BaseApplication application;
    {
        // Destroyed at once, without settings, managers or a single frame; the destructor has to
        // end the render thread from that state as well.
        Renderer idle; // never given anything
    }
    Renderer renderer;
    ThreeLeaves graph(renderer);
    renderer.GetFrameAdvanceService()->WaitForNextFrame();
    const auto jobs = renderer.RenderBinJobs();
    jobs[0]->Run();
    jobs[1]->Run(); // one view of three queued: the thread waits for the rest
    // Makes it likely that the render thread has already gone to sleep on the incomplete queue
    // when Shutdown is called, which is the case under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    renderer.Shutdown(); // deletes the queued view; the destructor joins
    EXPECT_FALSE(renderer.IsRunning());
    renderer.SetRenderSettings(nullptr);
}

TEST(RendererTest, BrokenInvariantsAssert)
{
    BaseApplication application;
    Renderer renderer;
    // A null view will do, as the queue's checks look at the counts and the submit order and not
    // at the view itself.
    RenderView* view = nullptr;
    struct Case {
        const char* m_expected;
        std::function<void()> m_call;
    };
    // The expected strings are the text of the asserted conditions, so rewording an assertion in
    // the queue or the renderer means changing it here too. Each queue case builds a queue of its
    // own, so that no state is carried over from one broken call to the next.
    const Case cases[] = {
        {"!m_noRender",
         [&] {
             RenderQueue queue;
             queue.SetNoRender();
             queue.SetTargetRenderViewCount(1);
         }},
        {"m_targetRenderViewCount == 0",
         [&] {
             RenderQueue queue;
             queue.SetTargetRenderViewCount(2);
             queue.SetNoRender();
         }},
        {"!m_noRender",
         [&] {
             RenderQueue queue;
             queue.SetNoRender();
             queue.QueueRenderView(view, 0);
         }},
        {"submitOrder < m_targetRenderViewCount",
         [&] {
             RenderQueue queue;
             queue.SetTargetRenderViewCount(2);
             // With a target of 2 the allowed orders are 0 and 1, so 2 is the first one out of
             // range.
             queue.QueueRenderView(view, 2);
         }},
        {"submitOrder < m_targetRenderViewCount",
         [&] {
             RenderQueue queue;
             queue.SetTargetRenderViewCount(2);
             queue.QueueRenderView(view, 1);
             queue.QueueRenderView(view, 1);
         }},
        {"m_pSettings", [&] { (void)renderer.GetFrameGraphRoot(); }},
        {"m_pSettings->renderPolicy() != RenderSettings::Always", [&] { renderer.SkipNextFrame(); }},
        {"sgRoot", [&] { renderer.SetSceneRoot(nullptr, nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::AssertedCondition(c.m_call), c.m_expected);

    RenderQueue queue;
    EXPECT_FALSE(queue.IsFrameQueueComplete()) << "no target: not complete";
    queue.SetTargetRenderViewCount(2);
    // The result says whether this view completed the frame: with a target of 2, order 1 alone
    // gives false and order 0 then gives true. Null views count like others.
    EXPECT_FALSE(queue.QueueRenderView(nullptr, 1));
    EXPECT_TRUE(queue.QueueRenderView(nullptr, 0));
    // SetNoRender asserts that the target count is 0, so the target of 2 has to be cleared first.
    // A queue marked this way is complete with no views at all.
    queue.Reset();
    queue.SetNoRender();
    EXPECT_TRUE(queue.IsFrameQueueComplete());
}

// An engine ticking frames with its render thread, pacing lifted, while workers mark the
// renderer dirty; the enqueue jobs run on the engine's pool.
TEST(RendererThreadsTest, AnEngineTicksFiveHundredFramesWithItsRenderThread)
{
    BaseApplication application;
    StubArea area;
    auto engine = std::make_unique<LyrixEngine>();
    auto* component = new RenderLyrix();
    component->SetRenderingArea(&area);
    component->SetRenderContainer(std::make_shared<RenderContainer>());
    engine->ComponentInstallation(component);
    Renderer* renderer = component->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    // The frame period is set to zero, or pacing would decide how long five hundred frames take.
    renderer->SetFramePeriod(std::chrono::microseconds(0));

    auto root = std::make_shared<Essence>();
    auto* settings = new RenderSettings();
    auto* frameGraph = new ForwardRenderer();
    frameGraph->SetSurface(&area);
    settings->SetActiveFrameGraph(frameGraph);
    root->AddFeature(settings);
    engine->SetTopEssence(root);

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // The index is captured by value because the loop goes on while the threads start; the workers
    // set bits 1, 2 and 4.
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&, i] {
            while (!stop.load()) {
                renderer->MarkDirty(1u << i, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    // Bounds the wait, so that a render thread that got stuck fails the count below instead of
    // hanging the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (renderer->GetReleasedFrameCount() < 500 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The workers use a plain pointer to the component's renderer, so they must be stopped and
    // joined before the engine is reset below.
    stop.store(true);
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GE(renderer->GetReleasedFrameCount(), 500);
    // Done explicitly while the area, which was handed over by address, is still alive.
    engine.reset();
}

} // namespace
