// The window that runs its own engine, with native windows of the Windows integration and no
// display: what its construction wires (and the process-wide surface format it replaces), the
// engine started by the first show only, resizes reaching the renderer, and the teardown of a
// window shown or never shown (the sanitizer builds catch a double or missing delete).

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_renderlyrix.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "logic/lyr_logiclyrix.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "render/backend/lyr_renderer.h"
#include "render/framegraph/lyr_forwardrenderer.h"
#include "render/frontend/lyr_rendersettings.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_renderingareaformat.h"
#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_renderwindow_p.h"

#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Counts the simulation starts of the engine it is installed in.
class StartCounter : public AbsLyrixComponent
{
public:
    void OnEngineStarting() override { ++m_starts; }
    std::atomic<int> m_starts{0};
};

// Runs the application thread's queue until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class RenderWindowTest : public ::testing::Test
{
protected:
    // The input back end hands its last calls to this thread while a window's engine goes.
    void TearDown() override { (void)PumpUntil([] { return false; }, 50); }

    Application m_application;
};

} // namespace

// Alone in its process: the default format it replaces is process-wide.
TEST_F(RenderWindowTest, ANewWindowIsWiredAndEveryLaterWindowAsksForItsFormat)
{
    const RenderingAreaFormat before = RenderingAreaFormat::GetDefaultFormat();
    ASSERT_NE(before.GetSamples(), 4) << "the format must start as the process default";

    RenderWindow window;
    EXPECT_EQ(window.GetGeometry().GetSize(), Size(1024, 768));
    EXPECT_EQ(window.GetRenderingAreaType(), RenderingArea::OpenGLArea);
    auto* native = dynamic_cast<WindowsWindow*>(window.GetHandle());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(IsWindow(native->GetHWND()));

    const RenderingAreaFormat format = RenderingAreaFormat::GetDefaultFormat();
    EXPECT_EQ(format.GetDepthBufferSize(), 24);
    EXPECT_EQ(format.GetSamples(), 4);
    EXPECT_EQ(format.GetStencilBufferSize(), 8);
    EXPECT_EQ(window.lyr_d().m_requestedFormat.GetSamples(), 4);
    // Everything else stays as a new format has it.
    RenderingAreaFormat expected;
    expected.SetDepthBufferSize(24);
    expected.SetSamples(4);
    expected.SetStencilBufferSize(8);
    EXPECT_TRUE(format == expected);
    Window later;
    EXPECT_EQ(later.lyr_d().m_requestedFormat.GetSamples(), 4);
    EXPECT_EQ(later.lyr_d().m_requestedFormat.GetStencilBufferSize(), 8);

    // The wiring.
    const RenderWindowPrivate& d = window.lyr_d();
    ASSERT_NE(d.m_pEngine, nullptr);
    const std::vector<AbsLyrixComponent*> expectedComponents{d.m_pRenderLyrix, d.m_pInputDevices, d.m_pLogic};
    EXPECT_EQ(d.m_pEngine->GetComponents(), expectedComponents);
    EXPECT_EQ(d.m_pRenderLyrix->GetRenderingArea(), static_cast<RenderingArea*>(&window));
    // The area was set before installation: the renderer made there draws into the window.
    ASSERT_NE(d.m_pRenderLyrix->GetRenderer(), nullptr);
    EXPECT_EQ(d.m_pRenderLyrix->GetRenderer()->GetSurface(), static_cast<RenderingArea*>(&window));
    EXPECT_EQ(window.GetDefaultForwardRenderer(), d.m_pForwardRenderer);
    EXPECT_EQ(d.m_pForwardRenderer->GetSurface(), &window);
    EXPECT_EQ(d.m_pRenderSettings->GetActiveFrameGraph(), d.m_pForwardRenderer);
    EXPECT_EQ(d.m_pInputInstallation->GetEventTranslator(), &window);
    EXPECT_EQ(window.GetCamera(), d.m_pForwardRenderer->GetCamera());
    EXPECT_NE(window.GetCamera(), nullptr);
    EXPECT_EQ(window.GetSceneContent(), nullptr);
    // Not started before the first show.
    EXPECT_EQ(d.m_pEngine->GetTopEssence(), nullptr);
    EXPECT_FALSE(d.m_started);
}

TEST_F(RenderWindowTest, TwoShowsStartTheEngineOnceWithTheTreeSetBeforeTheFirst)
{
    auto window = std::make_unique<RenderWindow>();
    const RenderWindowPrivate& d = window->lyr_d();
    auto* counter = new StartCounter;
    d.m_pEngine->ComponentInstallation(counter);
    auto* tree = new Essence(nullptr);
    window->SetTopAnything(tree);

    window->SetVisible(true);
    // The window's messages keep flowing while the engine starts; the input component's listener
    // joins the window on this thread.
    ASSERT_TRUE(PumpUntil([&] { return counter->m_starts.load() >= 1; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return d.m_pInputDevices->GetEventSource() == window.get(); }))
        << "the input component never listened to the window";
    ASSERT_EQ(counter->m_starts.load(), 1);
    Essence* root = d.m_pRootEntity;
    EXPECT_EQ(d.m_pEngine->GetTopEssence().get(), root);
    EXPECT_EQ(tree->GetParentEssence(), root);
    const std::vector<Feature*> features{d.m_pRenderSettings, d.m_pInputInstallation};
    EXPECT_EQ(root->GetFeatures(), features);

    // A tree set after the first show is not attached by later shows.
    Essence late(nullptr);
    window->SetTopAnything(&late);
    window->SetVisible(false);
    window->SetVisible(true);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(counter->m_starts.load(), 1);
    EXPECT_EQ(d.m_pEngine->GetTopEssence().get(), root);
    EXPECT_EQ(root->GetFeatures(), features);
    EXPECT_EQ(late.GetParentEssence(), nullptr);
    EXPECT_EQ(tree->GetParentEssence(), root);

    // The engine goes first, with the root and the tree under it.
    window.reset();
}

TEST_F(RenderWindowTest, AResizeGivesTheRendererTheWindowSize)
{
    RenderWindow window;
    Renderer* renderer = window.lyr_d().m_pRenderLyrix->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    window.SetSize(800, 600);
    ASSERT_TRUE(PumpUntil([&] { return renderer->GetSurfaceSize() == Size(800, 600); }))
        << renderer->GetSurfaceSize().GetWidth() << " x " << renderer->GetSurfaceSize().GetHeight();
}

TEST_F(RenderWindowTest, AWindowNeverShownEndsWithEverythingItMade)
{
    // The root, the settings with the frame graph and the input settings never reach the engine.
    auto window = std::make_unique<RenderWindow>();
    Essence tree(nullptr);
    window->SetTopAnything(&tree);
    window.reset();
    EXPECT_EQ(tree.GetParentEssence(), nullptr);
}
