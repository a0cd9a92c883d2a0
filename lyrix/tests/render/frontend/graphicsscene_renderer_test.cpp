// The graphics scene over the graphics renderer, without a context: what installation wires
// and registers, what uninstallation takes back, teardown while installed, and the engine
// thread's wait for the first paint ended by the simulation stopping.

#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_transform.h"
#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_light.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// The seven node classes whose back-end twins the scene's renderer keeps.
std::vector<const MetaObject*> lyr_SceneKinds()
{
    return {&Essence::GetStaticMetaObject(),        &Transform::GetStaticMetaObject(),
            &RenderSettings::GetStaticMetaObject(), &GeometryTraits::GetStaticMetaObject(),
            &GeometryBuffer::GetStaticMetaObject(), &Geometry::GetStaticMetaObject(),
            &GeometryRep::GetStaticMetaObject()};
}

TEST(GraphicsSceneRendererTest, InstallationWiresTheRendererAndUninstallationTakesItAllBack)
{
    GraphicsScene scene;
    GraphicsScenePrivate& d = scene.lyr_d();
    scene.OnInstalled();

    auto* renderer = dynamic_cast<GraphicsRenderer*>(d.m_pRenderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetNodeManagers(), d.m_pNodeManagers);
    EXPECT_EQ(renderer->GetRenderContainer(), scene.GetSceneContent()->GetContainer());
    EXPECT_EQ(renderer->GetTempObjsContainer(), scene.GetTempObjsContainer());
    EXPECT_EQ(scene.GetViewport(), renderer->GetViewport());
    ASSERT_NE(scene.GetViewport(), nullptr);
    EXPECT_NE(scene.GetOrientationMarker(), nullptr);
    EXPECT_EQ(scene.GetOrientationMarker(), scene.GetOrientationMarkerWidget());
    EXPECT_NE(scene.GetMainLight(), nullptr);
    for (const MetaObject* kind : lyr_SceneKinds())
        EXPECT_NE(d.FindMaps(kind), nullptr) << kind->GetClassName();

    Light* extra = scene.CreateExtraLight();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(scene.GetExtraLights(), std::list<Light*>({extra}));
    scene.DestroyExtraLight(extra);
    EXPECT_TRUE(scene.GetExtraLights().empty());

    scene.OnUninstalled();
    EXPECT_EQ(d.m_pRenderer, nullptr);
    EXPECT_EQ(scene.GetViewport(), nullptr);
    EXPECT_EQ(scene.GetOrientationMarker(), nullptr);
    for (const MetaObject* kind : lyr_SceneKinds())
        EXPECT_EQ(d.FindMaps(kind), nullptr) << kind->GetClassName();
}

TEST(GraphicsSceneRendererTest, ASceneDestroyedWhileInstalledTakesItsRendererAlong)
{
    // Under ASan: the renderer, its viewport, lights and marker are freed, before the managers.
    auto scene = std::make_unique<GraphicsScene>();
    scene->OnInstalled();
    scene->AddProcess(ProcessManager::PanProcess);
    (void)scene->CreateExtraLight();
    scene.reset();
}

TEST(GraphicsSceneRendererTest, TheWaitForTheFirstPaintEndsWhenTheSimulationStops)
{
    GraphicsScene scene;
    GraphicsScenePrivate& d = scene.lyr_d();
    scene.OnInstalled();
    // The engine's top essence and its twin.
    const NodeKey key(4242);
    d.m_rootKey = key;
    ASSERT_NE(d.m_pNodeManagers->GetEntityManager()->GetOrCreate(key), nullptr);

    // Never painted: the engine thread waits in OnEngineStarting until the simulation stops.
    std::packaged_task<void()> start([&scene] { scene.OnEngineStarting(); });
    std::future<void> started = start.get_future();
    std::thread engine(std::move(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // waiting or about to: either way
    d.SimulationStopped();
    const bool ended = started.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended)
        d.m_pRenderer->Shutdown(); // frees the thread, so the failure is reported, not a hang
    engine.join();
    ASSERT_TRUE(ended) << "the engine thread still waited for the first paint";
    EXPECT_NO_THROW(started.get());
}

} // namespace
