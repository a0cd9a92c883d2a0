/*
 * Draws the rendering library's scene as the background of a Qt graphics scene and passes render
 * mode, lights, camera processes and redraw requests between the two. Construction sets up lights,
 * options and processes without making an OpenGL context current. The rest of the engine is set up
 * by the first drawBackground() on an OpenGL painter. The state sits in the private object d;
 * prepareDelete() releases part of it early and nulls those pointers, so the accessors and the
 * destructor have to cope with null.
 */
#include "viewscene/gr_scene.h"

#include "shell/gr_globalflags.h"
#include "shell/gr_options.h"
#include "shell/vlog.h"
#include "viewscene/gr_qtconvertereventlistener.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scenecontainers.h"

#include <QBasicTimer>
#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QOpenGLContext>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerarotate.h"
#include "interaction/lyr_prcamerazoom.h"
#include "interaction/lyr_processmanager.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"

#include <exception>

class BuildReps;

// Ownership of the raw pointers is mixed: processes, containers and the cutting tool are deleted
// in the destructor, while the extra light, the OpenGL context and the scene are only referred to.
class GrGraphicsScenePrivate
{
public:
    explicit GrGraphicsScenePrivate(GrGraphicsScene* scene, bool treeWanted)
        : m_scene(scene), m_engine(std::make_shared<LYR::GraphicsSceneEngine>()),
          m_containers(new SceneContainers()), m_treeWanted(treeWanted)
    {
    }

    ~GrGraphicsScenePrivate()
    {
        // The converter belongs to the view widget, which may outlive the scene: it must not
        // send to the library scene that goes with the engine.
        if (m_converter)
            m_converter->SetTarget(nullptr);
        // The engine first: it stops simulating and its thread is joined before anything it may
        // still reach goes.
        m_engine.reset();
        m_lodTimer.stop();
        // Each of these may be null: the first two after prepareDelete(), the cutting tool when
        // nobody asked for it. Deleting null does nothing.
        delete m_processes;
        delete m_containers;
        delete m_cuttingTool;
        m_build.reset();
    }

    GrGraphicsScenePrivate(const GrGraphicsScenePrivate&) = delete;
    GrGraphicsScenePrivate& operator=(const GrGraphicsScenePrivate&) = delete;

    GrGraphicsScene* m_scene;
    LYR::Light* m_extraLight = nullptr;
    // A shared_ptr can be released although BuildReps is only declared here; a unique_ptr would
    // need the full type.
    std::shared_ptr<BuildReps> m_build;
    std::shared_ptr<LYR::GraphicsSceneEngine> m_engine;
    // Becomes null by itself when the view widget deletes the converter, so the check in the
    // destructor holds even if the widget went first.
    QPointer<LYR::QtLyrix::QtConverterEventListener> m_converter;
    LYR::CuttingTool* m_cuttingTool = nullptr;
    SceneContainers* m_containers;
    LYR::ProcessManager* m_processes = nullptr;
    QWidget* m_treeWidget = nullptr;
    QGraphicsProxyWidget* m_treeProxy = nullptr;
    QGraphicsTextItem* m_infoText = nullptr;
    QBasicTimer m_lodTimer;
    QOpenGLContext* m_context = nullptr;
    bool m_shadersLoaded = false;
    bool m_engineInitialised = false;
    bool m_treeWanted;
};

namespace {

LYR::GraphicsScene* lyr_Scene(const std::shared_ptr<LYR::GraphicsSceneEngine>& engine)
{
    return engine ? engine->GetGraphicsScene() : nullptr;
}

} // namespace

GrGraphicsScene::GrGraphicsScene(std::function<QAction*(LYR::ActionType)> factory, QObject* parent, bool treeWanted)
    : QGraphicsScene(parent), LYR::Object(LYR::String()), d(nullptr)
{
    construct(std::move(factory), treeWanted);
}

GrGraphicsScene::GrGraphicsScene() : QGraphicsScene(nullptr), LYR::Object(LYR::String()), d(nullptr)
{
    construct({}, false);
}

// The common part of both constructors. d must exist before initialization(), which uses it from
// its first line.
void GrGraphicsScene::construct(std::function<QAction*(LYR::ActionType)> factory, bool treeWanted)
{
    d = new GrGraphicsScenePrivate(this, treeWanted);
    // Not through the virtual table: a derived scene is not built yet.
    GrGraphicsScene::initialization(std::move(factory));
}

// Deleting d runs the ordered teardown above, whether or not prepareDelete() was called before.
GrGraphicsScene::~GrGraphicsScene()
{
    VLOG_HERE().level0(QString());
    delete d;
}

// The factory is only tested, not stored or called: when one is given, the library's global flags
// are initialised, and this has to come before the options below are written to them.
void GrGraphicsScene::initialization(std::function<QAction*(LYR::ActionType)> factory)
{
    d->m_containers->addContent(GetSceneContent());
    if (factory)
        LYR::GlobalFlags::Initialize();
    createInteractorStyle();

    LYR::Camera* camera = d->m_engine->GetCamera();
    if (camera)
        camera->SetDefaultUpVector(MbVector3D(0.0, 1.0, 0.0));

    LYR::GraphicsScene* scene = GetGraphicsScene();
    LYR::Light* mainLight = scene->GetMainLight();
    mainLight->SetType(LYR::Light::DirectionalLight);
    mainLight->SetPosition(MbCartPoint3D(1000.0, 1000.0, 1000.0));
    mainLight->SetSpecularColor(LYR::Color::FromRgbF(0.2, 0.2, 0.2, 1.0));

    // As it has always been placed: y and z are -1, not -1000.
    d->m_extraLight = scene->CreateExtraLight();
    d->m_extraLight->SetType(LYR::Light::DirectionalLight);
    d->m_extraLight->SetPosition(MbCartPoint3D(-1000.0, -1.0, -1.0));
    d->m_extraLight->SetDiffuseColor(LYR::Color::FromRgbF(0.2, 0.2, 0.2, 1.0));
    d->m_extraLight->SetSpecularColor(LYR::Color::FromRgbF(0.1, 0.1, 0.1, 1.0));

    updateBackground();

    // An option group that is not registered leaves its flags as they are.
    if (const auto* performance =
            dynamic_cast<PerformanceOption*>(ContainerOptions::instanceOpt()->option(PerformanceOption::nameOption()))) {
        GrGlobalFlags::SetHideEdges(performance->isHideEdges());
        GrGlobalFlags::SetAntialiasing(performance->isAntialiasing());
        LYR::GlobalFlags::SetFrustumCulling(performance->useFrustumCulling());
        LYR::GlobalFlags::SetPixelCulling(performance->usePixelCulling());
        if (LYR::Viewport* viewport = GetViewPort())
            viewport->SetPixelCullingSize(performance->minimumSizePixelCulling());
    }
    if (const auto* openGl =
            dynamic_cast<OpenGlOption*>(ContainerOptions::instanceOpt()->option(OpenGlOption::nameOption())))
        LYR::GlobalFlags::SetVertexBufferObject(openGl->isUsedVBO());
    LYR::GlobalFlags::SetSelectionShader(true);
}

// Replaces the whole manager, so a pointer taken earlier from GetInteractorManager() is no longer
// valid. The engine must exist already, because each camera process is built on its viewport.
void GrGraphicsScene::createInteractorStyle()
{
    delete d->m_processes;
    d->m_processes = new LYR::ProcessManager();
    LYR::Viewport* viewport = GetViewPort();
    d->m_processes->AddProcess(new LYR::PrCameraPan(viewport), LYR::ProcessManager::PanProcess);
    d->m_processes->AddProcess(new LYR::PrCameraZoom(viewport), LYR::ProcessManager::ZoomProcess);
    d->m_processes->AddProcess(new LYR::PrCameraRotate(viewport), LYR::ProcessManager::RotateProcess);
    d->m_processes->AddProcess(new LYR::PrCameraOrbit(viewport), LYR::ProcessManager::OrbitProcess);
}

void GrGraphicsScene::initShaderList() {}

void GrGraphicsScene::updateBackground() {}

void GrGraphicsScene::initializationEngine()
{
    if (d->m_engineInitialised)
        return;
    // Set before the work, so a setup that throws is not started again by the next paint.
    // isEngineInitialized() therefore already answers true while the setup runs.
    d->m_engineInitialised = true;

    LYR::GraphicsScene* scene = GetGraphicsScene();
    d->m_engine->Initialize();
    scene->InitializeGL();
    LYR::Light* mainLight = scene->GetMainLight();
    // The main light is double sided only during the preparation; it is switched back before the
    // first frame is drawn.
    mainLight->SetDoubleSided(true);
    mainLight->SetType(LYR::Light::DirectionalLight);
    scene->SetSmoothTransition(true);
    // The view widget owns the converter.
    if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget()) {
        // Made only when the first view shows the scene through a QtOpenGLWidget; otherwise
        // inputConverter() stays null.
        d->m_converter = new LYR::QtLyrix::QtConverterEventListener(widget);
        d->m_converter->SetTarget(scene);
    }
    d->m_engine->PreparingToDisplay();
    initShaderList();
    mainLight->SetDoubleSided(false);
    if (LYR::ObjectPickSelection* picking = d->m_engine->GetObjectPickSelection())
        picking->SetHoverEnabled(true);

    if (LYR::Camera* camera = d->m_engine->GetCamera()) {
        // The camera first looks at the origin from equal distances on the three axes, about 1732
        // units away (1000 times the square root of 3), and then takes the isometric orientation.
        camera->SetPositionTarget(MbCartPoint3D(0.0, 0.0, 0.0));
        camera->SetPosition(MbCartPoint3D(1000.0, 1000.0, 1000.0));
        camera->SetViewOrientation(LYR::IsoXYZView);
    }
}

// Qt calls this before it draws the items, so they appear over the 3D picture. Exceptions end here
// as log lines instead of passing into Qt's paint code.
void GrGraphicsScene::drawBackground(QPainter* painter, const QRectF&)
{
    // The library's picture needs an OpenGL painter: with a raster one, such as a painter on a
    // QImage, nothing is drawn and the engine is not set up.
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    if (!engine || (engine->type() != QPaintEngine::OpenGL && engine->type() != QPaintEngine::OpenGL2))
        return;
    bool native = false;
    try {
        // The library draws and sets up through its current context: the widget's shell.
        if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget())
            widget->MakeCurrent();
        if (!d->m_engineInitialised)
            initializationEngine();
        painter->beginNativePainting();
        // Records that native painting is open, so that the handlers below close it only when
        // needed. Each begin must get its end, or the painter is not handed back to Qt in a usable
        // state.
        native = true;
        GetGraphicsScene()->DrawGL();
        // Cleared before the call, so that an exception from endNativePainting() does not lead to
        // a second one.
        native = false;
        painter->endNativePainting();
    } catch (const std::exception& e) {
        if (native)
            painter->endNativePainting();
        VLOG_HERE().level4(QStringLiteral("drawBackground: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        if (native)
            painter->endNativePainting();
        VLOG_HERE().level4(QStringLiteral("drawBackground: unknown exception"));
    }
}

// Call it while the OpenGL context is still current: the selection shader is deleted from the
// current context, and without one that step is skipped. Afterwards GetInteractorManager() and
// GetSceneContainers() return null and getSelectionSize() gives 0.
void GrGraphicsScene::prepareDelete()
{
    // The scene deletes its items itself.
    d->m_infoText = nullptr;
    LYR::OpenGLContextInterface* context = LYR::OpenGLContextInterface::GetCurrentContext();
    if (context && LYR::SelectionMaterial::IsExistShader(context))
        LYR::SelectionMaterial::DeleteShader(context);
    delete d->m_processes;
    d->m_processes = nullptr;
    delete d->m_containers;
    d->m_containers = nullptr;
}

// ---- Accessors -------------------------------------------------------------------------------

std::shared_ptr<LYR::GraphicsSceneEngine> GrGraphicsScene::graphicsSceneEngine() const
{
    // Callers must not keep this share longer than the scene: the destructor only drops its own,
    // so the engine would live on past the objects deleted after it.
    return d->m_engine;
}

LYR::GraphicsScene* GrGraphicsScene::GetGraphicsScene() const
{
    return lyr_Scene(d->m_engine);
}

LYR::OpenGLContextInterface* GrGraphicsScene::glContext() const
{
    // This is whichever context is current at the moment, not necessarily the one kept by
    // setContextGL().
    return LYR::OpenGLContextInterface::GetCurrentContext();
}

LYR::Light* GrGraphicsScene::light() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetMainLight() : nullptr;
}

LYR::QtLyrix::QtOpenGLWidget* GrGraphicsScene::viewWidget() const
{
    // Only the first view counts, and a viewport of another widget class gives null.
    const QList<QGraphicsView*> shown = views();
    if (shown.isEmpty())
        return nullptr;
    return qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(shown.first()->viewport());
}

LYR::QtLyrix::QtConverterEventListener* GrGraphicsScene::inputConverter() const
{
    return d->m_converter;
}

// Made on first use over the main container, and disabled until a caller turns it on. The scene
// keeps ownership, so the reference is valid until the scene is destroyed.
LYR::CuttingTool& GrGraphicsScene::getCuttingTool()
{
    if (!d->m_cuttingTool) {
        d->m_cuttingTool = new LYR::CuttingTool(*GetRenderContainer(MainContainer));
        d->m_cuttingTool->Enable(false);
    }
    return *d->m_cuttingTool;
}

// Adds up the selections of the contents: sizes of 2, 0 and 3 give 5.
unsigned GrGraphicsScene::getSelectionSize() const
{
    unsigned size = 0;
    if (d->m_containers) {
        for (LYR::SceneContent* content : d->m_containers->contents())
            size += content->GetSelectionSize();
    }
    return size;
}

void GrGraphicsScene::setContextGL(QOpenGLContext* context)
{
    // The first context that is not null is kept; later ones are ignored.
    if (!d->m_context)
        d->m_context = context;
}

QOpenGLContext* GrGraphicsScene::contextGL() const
{
    return d->m_context;
}

bool GrGraphicsScene::isEngineInitialized() const
{
    return d->m_engineInitialised;
}

ISceneContainers* GrGraphicsScene::GetSceneContainers() const
{
    return d->m_containers;
}

std::shared_ptr<LYR::RenderContainer> GrGraphicsScene::GetRenderContainer(EContainerType type) const
{
    // After prepareDelete the main content is still the engine's.
    if (!d->m_containers)
        return type == MainContainer ? GetSceneContent()->GetContainer() : nullptr;
    // The enum value serves as the index into contents(), so both must keep the same order.
    return d->m_containers->contents().at(static_cast<std::size_t>(type))->GetContainer();
}

// ---- LYR::GraphicView -------------------------------------------------------------------------

LYR::Viewport* GrGraphicsScene::GetViewPort() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetViewport() : nullptr;
}

LYR::SceneContent* GrGraphicsScene::GetSceneContent() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetSceneContent() : nullptr;
}

LYR::ProcessManager* GrGraphicsScene::GetInteractorManager() const
{
    return d->m_processes;
}

void GrGraphicsScene::SetMouseCursor(LYR::CursorType)
{
    emit signalChangeCursor(QCursor(Qt::ArrowCursor));
}

LYR::RenderMode GrGraphicsScene::GetRenderMode() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetRenderMode() : LYR::ModeShadedWithEdges;
}

void GrGraphicsScene::SetRenderMode(LYR::RenderMode mode)
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    if (!scene)
        return;
    scene->SetRenderMode(mode);
    // A null rectangle makes Qt schedule a redraw of the whole scene.
    update(QRectF());
}

// Without force the redraw is only scheduled, and several requests can merge into one paint. With
// force the widget repaints before the call returns; if no suitable view shows the scene, nothing
// happens.
void GrGraphicsScene::UpdateWindow(bool bForceUpdate)
{
    if (!bForceUpdate) {
        update(QRectF());
        return;
    }
    if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget())
        widget->repaint();
}

// A Draw event repaints at once and then still goes to the base class, like the other events. The
// event must not be null.
bool GrGraphicsScene::OnEvent(LYR::ProcessEvent* event)
{
    if (event->GetType() == LYR::ProcessEvent::Draw)
        UpdateWindow(true);
    return LYR::Object::OnEvent(event);
}

// ---- Slots completed by the scene's build, tree panel and tools ------------------------------

void GrGraphicsScene::slotStartRebuildAllReps(GrObject*) {}
void GrGraphicsScene::setModelTreeVisible(bool) {}
void GrGraphicsScene::cleanPresentation() {}
void GrGraphicsScene::addObject(GrObject*, GrObject*) {}
void GrGraphicsScene::calculateFps() {}
void GrGraphicsScene::displaySelectObjectToTree() {}
void GrGraphicsScene::slotAppendItem(GrObject*, GrObject*) {}
void GrGraphicsScene::slotChangedNameObject(const GrObject*) {}
void GrGraphicsScene::setEnabled(bool) {}
void GrGraphicsScene::deleteNodes(IUnitDeletion::WhatDelete, const std::vector<GrObject*>&) {}
void GrGraphicsScene::deleteAllNodes(IUnitDeletion::WhatDelete) {}
void GrGraphicsScene::addNode(IUnitAddition::WhatAdd, GrObject*, GrObject*) {}

LYR_OBJECT_IMPL(GrGraphicsScene)
