/*
 * Ties a scene to the engine, to a renderer and to the host's OpenGL window. OnInstalled makes the
 * renderer, gives it the node managers and installs a back-end functor for each handled node kind;
 * OnEngineStarting then passes on the root entity and waits for the host's InitializeGL. From
 * there the engine calls WorksToExecute each tick to collect load works and renderer jobs, while
 * the host draws through DrawGL. The node managers, the scene content and the temporary objects
 * stay with the scene's private part, but the renderer lives just from OnInstalled to
 * OnUninstalled. Calls that reach the renderer therefore have to cope with its absence: some do
 * nothing or return a default, others assert.
 */
#include "render/frontend/lyr_graphicsscene.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_utility.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerarotate.h"
#include "interaction/lyr_prcamerazoom.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_internalbasicgeometry.h"
#include "render/picking/lyr_objectpickermanager_p.h"
#include "rendering/lyr_renderstate.h"

namespace LYR {

LYR_OBJECT_IMPL(GraphicsScene)

namespace {

// Passed to lyr_Assert with __LINE__ as the place of the failure; being a literal, it does not
// vary with the build directory.
constexpr const char kSceneFile[] = "src/render/frontend/lyr_graphicsscene";

// Puts both switches back when the standard view is done, also when it throws.
class ViewSwitchesGuard
{
public:
    // Reads the global switches at construction, so the guard has to be built before the code that
    // changes them; built later, it would put back the borrowed values.
    ViewSwitchesGuard() : m_pixelCulling(GlobalFlags::IsPixelCulling()), m_hideEdges(GlobalFlags::IsHideEdges()) {}
    ~ViewSwitchesGuard()
    {
        GlobalFlags::SetPixelCulling(m_pixelCulling);
        GlobalFlags::SetHideEdges(m_hideEdges);
    }
    // A copy would write the saved values back a second time, at the end of its own lifetime.
    ViewSwitchesGuard(const ViewSwitchesGuard&) = delete;
    ViewSwitchesGuard& operator=(const ViewSwitchesGuard&) = delete;

private:
    bool m_pixelCulling;
    bool m_hideEdges;
};

// Level of detail stays on for the temporary objects only while the camera moves.
class LevelOfDetailGuard
{
public:
    LevelOfDetailGuard(RenderContainer& container, Viewport* viewport)
        : m_container(container), m_pViewport(viewport)
    {
        m_container.SetLevelOfDetailEnabled(true, m_pViewport);
    }
    // Switches level of detail off whatever it was before, so guards on one container must not be
    // nested: the end of the inner one would end it for the outer one too.
    ~LevelOfDetailGuard() { m_container.SetLevelOfDetailEnabled(false, m_pViewport); }
    LevelOfDetailGuard(const LevelOfDetailGuard&) = delete;
    LevelOfDetailGuard& operator=(const LevelOfDetailGuard&) = delete;

private:
    // Held by reference, so the container must outlive the guard.
    RenderContainer& m_container;
    Viewport* m_pViewport;
};

// Null both for a missing renderer and for one of another class, since dynamic_cast passes a null
// pointer through. Callers need a single test for the two cases.
GraphicsRenderer* lyr_AsGraphicsRenderer(AbsRenderer* renderer)
{
    return dynamic_cast<GraphicsRenderer*>(renderer);
}

} // namespace

// ---- GraphicsScenePrivate --------------------------------------------------------------

GraphicsScenePrivate::GraphicsScenePrivate()
    : m_pNodeManagers(new NodeManagers), m_tempObjsContainer(std::make_shared<RenderContainer>())
{
}

// The renderer goes before the node managers because it was handed pointers into them. The widget
// list is emptied without deleting the widgets, so they are not owned here.
GraphicsScenePrivate::~GraphicsScenePrivate()
{
    // A scene destroyed while installed: the renderer still points into the node managers.
    if (m_pRenderer) {
        // An exception leaving a destructor would end the program, so a failing Shutdown is
        // swallowed and the renderer is still deleted.
        try {
            m_pRenderer->Shutdown();
        } catch (...) {
        }
        delete m_pRenderer;
        m_pRenderer = nullptr;
    }
    delete m_pNodeManagers;
    m_pNodeManagers = nullptr;
    m_widgets.clear();
    m_tempObjsContainer.reset();
}

// Ends a wait in SetSceneRoot that OnEngineStarting may be blocked in when the simulation stops
// before the host has called InitializeGL.
void GraphicsScenePrivate::SimulationStopped()
{
    if (GraphicsRenderer* renderer = lyr_AsGraphicsRenderer(m_pRenderer))
        renderer->SimulationStopped();
}

// The caller owns the result. OnInstalled stores it in m_pRenderer, and OnUninstalled or the
// destructor deletes it.
AbsRenderer* GraphicsScenePrivate::CreateRenderer()
{
    return new GraphicsRenderer;
}

Viewport* GraphicsScenePrivate::GetCameraViewport() const
{
    GraphicsRenderer* renderer = lyr_AsGraphicsRenderer(m_pRenderer);
    return renderer ? renderer->GetViewport() : nullptr;
}

// Called for a tick without a frame to prepare; the short sleep keeps a run of such ticks from
// using up a processor core.
void GraphicsScenePrivate::WaitIdle()
{
    Thread::msleep(1);
}

// Takes the live camera to the target, gradually or in one step. The guard spans both ways out, so
// level of detail for the temporary objects is switched off again on the early return and on an
// exception as well.
void GraphicsScenePrivate::MoveCamera(Viewport& viewport, const Camera& target, Object* receiver)
{
    Camera* camera = viewport.GetCamera();
    LevelOfDetailGuard levelOfDetail(*m_tempObjsContainer, &viewport);
    if (m_smoothTransition) {
        // A copy, because the live camera is passed along as the one to be moved and could not
        // serve as a fixed starting point.
        const Camera start(*camera);
        Utility::SmoothTransition(start, target, camera, receiver, m_smoothTransitionDuration);
        return;
    }
    // The direct way: the camera takes the target at once and the receiver gets a single draw
    // event. With a null receiver the camera still moves, but no redraw is requested here.
    camera->Init(target);
    if (receiver) {
        DrawEvent event(IntRect(0, 0, -1, -1));
        receiver->OnEvent(&event);
    }
}

// ---- GraphicsScene ---------------------------------------------------------------------

GraphicsScene::GraphicsScene(Object* parent) : GraphicsScene(*new GraphicsScenePrivate, parent) {}

GraphicsScene::GraphicsScene(GraphicsScenePrivate& d, Object* parent) : AbsLyrixComponent(d, parent) {}

GraphicsScene::~GraphicsScene() = default;

// The downcast holds because the constructors accept nothing but a GraphicsScenePrivate, or a
// class derived from it, and pass it to the base.
GraphicsScenePrivate& GraphicsScene::lyr_d()
{
    return static_cast<GraphicsScenePrivate&>(AbsLyrixComponent::lyr_d());
}

const GraphicsScenePrivate& GraphicsScene::lyr_d() const
{
    return static_cast<const GraphicsScenePrivate&>(AbsLyrixComponent::lyr_d());
}

void GraphicsScene::UpdateScene()
{
    // The method is itself the signal: its own address tells lyr_Emit which one to send.
    lyr_Emit(&GraphicsScene::UpdateScene);
}

// ---- Engine component ------------------------------------------------------------------

void GraphicsScene::OnInstalled()
{
    GraphicsScenePrivate& d = lyr_d();
    AbsRenderer* renderer = d.CreateRenderer();
    // Stored before the remaining steps, so that the destructor can still find and delete the
    // renderer if one of them throws.
    d.m_pRenderer = renderer;
    renderer->SetNodeManagers(d.m_pNodeManagers);

    NodeManagers* managers = d.m_pNodeManagers;
    // The functors are built with the raw renderer pointer and with managers of this scene, so the
    // kinds have to be uninstalled before either is deleted. A kind added here also needs its line
    // in OnUninstalled.
    InstallInternalKind(Essence::GetStaticMetaObject(), std::make_shared<RenderEntityFunctor>(renderer, managers));
    InstallInternalKind(Transform::GetStaticMetaObject(),
                        std::make_shared<NodeFunctor<InternalTransform, TransformManager>>(
                            managers->GetTransformManager(), renderer));
    InstallInternalKind(RenderSettings::GetStaticMetaObject(), std::make_shared<RenderSettingsFunctor>(renderer));
    InstallInternalKind(GeometryTraits::GetStaticMetaObject(),
                        std::make_shared<NodeFunctor<InternalGeometryTraits, AttributeManager>>(
                            managers->GetAttributeManager(), renderer));
    InstallInternalKind(GeometryBuffer::GetStaticMetaObject(),
                        std::make_shared<GeometryBufferFunctor>(managers->GetGeometryBufferManager(), renderer));
    InstallInternalKind(Geometry::GetStaticMetaObject(),
                        std::make_shared<NodeFunctor<InternalBasicGeometry, BasicGeometryManager>>(
                            managers->GetBasicGeometryManager(), renderer));
    InstallInternalKind(GeometryRep::GetStaticMetaObject(),
                        std::make_shared<GeometryRepFunctor>(managers->GetGeometryRepManager(), renderer));
    InstallInternalKind(ObjectPickerFeature::GetStaticMetaObject(),
                        std::make_shared<NodeFunctor<InternalObjectPicker, ObjectPickerManager>>(
                            managers->GetObjectPickerManager(), renderer));

    if (!d.m_rendererWired) {
        renderer->SetServiceLocator(GetServiceLocator());
        if (GraphicsRenderer* graphics = lyr_AsGraphicsRenderer(renderer)) {
            graphics->SetRenderContainer(d.m_sceneContent.GetContainer());
            graphics->SetTempObjsContainer(d.m_tempObjsContainer);
        }
        d.m_rendererWired = true;
    }
    // OnUninstalled undoes this with the same service. Without a locator there is nothing to
    // register, and both places skip the step.
    if (ServiceLocator* locator = GetServiceLocator())
        renderer->RegisterPickEventFilter(locator->GetEventFilterService());
}

// The order matters. Shutdown comes first and releases a SetSceneRoot still waiting for the gate;
// then the kinds go, whose functors were built with the renderer; then the pick filter is
// unregistered, which needs a live renderer. Deletion is last. The node managers stay until the
// scene's private part is destroyed.
void GraphicsScene::OnUninstalled()
{
    GraphicsScenePrivate& d = lyr_d();
    if (d.m_pRenderer)
        d.m_pRenderer->Shutdown();
    UninstallInternalKind(Essence::GetStaticMetaObject());
    UninstallInternalKind(Transform::GetStaticMetaObject());
    UninstallInternalKind(RenderSettings::GetStaticMetaObject());
    UninstallInternalKind(GeometryTraits::GetStaticMetaObject());
    UninstallInternalKind(GeometryBuffer::GetStaticMetaObject());
    UninstallInternalKind(Geometry::GetStaticMetaObject());
    UninstallInternalKind(GeometryRep::GetStaticMetaObject());
    UninstallInternalKind(ObjectPickerFeature::GetStaticMetaObject());
    if (d.m_pRenderer)
        if (ServiceLocator* locator = GetServiceLocator())
            d.m_pRenderer->UnregisterPickEventFilter(locator->GetEventFilterService());
    delete d.m_pRenderer;
    d.m_pRenderer = nullptr;
}

// Blocks in SetSceneRoot until the renderer has been initialized, so the host must call
// InitializeGL from another thread. A shutdown or a stopped simulation also ends the wait, and
// then no root is stored.
void GraphicsScene::OnEngineStarting()
{
    GraphicsScenePrivate& d = lyr_d();
    if (!d.m_pRenderer)
        lyr_Assert("pRenderer != nullptr", kSceneFile, __LINE__);
    const NodeKey key = GetTopEssenceKey();
    EntityManager* entities = d.m_pNodeManagers ? d.m_pNodeManagers->GetEntityManager() : nullptr;
    // Missing managers and a key without an entity both end as a null root, which is reported here
    // before any waiting starts.
    InternalEssence* rootEntity = entities ? entities->Lookup(key) : nullptr;
    if (!rootEntity)
        lyr_Assert("rootEntity", kSceneFile, __LINE__);
    d.m_pRenderer->SetSceneRoot(&d, rootEntity);
}

// Gathers one tick's works: first a load for each changed geometry representation that has a
// builder, then the renderer's own jobs. For example, with two dirty keys of which one has no
// builder, a tick that may not render sleeps briefly and returns one load work; a tick that may
// render returns that work followed by the jobs of RenderBinJobs.
std::vector<std::shared_ptr<LyrixWork>> GraphicsScene::WorksToExecute(std::int64_t time)
{
    GraphicsScenePrivate& d = lyr_d();
    AbsRenderer* renderer = d.m_pRenderer;
    if (!renderer)
        return {};
    renderer->SetTime(time);
    // This return comes before TakeDirtyKeys, so while the renderer is stopped or has no settings
    // the changed keys stay with their manager for a later tick. The time is already set by then.
    if (!renderer->IsRunning() || !renderer->GetRenderSettings())
        return {};

    std::vector<std::shared_ptr<LyrixWork>> works;
    if (GeometryRepManager* representations = d.m_pNodeManagers->GetGeometryRepManager()) {
        for (const NodeKey key : representations->TakeDirtyKeys()) {
            // A key whose twin is gone, or a twin with nothing to build, has no load.
            InternalGeometryRep* twin = representations->Lookup(key);
            if (twin && twin->GetGeometryBuilder())
                works.push_back(std::make_shared<LoadGeometryWork>(twin, d.m_pManager));
        }
    }
    if (!renderer->ShouldRender()) {
        d.WaitIdle();
        // The loads go out even without a frame: their keys have been taken from the manager, so
        // dropping the works here would lose those changes.
        return works;
    }
    std::vector<std::shared_ptr<LyrixWork>> jobs = renderer->RenderBinJobs();
    works.insert(works.end(), jobs.begin(), jobs.end());
    return works;
}

// ---- Host entry points -----------------------------------------------------------------

void GraphicsScene::InitializeGL()
{
    // Has to follow OnInstalled: without a renderer the call does nothing, and the gate
    // OnEngineStarting waits for stays closed.
    if (AbsRenderer* renderer = lyr_d().m_pRenderer)
        renderer->Initialize();
}

void GraphicsScene::ResizeGL(const Size& size)
{
    // The size is not remembered, so a resize that arrives while there is no viewport has no later
    // effect.
    if (Viewport* viewport = GetViewport())
        viewport->SetSizeViewport(size.GetWidth(), size.GetHeight(), true);
}

void GraphicsScene::DrawGL()
{
    if (AbsRenderer* renderer = lyr_d().m_pRenderer)
        renderer->DoRender();
}

// ---- Content and drawing equipment -----------------------------------------------------

Viewport* GraphicsScene::GetViewport() const
{
    return lyr_d().GetCameraViewport();
}

SceneContent* GraphicsScene::GetSceneContent()
{
    return &lyr_d().m_sceneContent;
}

std::shared_ptr<RenderContainer> GraphicsScene::GetTempObjsContainer() const
{
    return lyr_d().m_tempObjsContainer;
}

// Covers the scene content and the temporary objects, while the fit in SetOrientationCamera frames
// the content alone.
MbCube GraphicsScene::GetGlobalBoundingBox() const
{
    const GraphicsScenePrivate& d = lyr_d();
    MbCube box = d.m_sceneContent.GetBoundingBox();
    box |= d.m_tempObjsContainer->GetBoundingBox(false);
    return box;
}

namespace {

// For calls that have no neutral answer to give: a missing renderer, or one of another class,
// asserts, where the viewport and marker getters return null.
GraphicsRenderer& lyr_RequireGraphicsRenderer(AbsRenderer* renderer)
{
    GraphicsRenderer* graphics = lyr_AsGraphicsRenderer(renderer);
    if (!graphics)
        lyr_Assert("pRenderer != nullptr", kSceneFile, __LINE__);
    return *graphics;
}

} // namespace

Light* GraphicsScene::GetMainLight() const
{
    return lyr_RequireGraphicsRenderer(lyr_d().m_pRenderer).GetMainLight();
}

// Returns a copy of the list, so a caller can walk it while calling DestroyExtraLight. The lights
// themselves are not copied, and a pointer is dead once its light has been destroyed.
std::list<Light*> GraphicsScene::GetExtraLights() const
{
    return lyr_RequireGraphicsRenderer(lyr_d().m_pRenderer).GetExtraLights();
}

Light* GraphicsScene::CreateExtraLight()
{
    return lyr_RequireGraphicsRenderer(lyr_d().m_pRenderer).CreateExtraLight();
}

void GraphicsScene::DestroyExtraLight(Light* light)
{
    lyr_RequireGraphicsRenderer(lyr_d().m_pRenderer).DestroyExtraLight(light);
}

// Nothing is kept in the scene; a call made without a renderer is dropped.
void GraphicsScene::SetDoubleSidedLighting(bool doubleSided)
{
    if (GraphicsRenderer* renderer = lyr_AsGraphicsRenderer(lyr_d().m_pRenderer))
        renderer->SetDoubleSidedLighting(doubleSided);
}

// Asserts without a renderer and also while the renderer has no main container, since the tool is
// made over that container on first use.
CuttingTool* GraphicsScene::GetCuttingTool()
{
    GraphicsScenePrivate& d = lyr_d();
    CuttingTool* tool = d.m_pRenderer ? d.m_pRenderer->GetCuttingTool() : nullptr;
    if (!tool)
        lyr_Assert("d.m_pRenderer->GetCuttingTool()", kSceneFile, __LINE__);
    return tool;
}

OrientationMarkerWidget* GraphicsScene::GetOrientationMarker() const
{
    GraphicsRenderer* renderer = lyr_AsGraphicsRenderer(lyr_d().m_pRenderer);
    return renderer ? renderer->GetOrientationMarker() : nullptr;
}

// Asks through the AbsRenderer interface and so works with any renderer class, whereas
// GetOrientationMarker answers null for one that is not a GraphicsRenderer.
OrientationMarkerWidget* GraphicsScene::GetOrientationMarkerWidget() const
{
    AbsRenderer* renderer = lyr_d().m_pRenderer;
    return renderer ? renderer->GetOrientationMarker() : nullptr;
}

RenderMode GraphicsScene::GetRenderMode() const
{
    AbsRenderer* renderer = lyr_d().m_pRenderer;
    // Without a renderer, reports the mode that a new GraphicsRenderer starts in.
    return renderer ? renderer->GetRenderMode() : ModeShadedWithEdges;
}

void GraphicsScene::SetRenderMode(RenderMode mode)
{
    AbsRenderer* renderer = lyr_d().m_pRenderer;
    // Setting the current mode again sends no UpdateScene. Without a renderer the request is
    // dropped, not saved for the next one.
    if (!renderer || renderer->GetRenderMode() == mode)
        return;
    renderer->SetRenderMode(mode);
    UpdateScene();
}

// A widget already listed keeps its place and is not added twice. The list stores bare pointers,
// so a widget must outlive its use through GetWidgets.
void GraphicsScene::AddWidget(Widget3DBasic* widget)
{
    std::list<Widget3DBasic*>& widgets = lyr_d().m_widgets;
    for (Widget3DBasic* listed : widgets)
        if (listed == widget)
            return;
    widgets.push_back(widget);
}

const std::list<Widget3DBasic*>& GraphicsScene::GetWidgets() const
{
    return lyr_d().m_widgets;
}

unsigned GraphicsScene::GetGlobalShaderId() const
{
    return lyr_d().m_globalShaderId;
}

String GraphicsScene::GetGlobalShaderName() const
{
    return lyr_d().m_globalShaderName;
}

// An empty name changes the id alone: setting 5 with "A" and then 7 with an empty name leaves id 7
// under the name "A".
void GraphicsScene::SetGlobalShaderId(unsigned id, const String& name)
{
    GraphicsScenePrivate& d = lyr_d();
    d.m_globalShaderId = id;
    if (!name.IsEmpty())
        d.m_globalShaderName = name;
}

bool GraphicsScene::IsMultiSampleMode() const
{
    return lyr_d().m_multiSampleMode;
}

void GraphicsScene::SetMultiSampleMode(bool multiSample)
{
    lyr_d().m_multiSampleMode = multiSample;
}

// ---- Camera ----------------------------------------------------------------------------

void GraphicsScene::SetOrientationCamera(Orientation orientation, Object* receiver, bool fit)
{
    GraphicsScenePrivate& d = lyr_d();
    Viewport* viewport = d.GetCameraViewport();
    if (!viewport || !viewport->GetCamera())
        return;
    // The user's switches come back afterwards: the move only borrows them.
    ViewSwitchesGuard switches;
    GlobalFlags::SetPixelCulling(true);
    GlobalFlags::SetHideEdges(true);

    // The target is worked out on the live camera, because ZoomToFit acts on the viewport. The
    // steps are: save the start, turn, fit, copy the result, go back to the start, and let
    // MoveCamera make the visible move.
    Camera* camera = viewport->GetCamera();
    const Camera start(*camera);
    // Turned first: the fit frames the box as seen from the new side.
    camera->SetViewOrientation(orientation);
    if (fit) {
        // An empty box gives nothing to frame, so the camera is then just turned.
        const MbCube box = d.m_sceneContent.GetBoundingBox();
        if (!box.IsEmpty())
            viewport->ZoomToFit(box, 1.8);
    }
    const Camera target(*camera);
    // Without this step MoveCamera would take the turned camera as its start, and a smooth
    // transition would run from the target to itself.
    camera->Init(start);
    d.MoveCamera(*viewport, target, receiver);
}

// The given camera is the final target: unlike SetOrientationCamera, this neither fits the view
// nor touches the global switches.
void GraphicsScene::SetPositionCamera(const Camera& camera, Object* receiver)
{
    GraphicsScenePrivate& d = lyr_d();
    Viewport* viewport = d.GetCameraViewport();
    if (!viewport || !viewport->GetCamera())
        return;
    d.MoveCamera(*viewport, camera, receiver);
}

void GraphicsScene::SetSmoothTransition(bool smooth)
{
    lyr_d().m_smoothTransition = smooth;
}

bool GraphicsScene::GetSmoothTransition() const
{
    return lyr_d().m_smoothTransition;
}

// Read when a move starts, and used just while smooth transition is on.
void GraphicsScene::SetSmoothTransitionDuration(float duration)
{
    lyr_d().m_smoothTransitionDuration = duration;
}

float GraphicsScene::GetSmoothTransitionDuration() const
{
    return lyr_d().m_smoothTransitionDuration;
}

// ---- Interaction processes -------------------------------------------------------------

ProcessManager* GraphicsScene::GetProcessManager()
{
    return &lyr_d().m_processManager;
}

void GraphicsScene::AddProcess(Process* process, ProcessManager::IdProcess id)
{
    lyr_d().m_processManager.AddProcess(process, id);
}

void GraphicsScene::AddProcess(ProcessManager::IdProcess id)
{
    ProcessManager& manager = lyr_d().m_processManager;
    // A taken id keeps its process; nothing is made for it.
    if (manager.GetProcess(id))
        return;
    Viewport* viewport = GetViewport();
    Process* process = nullptr;
    // An id without a case here leaves the pointer null, and nothing is added; such a process has
    // to come in through the other overload.
    switch (id) {
    case ProcessManager::PanProcess:
        process = new PrCameraPan(viewport);
        break;
    case ProcessManager::ZoomProcess:
        process = new PrCameraZoom(viewport);
        break;
    case ProcessManager::RotateProcess:
        process = new PrCameraRotate(viewport);
        break;
    case ProcessManager::OrbitProcess:
        process = new PrCameraOrbit(viewport);
        break;
    }
    if (process)
        manager.AddProcess(process, id);
}

void GraphicsScene::RemoveProcess(ProcessManager::IdProcess id)
{
    lyr_d().m_processManager.RemoveProcess(id);
}

void GraphicsScene::ActivateProcess(ProcessManager::IdProcess id, ProcessEvent* event)
{
    lyr_d().m_processManager.ActivateProcess(id, event);
}

// Returns false without asking the manager when no process is active, so a plain mouse move can be
// passed in at any time.
bool GraphicsScene::MoveActivateProcess(ProcessEvent* event)
{
    ProcessManager& manager = lyr_d().m_processManager;
    return manager.IsExistActiveProcess() ? manager.MoveActivateProcess(event) : false;
}

void GraphicsScene::DeactivateProcess()
{
    lyr_d().m_processManager.DeactivateProcess();
}

} // namespace LYR
