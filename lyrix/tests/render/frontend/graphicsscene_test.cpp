// The graphics scene over a stand-in renderer: the host entry points and accessors without a
// renderer, the render-mode signal, the works of a tick and the pause rule, the standard views
// and the interaction processes.

#include "../../graphics/recording_geometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_utility_p.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerarotate.h"
#include "interaction/lyr_prcamerazoom.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/geometry/lyr_geometrybuilder.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "render/geometry/lyr_internalgeometryrep.h"
#include "rendering/lyr_renderstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// An empty work, told apart by identity.
class MarkerWork : public LyrixWork
{
public:
    void Run() override {}
};

// Answers as the test sets it and remembers what the scene asked of it.
class FakeRenderer final : public AbsRenderer
{
public:
    NodeManagers* GetNodeManagers() override { return m_pManagers; }
    void SetNodeManagers(NodeManagers* managers) override { m_pManagers = managers; }
    ServiceLocator* GetServiceLocator() override { return nullptr; }
    void SetServiceLocator(ServiceLocator*) override {}
    std::int64_t GetTime() override { return m_time; }
    void SetTime(std::int64_t time) override { m_time = time; }
    bool IsRunning() override { return m_running; }
    void Initialize() override { ++m_initializeCalls; }
    void Shutdown() override { m_running = false; }
    bool ShouldRender() override { return m_shouldRender; }
    void SkipNextFrame() override {}
    void MarkDirty(unsigned, InternalNode*) override {}
    unsigned GetDirtyBits() override { return 0; }
    std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override { return m_jobs; }
    FrameGraphNodeImpl* GetFrameGraphRoot() override { return nullptr; }
    void SetSceneRoot(QBackendNodeFactory*, InternalEssence*) override {}
    InternalEssence* GetSceneRoot() override { return nullptr; }
    void SetRenderSettings(RenderSettingsImpl* settings) override { m_pSettings = settings; }
    RenderSettingsImpl* GetRenderSettings() override { return m_pSettings; }
    AbstractFrameAdvanceService* GetFrameAdvanceService() override { return nullptr; }
    void RegisterPickEventFilter(EventFilterService*) override {}
    void UnregisterPickEventFilter(EventFilterService*) override {}
    std::shared_ptr<LyrixWork> GetRayPickWork() override { return nullptr; }
    std::shared_ptr<LyrixWork> GetColorPickWork() override { return nullptr; }
    void Render() override {}
    void DoRender() override { ++m_frames; }
    CuttingTool* GetCuttingTool() override { return nullptr; }
    RenderMode GetRenderMode() override { return m_mode; }
    void SetRenderMode(RenderMode mode) override { m_mode = mode; }
    OrientationMarkerWidget* GetOrientationMarker() override { return nullptr; }

    NodeManagers* m_pManagers = nullptr;
    std::int64_t m_time = 0;
    bool m_running = true;
    bool m_shouldRender = true;
    RenderSettingsImpl* m_pSettings = nullptr;
    std::vector<std::shared_ptr<LyrixWork>> m_jobs;
    RenderMode m_mode = ModeShadedWithEdges;
    int m_initializeCalls = 0;
    int m_frames = 0;
};

// The scene with the stand-in renderer, a viewport of its own for the camera operations and a
// counted idle pause.
class TestScenePrivate : public GraphicsScenePrivate
{
public:
    AbsRenderer* CreateRenderer() override
    {
        m_pFake = new FakeRenderer;
        return m_pFake;
    }
    Viewport* GetCameraViewport() const override { return m_pRenderer ? m_viewport.get() : nullptr; }
    void WaitIdle() override { ++m_idleWaits; }

    FakeRenderer* m_pFake = nullptr;
    std::unique_ptr<Viewport> m_viewport = std::make_unique<Viewport>();
    int m_idleWaits = 0;
};

class TestScene : public GraphicsScene
{
public:
    TestScene() : GraphicsScene(*new TestScenePrivate, nullptr) {}
    TestScenePrivate& D() { return static_cast<TestScenePrivate&>(lyr_d()); }
    FakeRenderer& Fake() { return *D().m_pFake; }
};

// The failed condition of the scene's assertion, checked to come from the scene's file.
template <class F>
std::string SceneAssertion(F&& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        const std::string text = e.message().c_str();
        EXPECT_NE(text.find("lyr_graphicsscene"), std::string::npos) << text;
        return text.substr(0, text.find(" in file \""));
    }
    return std::string();
}

TEST(GraphicsSceneTest, WithoutARendererTheHostEntryPointsDoNothingAndTheRequiringAccessorsAssert)
{
    TestScene scene; // never installed
    scene.InitializeGL();
    scene.ResizeGL(Size(800, 600));
    scene.DrawGL();
    scene.SetDoubleSidedLighting(true);
    scene.SetRenderMode(ModeWireframe);
    EXPECT_EQ(scene.GetViewport(), nullptr);
    EXPECT_EQ(scene.GetRenderMode(), ModeShadedWithEdges);
    EXPECT_EQ(scene.GetOrientationMarker(), nullptr);
    EXPECT_EQ(scene.GetOrientationMarkerWidget(), nullptr);
    EXPECT_TRUE(scene.WorksToExecute(5).empty());

    EXPECT_EQ(SceneAssertion([&] { (void)scene.GetMainLight(); }), "pRenderer != nullptr");
    EXPECT_EQ(SceneAssertion([&] { (void)scene.GetExtraLights(); }), "pRenderer != nullptr");
    EXPECT_EQ(SceneAssertion([&] { (void)scene.CreateExtraLight(); }), "pRenderer != nullptr");
    EXPECT_EQ(SceneAssertion([&] { scene.DestroyExtraLight(nullptr); }), "pRenderer != nullptr");
    EXPECT_EQ(SceneAssertion([&] { (void)scene.GetCuttingTool(); }), "d.m_pRenderer->GetCuttingTool()");
    EXPECT_EQ(SceneAssertion([&] { scene.OnEngineStarting(); }), "pRenderer != nullptr");
}

TEST(GraphicsSceneTest, TheHostEntryPointsReachTheRenderer)
{
    TestScene scene;
    scene.OnInstalled();
    scene.InitializeGL();
    scene.DrawGL();
    scene.DrawGL();
    scene.ResizeGL(Size(640, 480));
    EXPECT_EQ(scene.Fake().m_initializeCalls, 1);
    EXPECT_EQ(scene.Fake().m_frames, 2);
    EXPECT_EQ(scene.Fake().m_pManagers, scene.lyr_d().m_pNodeManagers);
    EXPECT_EQ(scene.GetViewport()->GetViewportSize(), Size(640, 480));
    // The engine's top essence has no twin here.
    EXPECT_EQ(SceneAssertion([&] { scene.OnEngineStarting(); }), "rootEntity");
    scene.OnUninstalled();
    EXPECT_EQ(scene.GetViewport(), nullptr);
}

TEST(GraphicsSceneTest, SetRenderModeSignalsOnlyAChange)
{
    TestScene scene;
    scene.OnInstalled();
    Object context;
    int signals = 0;
    ASSERT_TRUE(Object::Connect(&scene, &GraphicsScene::UpdateScene, &context, [&] { ++signals; }));

    scene.SetRenderMode(ModeShadedWithEdges); // already in force
    EXPECT_EQ(signals, 0);
    scene.SetRenderMode(ModeHiddenLinesRemoved);
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(scene.Fake().m_mode, ModeHiddenLinesRemoved);
    EXPECT_EQ(scene.GetRenderMode(), ModeHiddenLinesRemoved);
    scene.SetRenderMode(ModeHiddenLinesRemoved);
    EXPECT_EQ(signals, 1);
    scene.SetRenderMode(ModeShaded);
    EXPECT_EQ(signals, 2);
}

// A builder that notes, when its load runs, which representation it belongs to.
class OrderBuilder : public GeometryBuilder
{
public:
    OrderBuilder(int tag, std::vector<int>* order) : m_tag(tag), m_pOrder(order) {}
    Geometry* CreateGeometry() override
    {
        m_pOrder->push_back(m_tag);
        return nullptr;
    }
    const MbItem* CreateMesh() override { return nullptr; }
    bool IsEqual(const GeometryBuilder* other) const override { return other == this; }

private:
    int m_tag;
    std::vector<int>* m_pOrder;
};

struct TickCase {
    const char* name;
    bool running;
    bool settings;
    bool shouldRender;
    // Loads of the three dirty representations, then the renderer's jobs.
    bool loads;
    bool jobs;
    int idleWaits;
};

class GraphicsSceneTickTest : public ::testing::TestWithParam<TickCase>
{};

TEST_P(GraphicsSceneTickTest, ATickReturnsTheLoadsInMarkingOrderThenTheJobs)
{
    const TickCase& c = GetParam();
    TestScene scene;
    scene.OnInstalled();
    FakeRenderer& fake = scene.Fake();
    RenderSettingsImpl settings;
    fake.m_running = c.running;
    fake.m_pSettings = c.settings ? &settings : nullptr;
    fake.m_shouldRender = c.shouldRender;
    fake.m_jobs = {std::make_shared<MarkerWork>(), std::make_shared<MarkerWork>()};

    // Representations marked 30, 99 (no twin), 10, 40 (no builder), 20: three loads.
    std::vector<int> order;
    GeometryRepManager& reps = *scene.lyr_d().m_pNodeManagers->GetGeometryRepManager();
    for (int tag : {30, 99, 10, 40, 20}) {
        if (tag == 99) {
            reps.AddDirtyKey(NodeKey(tag));
            continue;
        }
        InternalGeometryRep* twin = reps.GetOrCreate(NodeKey(tag));
        ASSERT_NE(twin, nullptr);
        twin->SetNodeKey(NodeKey(tag));
        twin->SetManager(&reps);
        twin->SetRenderer(&fake);
        if (tag == 40) {
            reps.AddDirtyKey(NodeKey(tag));
            continue;
        }
        // The builder arrives as the front end sends it, which marks the key.
        auto record = std::make_shared<PropUpdatedModification>(NodeKey(tag));
        record->SetStaticPropertyName("geometryFactory");
        record->SetValue(Variant(std::shared_ptr<GeometryBuilder>(std::make_shared<OrderBuilder>(tag, &order))));
        twin->OnModification(record);
    }
    ASSERT_EQ(reps.GetDirtyKeys().size(), 5u);

    const std::vector<std::shared_ptr<LyrixWork>> works = scene.WorksToExecute(1234);
    EXPECT_EQ(fake.GetTime(), 1234);
    EXPECT_EQ(scene.D().m_idleWaits, c.idleWaits);

    const std::size_t loads = c.loads ? 3u : 0u;
    ASSERT_EQ(works.size(), loads + (c.jobs ? 2u : 0u));
    for (std::size_t i = 0; i < loads; ++i) {
        ASSERT_NE(dynamic_cast<LoadGeometryWork*>(works[i].get()), nullptr) << i;
        works[i]->Run();
    }
    if (c.loads) {
        EXPECT_EQ(order, std::vector<int>({30, 10, 20}));
    }
    if (c.jobs) {
        EXPECT_EQ(works[loads], fake.m_jobs[0]);
        EXPECT_EQ(works[loads + 1], fake.m_jobs[1]);
    }
    // A tick that took the keys leaves none for the next one.
    EXPECT_EQ(reps.GetDirtyKeys().empty(), c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, GraphicsSceneTickTest,
    ::testing::Values(TickCase{"RunningWithSettingsAndAFrame", true, true, true, true, true, 0},
                      TickCase{"NoFrameWanted", true, true, false, true, false, 1},
                      TickCase{"NotRunning", false, true, true, false, false, 0},
                      TickCase{"NoRenderSettings", true, false, true, false, false, 0}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// Counts the draw events a camera move sends and the switches in force at each.
class DrawReceiver : public Object
{
public:
    bool OnEvent(ProcessEvent* event) override
    {
        if (event->GetType() == ProcessEvent::Draw) {
            ++m_draws;
            m_rect = static_cast<DrawEvent*>(event)->GetRect();
            m_switchesOnDuringMove =
                m_switchesOnDuringMove && GlobalFlags::IsPixelCulling() && GlobalFlags::IsHideEdges();
            return true;
        }
        return Object::OnEvent(event);
    }

    int m_draws = 0;
    IntRect m_rect;
    bool m_switchesOnDuringMove = true;
};

// The user's two switches, put back after each test.
class SwitchesFixture
{
public:
    SwitchesFixture() : m_pixelCulling(GlobalFlags::IsPixelCulling()), m_hideEdges(GlobalFlags::IsHideEdges()) {}
    ~SwitchesFixture()
    {
        GlobalFlags::SetPixelCulling(m_pixelCulling);
        GlobalFlags::SetHideEdges(m_hideEdges);
    }

private:
    bool m_pixelCulling;
    bool m_hideEdges;
};

std::int64_t g_animationNow = 0;
std::int64_t SteppingClock()
{
    g_animationNow += 16 * 1000 * 1000;
    return g_animationNow;
}

struct ViewCase {
    const char* name;
    bool userPixelCulling;
    bool userHideEdges;
    bool withBox;
    bool smooth;
};

class GraphicsSceneViewTest : public ::testing::TestWithParam<ViewCase>
{};

TEST_P(GraphicsSceneViewTest, AStandardViewMovesOnceAndGivesTheUserTheirSwitchesBack)
{
    const ViewCase& c = GetParam();
    SwitchesFixture keep;
    const detail::AnimationClock previousClock = detail::lyr_SetAnimationClock(SteppingClock);
    TestScene scene;
    scene.OnInstalled();
    scene.SetSmoothTransition(c.smooth);
    scene.SetSmoothTransitionDuration(0.1f);
    Viewport& viewport = *scene.GetViewport();
    viewport.SetSizeViewport(800, 600, false);
    viewport.GetCamera()->Init(MbCartPoint3D(3.0, -2.0, 7.0), MbCartPoint3D(0.5, 0.5, 0.5),
                               MbVector3D(0.0, 1.0, 0.0));
    test::RecordingGeometry box;
    box.SetBox(MbCube(MbCartPoint3D(10.0, 10.0, 10.0), MbCartPoint3D(14.0, 12.0, 11.0)));
    if (c.withBox) {
        ASSERT_TRUE(scene.GetSceneContent()->GetContainer()->AddObject(RenderObject(&box, NodeKey(1)), 0));
    }

    // Where the view should end: turned, then fitted on the box as seen from there (when there
    // is one).
    Viewport reference;
    reference.SetSizeViewport(800, 600, false);
    reference.GetCamera()->Init(*viewport.GetCamera());
    reference.GetCamera()->SetViewOrientation(TopView);
    if (c.withBox)
        reference.ZoomToFit(box.GetBoundingBox(), 1.8);

    GlobalFlags::SetPixelCulling(c.userPixelCulling);
    GlobalFlags::SetHideEdges(c.userHideEdges);
    DrawReceiver receiver;
    scene.SetOrientationCamera(TopView, &receiver, true);
    detail::lyr_SetAnimationClock(previousClock);

    const Camera& camera = *viewport.GetCamera();
    const Camera& expected = *reference.GetCamera();
    EXPECT_NEAR((camera.GetPosition() - expected.GetPosition()).Length(), 0.0, 1e-9);
    EXPECT_NEAR((camera.GetTargetPosition() - expected.GetTargetPosition()).Length(), 0.0, 1e-9);
    EXPECT_NEAR((camera.GetUpVector() - expected.GetUpVector()).Length(), 0.0, 1e-6);
    if (c.smooth) {
        EXPECT_GE(receiver.m_draws, 1);
    } else {
        EXPECT_EQ(receiver.m_draws, 1);
    }
    EXPECT_EQ(receiver.m_rect, IntRect(0, 0, -1, -1));
    EXPECT_TRUE(receiver.m_switchesOnDuringMove);
    EXPECT_EQ(GlobalFlags::IsPixelCulling(), c.userPixelCulling);
    EXPECT_EQ(GlobalFlags::IsHideEdges(), c.userHideEdges);
    EXPECT_FALSE(scene.GetTempObjsContainer()->IsLevelOfDetailEnabled());
}

INSTANTIATE_TEST_SUITE_P(Views, GraphicsSceneViewTest,
                         ::testing::Values(ViewCase{"EmptySceneOnlyTurns", true, false, false, false},
                                           ViewCase{"BoxIsTurnedThenFitted", false, true, true, false},
                                           ViewCase{"BothSwitchesOffStayOff", false, false, true, false},
                                           ViewCase{"BothSwitchesOnStayOn", true, true, false, false},
                                           ViewCase{"SmoothMoveEndsAtTheTarget", false, true, true, true}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GraphicsSceneTest, AStandardViewWithoutARendererChangesNothing)
{
    SwitchesFixture keep;
    GlobalFlags::SetPixelCulling(false);
    GlobalFlags::SetHideEdges(false);
    TestScene scene;
    DrawReceiver receiver;
    scene.SetOrientationCamera(FrontView, &receiver, true);
    scene.SetPositionCamera(Camera(), &receiver);
    EXPECT_EQ(receiver.m_draws, 0);
    EXPECT_FALSE(GlobalFlags::IsPixelCulling());
    EXPECT_FALSE(GlobalFlags::IsHideEdges());
}

TEST(GraphicsSceneTest, SetPositionCameraJumpsThereWithOneDrawEvent)
{
    TestScene scene;
    scene.OnInstalled();
    const Camera target(MbCartPoint3D(0.0, 5.0, 0.0), MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0));
    DrawReceiver receiver;
    scene.SetPositionCamera(target, &receiver);
    scene.SetPositionCamera(target, nullptr); // no receiver, no event
    EXPECT_TRUE(*scene.GetViewport()->GetCamera() == target);
    EXPECT_EQ(receiver.m_draws, 1);
}

TEST(GraphicsSceneTest, AddProcessByIdMakesTheCameraProcessesOverTheViewport)
{
    TestScene scene;
    scene.OnInstalled();
    for (int id = 1; id <= 5; ++id)
        scene.AddProcess(static_cast<ProcessManager::IdProcess>(id));
    ProcessManager& manager = *scene.GetProcessManager();
    EXPECT_NE(dynamic_cast<PrCameraPan*>(manager.GetProcess(1)), nullptr);
    EXPECT_NE(dynamic_cast<PrCameraZoom*>(manager.GetProcess(2)), nullptr);
    EXPECT_NE(dynamic_cast<PrCameraRotate*>(manager.GetProcess(3)), nullptr);
    EXPECT_NE(dynamic_cast<PrCameraOrbit*>(manager.GetProcess(4)), nullptr);
    EXPECT_EQ(manager.GetProcess(5), nullptr);
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(manager.GetProcess(id)->GetViewport(), scene.GetViewport()) << id;

    // A taken id keeps its process.
    Process* pan = manager.GetProcess(1);
    scene.AddProcess(ProcessManager::PanProcess);
    EXPECT_EQ(manager.GetProcess(1), pan);

    // The scene's viewport has no pixels yet: the rotation moves nothing and says so.
    CameraEvent press(100.0, 100.0);
    EXPECT_FALSE(scene.MoveActivateProcess(&press));
    scene.ActivateProcess(ProcessManager::RotateProcess, &press);
    EXPECT_EQ(manager.GetActiveProcessId(), 3);
    EXPECT_FALSE(scene.MoveActivateProcess(&press));
    std::unique_ptr<Process> rotate(manager.GetProcess(3));
    scene.RemoveProcess(ProcessManager::RotateProcess);
    EXPECT_FALSE(manager.IsExistActiveProcess());
}

TEST(GraphicsSceneTest, WidgetsAreListedOnceAndAnEmptyShaderNameKeepsTheOldOne)
{
    TestScene scene;
    OrientationMarkerWidget widget;
    scene.AddWidget(&widget);
    scene.AddWidget(&widget);
    EXPECT_EQ(scene.GetWidgets().size(), 1u);

    scene.SetGlobalShaderId(7, String());
    EXPECT_EQ(scene.GetGlobalShaderId(), 7u);
    EXPECT_EQ(std::string(scene.GetGlobalShaderName().c_str()), "No Shader");
    scene.SetGlobalShaderId(8, String("Phong"));
    EXPECT_EQ(std::string(scene.GetGlobalShaderName().c_str()), "Phong");
}

TEST(GraphicsSceneTest, TheGlobalBoxIncludesTheTemporaryObjects)
{
    TestScene scene;
    test::RecordingGeometry model;
    test::RecordingGeometry measure;
    measure.SetBox(MbCube(MbCartPoint3D(5.0, 5.0, 5.0), MbCartPoint3D(6.0, 7.0, 8.0)));
    ASSERT_TRUE(scene.GetSceneContent()->GetContainer()->AddObject(RenderObject(&model, NodeKey(1)), 0));
    ASSERT_TRUE(scene.GetTempObjsContainer()->AddObject(RenderObject(&measure, NodeKey(2)), 0));
    EXPECT_EQ(scene.GetGlobalBoundingBox(), MbCube(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(6.0, 7.0, 8.0)));
}

} // namespace
