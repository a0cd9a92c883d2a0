/*
 * Builds the engine, scene, camera, settings, input, logic and picking objects of one scene view
 * and connects them. Initialize ties the parts to each other and needs scene content with a root
 * segment already in place. PreparingToDisplay borrows that root from the content, hangs the input
 * and render settings on it and passes it to the engine, once. The destructor undoes these links
 * before it deletes anything they point to.
 */
#include "corelib/visual/lyr_graphicssceneengine.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine_p.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "logic/lyr_logiclyrix.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_rendersettings.h"
#include "rendering/lyr_scenecontent.h"

namespace LYR {

LYR_OBJECT_IMPL(GraphicsSceneEngine)

GraphicsSceneEngine::GraphicsSceneEngine() : Object(*new GraphicsSceneEnginePrivate, nullptr)
{
    GraphicsSceneEnginePrivate& d = lyr_d();
    d.m_pOwner = this;
    d.m_pEngine = new LyrixEngine(nullptr);
    d.m_pCamera = new Camera();
    d.m_pGraphicsScene = new GraphicsScene(nullptr);
    d.m_pRenderSettings = new RenderSettings(nullptr);
    d.m_pInputInstallation = new InputInstallation(nullptr);
    d.m_pInputDevices = new InputDevicesLyrix(nullptr);
    d.m_pLogic = new LogicLyrix(nullptr);
    d.m_pObjectPickSelection = new ObjectPickSelection(nullptr);

    // These four are deleted along with the engine. The camera, render settings and input
    // installation are not installed here, so the destructor deletes them itself.
    d.m_pEngine->ComponentInstallation(d.m_pGraphicsScene);
    d.m_pEngine->ComponentInstallation(d.m_pInputDevices);
    d.m_pEngine->ComponentInstallation(d.m_pLogic);
    d.m_pEngine->ComponentInstallation(d.m_pObjectPickSelection);
}

// The scene content keeps its root: the engine lets go of the tree first (its stop also
// ends a scene start still waiting for a first paint), the root sheds what this object
// gave it and goes back to the content, and only then do the engine and its components go.
GraphicsSceneEngine::~GraphicsSceneEngine()
{
    GraphicsSceneEnginePrivate& d = lyr_d();
    SceneContent* content = d.m_pGraphicsScene->GetSceneContent();
    // Needed even without a loan: Initialize may have put the marker under this root although
    // PreparingToDisplay never ran.
    Essence* top = content ? content->GetRootSegment() : nullptr;
    if (d.m_lentRoot) {
        d.m_pEngine->SetTopEssence(nullptr);
        top = d.m_lentRoot.get();
        // The root outlives this object, so both features must come off before they are deleted
        // below, or it would keep dangling pointers.
        top->RemoveFeature(d.m_pInputInstallation);
        top->RemoveFeature(d.m_pRenderSettings);
        // Drops only the handle; its deleter does nothing, so the root survives for the content.
        d.m_lentRoot.reset();
    }
    OrientationMarkerWidget* marker = d.m_pGraphicsScene->GetOrientationMarker();
    // Undoes the SetParent made in Initialize, but only while the marker still hangs under this
    // root. A marker moved elsewhere since then keeps its new parent.
    if (marker && top && marker->GetParentNode() == top)
        marker->SetParent(nullptr);
    delete d.m_pInputInstallation;
    d.m_pInputInstallation = nullptr;
    delete d.m_pRenderSettings;
    d.m_pRenderSettings = nullptr;
    // Asks the content about the loan because m_lentRoot is already reset here. The root goes back
    // once it is free of the engine and of both features.
    if (content && content->IsRootSegmentLent())
        content->ReturnRootSegment();

    // Takes the installed components with it, which is why the four pointers below are cleared and
    // not deleted.
    delete d.m_pEngine;
    d.m_pEngine = nullptr;
    d.m_pGraphicsScene = nullptr;
    d.m_pInputDevices = nullptr;
    d.m_pLogic = nullptr;
    d.m_pObjectPickSelection = nullptr;
    // Goes after the scene, whose viewport may have been given this camera in Initialize.
    delete d.m_pCamera;
    d.m_pCamera = nullptr;
}

GraphicsScene* GraphicsSceneEngine::GetGraphicsScene() const
{
    return lyr_d().m_pGraphicsScene;
}

ObjectPickSelection* GraphicsSceneEngine::GetObjectPickSelection() const
{
    return lyr_d().m_pObjectPickSelection;
}

LyrixEngine* GraphicsSceneEngine::GetEngine() const
{
    return lyr_d().m_pEngine;
}

Camera* GraphicsSceneEngine::GetCamera() const
{
    return lyr_d().m_pCamera;
}

RenderSettings* GraphicsSceneEngine::GetRenderSettings() const
{
    return lyr_d().m_pRenderSettings;
}

InputInstallation* GraphicsSceneEngine::GetInputInstallation() const
{
    return lyr_d().m_pInputInstallation;
}

InputDevicesLyrix* GraphicsSceneEngine::GetInputDevices() const
{
    return lyr_d().m_pInputDevices;
}

LogicLyrix* GraphicsSceneEngine::GetLogic() const
{
    return lyr_d().m_pLogic;
}

// Asks the content on each call instead of keeping a copy, so it follows a change of content and
// works before PreparingToDisplay. Null while the scene has no content.
Essence* GraphicsSceneEngine::GetTopEssence() const
{
    SceneContent* content = lyr_d().m_pGraphicsScene->GetSceneContent();
    return content ? content->GetRootSegment() : nullptr;
}

// Content with a root and an orientation marker must exist by now, as both are asserted. On a
// repeated call the marker, camera and event translator are simply set again, so it also picks up
// a new root or viewport.
void GraphicsSceneEngine::Initialize()
{
    GraphicsSceneEnginePrivate& d = lyr_d();
    Essence* pTopEssence = GetTopEssence();
    LYR_ASSERT(pTopEssence != nullptr);
    OrientationMarkerWidget* pOrientationMarker = d.m_pGraphicsScene->GetOrientationMarker();
    LYR_ASSERT(pOrientationMarker != nullptr);
    pOrientationMarker->SetParent(pTopEssence);
    // A scene without a viewport is accepted; the camera then stays unattached, as no other method
    // here attaches it.
    if (Viewport* viewport = d.m_pGraphicsScene->GetViewport())
        viewport->SetCamera(d.m_pCamera);
    d.m_pInputInstallation->SetEventTranslator(d.m_pGraphicsScene);
    ObjectPickSelectionPrivate& picking = d.m_pObjectPickSelection->lyr_d();
    // A second Initialize binds nothing twice.
    if (!picking.m_pGraphicsScene)
        picking.SetGraphicsScene(d.m_pGraphicsScene);
}

void GraphicsSceneEngine::PreparingToDisplay()
{
    GraphicsSceneEnginePrivate& d = lyr_d();
    // A second call must stop here, or the root would be lent again and the features added twice.
    if (d.m_prepared)
        return;
    SceneContent* content = d.m_pGraphicsScene->GetSceneContent();
    LYR_ASSERT(content != nullptr);
    SceneSegment* root = content->LendRootSegment();
    LYR_ASSERT(root != nullptr);
    // Added before the engine receives the tree, so the input and render settings are already in
    // place when it first sees the root.
    root->AddFeature(d.m_pInputInstallation);
    root->AddFeature(d.m_pRenderSettings);
    // Not owning: the content keeps the root.
    d.m_lentRoot = std::shared_ptr<Essence>(root, [](Essence*) {});
    d.m_pEngine->SetTopEssence(d.m_lentRoot);
    d.m_prepared = true;
}

// Stays true once PreparingToDisplay has completed; nothing here resets it.
bool GraphicsSceneEngine::IsPrepared() const
{
    return lyr_d().m_prepared;
}

// The cast holds because the constructor hands Object a GraphicsSceneEnginePrivate; passing any
// other private type there would break every accessor.
GraphicsSceneEnginePrivate& GraphicsSceneEngine::lyr_d()
{
    return static_cast<GraphicsSceneEnginePrivate&>(Object::lyr_d());
}

const GraphicsSceneEnginePrivate& GraphicsSceneEngine::lyr_d() const
{
    return static_cast<const GraphicsSceneEnginePrivate&>(Object::lyr_d());
}

GraphicsSceneEnginePrivate::GraphicsSceneEnginePrivate() = default;

GraphicsSceneEnginePrivate::~GraphicsSceneEnginePrivate() = default;

} // namespace LYR
