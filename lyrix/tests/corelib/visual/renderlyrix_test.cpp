/*
 * Drives a RenderLyrix component by hand and through a running engine, checking which ticks yield
 * frame works, which skip, and how the frame-advance service paces the caller. The fixture
 * installs a fresh component into its own LyrixEngine before each test. In the first test the body
 * replaces the engine loop: it takes a released frame, then asks for the works of a tick, and
 * these two calls have to alternate. The second test uninstalls and re-installs the component,
 * then sets a scene root so that the engine runs its own loop. The last one starts the component
 * without a root and expects an assertion.
 */
#include "corelib/visual/lyr_renderlyrix.h"

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_rendercontainer.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_rendersettings.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_renderingarea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace LYR;

namespace {

// Stands in for a window: a non-null surface of 8 by 8 with no platform handle, whose update calls
// do nothing.
class StubArea final : public RenderingArea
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

// Returns the condition text of the assertion that f raises, or an empty string when f returns
// normally. Exceptions of other types pass through and fail the test.
std::string AssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        // The condition, without the file and line that follow it.
        const std::string message = e.message().c_str();
        // Without the separator, find gives npos and substr keeps the whole message.
        return message.substr(0, message.find(" in file "));
    }
    return "";
}

// Polls on the calling thread, so done() reads state that other threads are changing. The
// condition is tested before the deadline: one that already holds returns at once, and one that
// never holds costs ten seconds and gives false.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class RenderLyrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<LyrixEngine>();
        // The engine receives this pointer on installation; the fixture keeps it for access and
        // does not delete it.
        m_component = new RenderLyrix();
        m_engine->ComponentInstallation(m_component);
    }

    // Declared before the engine so that it is destroyed after it.
    BaseApplication m_application;
    std::unique_ptr<LyrixEngine> m_engine;
    RenderLyrix* m_component = nullptr;
};

} // namespace

// The test plays the engine: each tick first takes the frame the render thread released.
TEST_F(RenderLyrixTest, TicksThatCannotRenderSkipTheirFramesAndTheEngineGoesOn)
{
    Renderer* renderer = m_component->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    AbstractFrameAdvanceService* advance = renderer->GetFrameAdvanceService();
    // A tick asked for while a frame is still untaken returns no works for that reason alone,
    // which would hide the skips tested below.
    advance->WaitForNextFrame(); // released by the render thread's initialisation
    auto container = std::make_shared<RenderContainer>();
    m_component->SetRenderContainer(container);

    // No surface, no settings, no frame graph: each tick skips, and the next one may start.
    EXPECT_TRUE(m_component->WorksToExecute(42).empty());
    // The time is stored even though the tick was skipped.
    EXPECT_EQ(renderer->GetTime(), 42);
    advance->WaitForNextFrame();
    StubArea area;
    m_component->SetRenderingArea(&area);
    EXPECT_EQ(renderer->GetSurface(), &area);
    EXPECT_TRUE(m_component->WorksToExecute(43).empty());
    advance->WaitForNextFrame();

    RenderSettings front;
    // The policy and key are written into the record, not into the frontend object, so the backend
    // settings start from values that `front` never had.
    auto record = std::make_shared<NCreatedModification<RenderSettingsData>>(&front);
    record->m_data.m_renderPolicy = RenderSettings::OnDemand;
    record->m_data.m_activeFrameGraphKey = NodeKey(4242);
    RenderSettingsImpl settings;
    settings.InitFromCreatedRecord(record);
    renderer->SetRenderSettings(&settings);
    EXPECT_TRUE(m_component->WorksToExecute(44).empty()) << "the settings name a frame graph without twin";
    advance->WaitForNextFrame();
    EXPECT_EQ(renderer->GetRenderContainer(), nullptr) << "skipped frames leave the renderer alone";

    auto* root = new FrameGraphNodeImpl();
    // The same key as in the settings, so the lookup that failed at tick 44 now finds a node.
    root->SetNodeKey(NodeKey(4242));
    root->SetEnabled(true);
    root->SetFrameGraphManager(m_component->GetNodeManagers()->GetFrameGraphManager());
    m_component->GetNodeManagers()->GetFrameGraphManager()->AppendNode(NodeKey(4242), root);
    const std::int64_t released = renderer->GetReleasedFrameCount();
    for (std::int64_t tick = 45; tick < 48; ++tick) {
        // The root alone is the frame's one leaf; its view has no surface, so nothing is drawn,
        // the last frame stays incorrect and even on demand the next tick renders again.
        EXPECT_TRUE(renderer->ShouldRender());
        const auto works = m_component->WorksToExecute(tick);
        ASSERT_EQ(works.size(), 2u);
        EXPECT_EQ(renderer->GetRenderContainer(), container);
        EXPECT_TRUE(m_component->WorksToExecute(tick).empty()) << "the frame is not taken yet: nothing";
        // Run on this thread in the order returned; the wait that follows needs the frame they
        // complete.
        for (const auto& work : works)
            work->Run();
        advance->WaitForNextFrame();
    }
    EXPECT_EQ(renderer->GetReleasedFrameCount(), released + 3);
    EXPECT_FALSE(renderer->IsLastFrameCorrect());
    EXPECT_EQ(AssertionText([&] {
                  record->m_data.m_renderPolicy = RenderSettings::Always;
                  RenderSettingsImpl always;
                  always.InitFromCreatedRecord(record);
                  renderer->SetRenderSettings(&always);
                  renderer->SkipFrame();
              }),
              "m_pSettings->renderPolicy() != RenderSettings::Always");
    // The settings objects and the area are locals of the tests's body, while the fixture's engine
    // lives on after it, so the component must let go of them here.
    renderer->SetRenderSettings(nullptr);
    m_component->SetRenderingArea(nullptr);
}

TEST_F(RenderLyrixTest, ReinstalledComponentKeepsPacingThroughItsFirstService)
{
    Renderer* first = m_component->GetRenderer();
    ServiceLocator* locator = m_component->GetServiceLocator();
    AbstractFrameAdvanceService* service = first->GetFrameAdvanceService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(locator->GetFrameAdvanceService(), service);
    EXPECT_EQ(first->GetServiceLocator(), locator);

    m_component->OnUninstalled();
    EXPECT_EQ(m_component->GetRenderer(), nullptr);
    EXPECT_EQ(m_component->GetOpenGLContext(), nullptr);
    m_component->SetSize(Size(10, 10), nullptr); // no renderer: nothing
    // The new renderer has to adopt the service already in the locator. With a service of its own,
    // whoever waits on the first one would never see its frames.
    m_component->OnInstalled();
    Renderer* second = m_component->GetRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(locator->GetFrameAdvanceService(), service) << "one frame-advance service";
    EXPECT_EQ(second->GetFrameAdvanceService(), service);
    EXPECT_EQ(second->GetServiceLocator(), locator);
    m_component->SetSize(Size(10, 12), nullptr);
    // The height differs from the 10 by 10 passed while there was no renderer, so this can't be
    // the earlier value.
    EXPECT_EQ(second->GetSurfaceSize(), Size(10, 12));

    // The engine runs paced by the re-installed renderer, which holds the root's twin.
    auto root = std::make_shared<Essence>();
    root->AddFeature(new RenderSettings());
    m_engine->SetTopEssence(root);
    EXPECT_TRUE(WaitFor([&] { return second->GetSceneRoot() != nullptr; }));
    EXPECT_NE(second->GetRenderSettings(), nullptr);
    // Counted from here so that three further frames prove a running loop, not just the start.
    const std::int64_t released = second->GetReleasedFrameCount();
    EXPECT_TRUE(WaitFor([&] { return second->GetReleasedFrameCount() >= released + 3; }))
        << "the engine takes the frames the renderer releases";
    EXPECT_GT(second->GetTime(), 0);
    // Stops the engine while the root essence is still in scope.
    m_engine.reset();
}

TEST_F(RenderLyrixTest, StartingWithoutTheRootsTwinAsserts)
{
    EXPECT_EQ(AssertionText([&] { m_component->OnEngineStarting(); }), "pRootAnything");
}
