// The graphics renderer without a context: the jobs of a tick by dirty bits and dirty buffers,
// the bounding computation's dependencies over many ticks, the init gate's stops, and frames
// that cannot draw.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_node.h"
#include "graphics/lyr_rendercontainer.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "rendering/lyr_renderstate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

// What a list of works is, by the renderer's own works ("transform", "update", "compute",
// "pick") and "load" for a buffer load.
std::vector<std::string> lyr_GrWorkNames(GraphicsRenderer& renderer,
                                         const std::vector<std::shared_ptr<LyrixWork>>& works)
{
    std::vector<std::string> names;
    for (const auto& work : works) {
        if (work == renderer.GetUpdateWorldTransformWork())
            names.push_back("transform");
        else if (work == renderer.GetUpdateBoundingSizeWork())
            names.push_back("update");
        else if (work == renderer.GetComputeBoundingSizeWork())
            names.push_back("compute");
        else if (work == renderer.GetColorPickWork())
            names.push_back("pick");
        else if (dynamic_cast<LoadBufferWork*>(work.get()))
            names.push_back("load");
        else
            names.push_back("?");
    }
    return names;
}

struct GrBitsCase {
    const char* m_name;
    std::vector<unsigned> m_marks;
    int m_dirtyBuffers;
    std::vector<std::string> m_expected;
};

TEST(GraphicsRendererJobsTest, DirtyBitsChooseTheWorksInTheirOrder)
{
    const std::vector<GrBitsCase> cases = {
        {"nothing dirty: only the pick drain", {}, 0, {"pick"}},
        {"transforms alone", {0x1}, 0, {"transform", "update", "pick"}},
        // New local spheres make new world ones, even with every transform as it was.
        {"geometry alone", {0x4}, 0, {"compute", "update", "pick"}},
        {"transforms and geometry from two nodes", {0x4, 0x1}, 0, {"transform", "update", "compute", "pick"}},
        {"an entity: everything", {0xFFFFFF}, 0, {"transform", "update", "compute", "pick"}},
        {"a bit no job answers to", {0x2}, 0, {"pick"}},
        {"buffers come after the bit works, the drain last", {}, 2, {"load", "load", "pick"}},
        {"buffers after the bit works", {0x1, 0x4}, 1, {"transform", "update", "compute", "load", "pick"}},
    };
    for (const GrBitsCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        GraphicsRenderer renderer;
        GeometryResourceStore<InternalGeometryBuffer> store;
        renderer.SetGeometryBufferStore(&store);
        for (int i = 0; i < c.m_dirtyBuffers; ++i) {
            const NodeKey key = NodeKey::GenerationKey();
            ASSERT_NE(store.GetOrCreate(key), nullptr);
            store.AddDirtyKey(key);
        }
        for (unsigned bits : c.m_marks)
            renderer.MarkDirty(bits, nullptr);

        EXPECT_EQ(lyr_GrWorkNames(renderer, renderer.RenderBinJobs()), c.m_expected);
        EXPECT_EQ(renderer.GetDirtyBits(), 0u);
        EXPECT_EQ(lyr_GrWorkNames(renderer, renderer.RenderBinJobs()), std::vector<std::string>{"pick"})
            << "a quiet tick hands out only the drain";
    }
}

TEST(GraphicsRendererJobsTest, BufferKeysWithoutATwinAreSkippedAndLoadsFeedTheComputation)
{
    GraphicsRenderer renderer;
    GeometryResourceStore<InternalGeometryBuffer> store;
    renderer.SetGeometryBufferStore(&store);
    const NodeKey live = NodeKey::GenerationKey();
    const NodeKey gone = NodeKey::GenerationKey();
    ASSERT_NE(store.GetOrCreate(live), nullptr);
    ASSERT_NE(store.GetOrCreate(gone), nullptr);
    store.Release(gone);
    store.AddDirtyKey(gone);
    store.AddDirtyKey(live);

    const auto works = renderer.RenderBinJobs();
    ASSERT_EQ(lyr_GrWorkNames(renderer, works), (std::vector<std::string>{"load", "pick"}));
    const auto dependencies = renderer.GetComputeBoundingSizeWork()->GetDependencies();
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies.front().lock(), works.front());
    EXPECT_TRUE(store.GetDirtyKeys().empty());
}

// The engine drops each tick's works when the tick ends; nothing of an earlier tick may stay
// among the computation's dependencies, live or dead, however many ticks pass.
TEST(GraphicsRendererJobsTest, NoStaleDependencyAfterManyTicks)
{
    GraphicsRenderer renderer;
    GeometryResourceStore<InternalGeometryBuffer> store;
    renderer.SetGeometryBufferStore(&store);
    std::vector<NodeKey> keys;
    for (int i = 0; i < 3; ++i) {
        keys.push_back(NodeKey::GenerationKey());
        ASSERT_NE(store.GetOrCreate(keys.back()), nullptr);
    }
    const std::shared_ptr<LyrixWork> compute = renderer.GetComputeBoundingSizeWork();
    for (int tick = 0; tick < 2000; ++tick) {
        const int dirty = tick % 4; // some ticks load nothing
        for (int i = 0; i < dirty && i < 3; ++i)
            store.AddDirtyKey(keys[static_cast<std::size_t>(i)]);
        renderer.MarkDirty(0x4, nullptr);
        std::vector<std::shared_ptr<LyrixWork>> works = renderer.RenderBinJobs();
        std::vector<std::shared_ptr<LyrixWork>> loads;
        for (const auto& work : works)
            if (dynamic_cast<LoadBufferWork*>(work.get()))
                loads.push_back(work);
        const auto dependencies = compute->GetDependencies();
        ASSERT_EQ(dependencies.size(), loads.size()) << "tick " << tick;
        for (std::size_t i = 0; i < loads.size(); ++i)
            ASSERT_EQ(dependencies[i].lock(), loads[i]) << "tick " << tick;
        works.clear(); // the tick ends
    }
    // The update work keeps exactly its two lifetime dependencies.
    const auto updateDependencies = renderer.GetUpdateBoundingSizeWork()->GetDependencies();
    ASSERT_EQ(updateDependencies.size(), 2u);
    EXPECT_EQ(updateDependencies[0].lock(), renderer.GetUpdateWorldTransformWork());
    EXPECT_EQ(updateDependencies[1].lock(), compute);
}

// ---- The init gate ----------------------------------------------------------------------

constexpr std::chrono::seconds kGrWatchdog{10};

// Runs SetSceneRoot on a thread of its own, as the engine thread does. A call still waiting
// when the test ends is let go by shutting the renderer down, so a failure cannot hang.
class GrRootCall
{
public:
    GrRootCall(GraphicsRenderer& renderer, InternalEssence* root)
        : m_renderer(renderer),
          m_future(std::async(std::launch::async, [&renderer, root] { renderer.SetSceneRoot(nullptr, root); }))
    {
    }
    ~GrRootCall()
    {
        if (m_future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            m_renderer.Shutdown();
    }
    GrRootCall(const GrRootCall&) = delete;
    GrRootCall& operator=(const GrRootCall&) = delete;
    // Whether the call is still waiting after a moment.
    bool IsWaiting() { return m_future.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout; }
    // Whether it returns within the watchdog's time.
    bool Returns() { return m_future.wait_for(kGrWatchdog) == std::future_status::ready; }

private:
    GraphicsRenderer& m_renderer;
    std::future<void> m_future;
};

InternalEssence* lyr_GrRootOf(GraphicsRenderer& renderer)
{
    return static_cast<UpdateWorldTransformWork*>(renderer.GetUpdateWorldTransformWork().get())->GetRoot();
}

struct GrGateCase {
    const char* m_name;
    // Ends the wait of a SetSceneRoot that waits already.
    void (*m_stop)(GraphicsRenderer&);
};

TEST(GraphicsRendererGateTest, AWaitForTheFirstPaintEndsWhenTheRendererOrSimulationStops)
{
    const std::vector<GrGateCase> cases = {
        {"the renderer shuts down", [](GraphicsRenderer& r) { r.Shutdown(); }},
        {"the simulation stops", [](GraphicsRenderer& r) { r.SimulationStopped(); }},
    };
    for (const GrGateCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        GraphicsRenderer renderer;
        InternalEssence root;
        GrRootCall call(renderer, &root);
        ASSERT_TRUE(call.IsWaiting()) << "no paint yet: the call waits";
        c.m_stop(renderer);
        ASSERT_TRUE(call.Returns()) << "still waiting";
        EXPECT_EQ(lyr_GrRootOf(renderer), nullptr) << "a stopped wait stores nothing";
        EXPECT_EQ(renderer.GetDirtyBits(), 0u);
    }
}

TEST(GraphicsRendererGateTest, AStopBeforeTheCallEndsTheNextWaitOnly)
{
    GraphicsRenderer renderer;
    InternalEssence root;
    renderer.SimulationStopped(); // the loop had not reached SetSceneRoot yet
    {
        GrRootCall call(renderer, &root);
        ASSERT_TRUE(call.Returns());
    }
    EXPECT_EQ(lyr_GrRootOf(renderer), nullptr);

    GrRootCall again(renderer, &root);
    EXPECT_TRUE(again.IsWaiting()) << "the next simulation waits for the paint again";
    renderer.Shutdown();
    ASSERT_TRUE(again.Returns());
}

TEST(GraphicsRendererGateTest, AShutDownRendererNeverWaitsAndIsDestroyed)
{
    auto renderer = std::make_unique<GraphicsRenderer>();
    InternalEssence root;
    renderer->Shutdown();
    EXPECT_FALSE(renderer->IsRunning());
    {
        GrRootCall call(*renderer, &root);
        ASSERT_TRUE(call.Returns());
    }
    renderer.reset(); // never painted, nothing left waiting
}

TEST(GraphicsRendererGateTest, ANullRootAsserts)
{
    GraphicsRenderer renderer;
    try {
        renderer.SetSceneRoot(nullptr, nullptr);
        FAIL() << "no assertion";
    } catch (const AssertionViolationException& e) {
        EXPECT_NE(std::string(e.message().c_str()).find("pRoot != nullptr"), std::string::npos);
    }
}

// ---- Frames that cannot draw ------------------------------------------------------------

TEST(GraphicsRendererFrameTest, WithoutContainersAFrameDoesNothingAndNeedsNoContext)
{
    GraphicsRenderer renderer;
    EXPECT_NO_THROW(renderer.DoRender());
    EXPECT_EQ(renderer.GetCuttingTool(), nullptr) << "no container: no tool";
    EXPECT_NO_THROW(renderer.DoRender()) << "the lock was released";
}

TEST(GraphicsRendererFrameTest, WithoutAContextAFrameAssertsAndReleasesItsLock)
{
    GraphicsRenderer renderer;
    renderer.SetRenderContainer(std::make_shared<RenderContainer>());
    for (int frame = 0; frame < 2; ++frame) {
        // A lock kept by the first frame would make the second throw std::system_error.
        try {
            renderer.DoRender();
            FAIL() << "no assertion";
        } catch (const AssertionViolationException& e) {
            EXPECT_NE(std::string(e.message().c_str()).find("pContext != nullptr"), std::string::npos);
        }
    }
}

TEST(GraphicsRendererTest, ExtraLightsAndModes)
{
    GraphicsRenderer renderer;
    EXPECT_EQ(renderer.GetRenderMode(), ModeShadedWithEdges);
    renderer.SetRenderMode(ModeHiddenLinesRemoved);
    EXPECT_EQ(renderer.GetRenderMode(), ModeHiddenLinesRemoved);
    EXPECT_TRUE(renderer.ShouldRender());
    EXPECT_EQ(renderer.GetSceneRoot(), nullptr);

    Light* first = renderer.CreateExtraLight();
    Light* second = renderer.CreateExtraLight();
    EXPECT_EQ(renderer.GetExtraLights(), (std::list<Light*>{first, second}));
    GraphicsRenderer other;
    Light* foreign = other.CreateExtraLight();
    renderer.DestroyExtraLight(foreign);
    EXPECT_EQ(renderer.GetExtraLights().size(), 2u) << "a light of another renderer is ignored";
    renderer.DestroyExtraLight(first);
    EXPECT_EQ(renderer.GetExtraLights(), (std::list<Light*>{second}));
}

// The scene may hang the marker into its node tree, which deletes it with the tree; the
// renderer must not delete it a second time (ASan).
TEST(GraphicsRendererTest, AMarkerDeletedWithItsTreeIsNotDeletedAgain)
{
    auto renderer = std::make_unique<GraphicsRenderer>();
    OrientationMarkerWidget* marker = renderer->GetOrientationMarker();
    ASSERT_NE(marker, nullptr);
    {
        Node tree;
        marker->SetParent(&tree);
    }
    EXPECT_EQ(renderer->GetOrientationMarker(), nullptr);
    EXPECT_NO_THROW(renderer->DoRender());
    renderer.reset();
}

} // namespace
