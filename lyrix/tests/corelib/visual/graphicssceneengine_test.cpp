/*
 * Drives a scene engine through its life without ever painting: created and dropped, initialized,
 * and prepared for display and then destroyed. Initialize wires camera, marker, input and pick
 * selection to the scene; PreparingToDisplay then lends the content's root to the inner engine,
 * which starts simulating it. Destruction has to undo that lending even though the engine thread
 * is still waiting for a paint, so a watchdog bounds it. Failed assertions are compared by their
 * condition text.
 */
#include "corelib/visual/lyr_graphicssceneengine.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "graphics/lyr_viewport.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "logic/lyr_logiclyrix.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_rendersettings.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace LYR;

namespace {

// Returns the condition of the assertion f raises, or an empty string when f returns normally.
// Other exception types pass through to the test.
std::string AssertionOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        // The condition, without the file and line that follow it.
        const std::string message = e.message().c_str();
        // When the marker is absent, find gives npos and substr keeps the whole message.
        return message.substr(0, message.find(" in file "));
    }
    return "";
}

// Ends the process when the guarded scope outlives its limit: a hang fails loudly instead of
// stalling the run.
class Watchdog
{
public:
    Watchdog(const char* what, std::chrono::seconds limit)
        : m_thread([this, what, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate is tested under the lock before sleeping, so a scope that ends
              // before this thread gets here is still noticed. The wait yields false only when the
              // limit passes with m_done unset.
              if (!m_cv.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set before the join below; without it the destructor would wait out the limit and
            // the process would abort.
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    // Declared last because members are initialized in declaration order: the thread uses the
    // mutex, the condition variable and the flag as soon as it starts.
    std::thread m_thread;
};

class GraphicsSceneEngineTest : public ::testing::Test
{
protected:
    // Built before each test body and destroyed after it, so the engines made in the tests live
    // entirely within the application.
    BaseApplication m_application;
};

} // namespace

TEST_F(GraphicsSceneEngineTest, NeverPaintedEngineStaysIdleAndGoesCleanly)
{
    auto engine = std::make_unique<GraphicsSceneEngine>();
    EXPECT_EQ(engine->GetEngine()->GetComponents(),
              (std::vector<AbsLyrixComponent*>{engine->GetGraphicsScene(), engine->GetInputDevices(),
                                               engine->GetLogic(), engine->GetObjectPickSelection()}));
    EXPECT_EQ(engine->GetObjectName(), String(""));
    EXPECT_NE(engine->GetTopEssence(), nullptr);
    // The scene engine already has a root, but the inner engine receives it only in
    // PreparingToDisplay, so it stays stopped until then.
    EXPECT_EQ(engine->GetEngine()->GetTopEssence(), nullptr);
    EXPECT_TRUE(engine->GetEngine()->IsSimulationStopped());
    engine.reset();
}

TEST_F(GraphicsSceneEngineTest, InitializeWiresTheViewOnce)
{
    GraphicsSceneEngine engine;
    GraphicsScene* scene = engine.GetGraphicsScene();
    engine.Initialize();
    OrientationMarkerWidget* marker = scene->GetOrientationMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetParentNode(), engine.GetTopEssence());
    EXPECT_EQ(scene->GetViewport()->GetCamera(), engine.GetCamera());
    EXPECT_EQ(engine.GetInputInstallation()->GetEventTranslator(), scene);
    EXPECT_EQ(engine.GetObjectPickSelection()->GetGraphicsScene(), scene);
    EXPECT_NO_THROW(engine.Initialize());
    // The setter asserts even for the same scene, so the second Initialize above, which did not
    // throw, cannot have reached it again.
    EXPECT_EQ(AssertionOf([&] { engine.GetObjectPickSelection()->lyr_d().SetGraphicsScene(scene); }),
              "m_pGraphicsScene == nullptr");
}

// The engine simulates the content's root without owning it: however the scene engine ends,
// the root goes back to its content whole and is destroyed once, by the content.
TEST_F(GraphicsSceneEngineTest, StartedButNeverPaintedEngineGivesTheRootBackAndEnds)
{
    auto engine = std::make_unique<GraphicsSceneEngine>();
    engine->Initialize();
    Essence* top = engine->GetTopEssence();
    auto* child = new SceneSegment(nullptr);
    static_cast<SceneSegment*>(top)->AddSegment(child);
    engine->PreparingToDisplay();
    // The repeated call must change nothing; the feature counts of 1 below would become 2 if it
    // attached them again.
    engine->PreparingToDisplay();
    ASSERT_NE(engine->GetEngine()->GetTopEssence(), nullptr);
    EXPECT_EQ(engine->GetEngine()->GetTopEssence().get(), top);
    EXPECT_TRUE(engine->IsPrepared());
    // This copy refers to the same root and lending state as the scene's content, so both can
    // still be examined once the engine is gone.
    SceneContent content = *engine->GetGraphicsScene()->GetSceneContent();
    EXPECT_TRUE(content.IsRootSegmentLent());
    const std::vector<Feature*> features = top->GetFeatures();
    EXPECT_EQ(std::count(features.begin(), features.end(), engine->GetInputInstallation()), 1);
    EXPECT_EQ(std::count(features.begin(), features.end(), engine->GetRenderSettings()), 1);

    {
        // The engine thread waits for a first paint that never comes.
        Watchdog watchdog("destroying a started, never-painted scene engine", std::chrono::seconds(30));
        engine.reset();
    }
    // The root outlives the engine with its child still attached, but without parent or engine
    // features.
    EXPECT_EQ(content.GetRootSegment(), top);
    EXPECT_FALSE(content.IsRootSegmentLent());
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_TRUE(top->GetFeatures().empty()) << "the scene engine's features leave with it";
    EXPECT_EQ(static_cast<SceneSegment*>(top)->GetChildren().size(), 1u);
    EXPECT_NO_THROW(content.Clear());
}

TEST_F(GraphicsSceneEngineTest, InitializeWithoutAMarkerAsserts)
{
    GraphicsSceneEngine engine;
    // No renderer, no marker.
    GraphicsScene* scene = engine.GetGraphicsScene();
    scene->OnUninstalled();
    EXPECT_EQ(AssertionOf([&] { engine.Initialize(); }), "pOrientationMarker != nullptr");
    // Puts the scene back into its installed state before the engine is destroyed at the end of
    // the test.
    scene->OnInstalled();
}

TEST(InputInstallationTest, AnUnchangedTranslatorChangesNothing)
{
    BaseApplication application;
    InputInstallation installation;
    Object first;
    Object second;
    int notified = 0;
    Object* last = nullptr;
    Object::Connect(&installation, &InputInstallation::EventTranslatorModified, &first, [&](Object* translator) {
        ++notified;
        last = translator;
    });
    installation.SetEventTranslator(&first);
    installation.SetEventTranslator(&first);
    EXPECT_EQ(notified, 1);
    installation.SetEventTranslator(&second);
    installation.SetEventTranslator(nullptr);
    // One for first, one for second and one for null; the repeated first added none.
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(installation.GetEventTranslator(), nullptr);
}
