/*
 * Draws a model through the LYR library as the background of a QGraphicsScene, and passes Qt
 * input, option changes, selection and tree-panel traffic between the two sides. Construction sets
 * lights, options and commands without OpenGL; the first paint, or a build started before it,
 * initialises the engine with the view's context current. A build then makes the geometry, and its
 * end fits the view and applies a sag factor held back meanwhile. The shared state sits in
 * GrGraphicsScenePrivate, part of which prepareDelete releases early, so later calls test for
 * null.
 */
#include "viewscene/gr_scene.h"

#include "viewactions/gr_actionbase.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "vieweditor/gr_editordocument.h"
#include "services/gr_actionfactory.h"
#include "treepanel/gr_treemodelview.h"
#include "treepanel/gr_treeviewpanel.h"
#include "viewer/lyr_eventhandler.h"

#include "services/gr_globalflags.h"
#include "services/gr_options.h"
#include "services/vlog.h"
#include "viewscene/gr_qtconvertereventlistener.h"
#include "viewscene/gr_qtopenglcontext.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scenecontainers.h"
#include "viewscene/gr_graphicsview.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "viewactions/gr_actionnavigation.h"
#include "vieweditor/gr_ieditordocument.h"

#include <QAction>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QMap>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QTimerEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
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
#include "graphics/lyr_utility.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_viewevent.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerarotate.h"
#include "interaction/lyr_prcamerazoom.h"
#include "interaction/lyr_processmanager.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"

#include "corelib/visual/lyr_primitivecount.h"
#include "graphics/lyr_bvhtree.h"
#include "rendering/lyr_shader.h"
#include "viewdocument/gr_buildreps.h"
#include "viewscene/gr_qtresstream.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_sagfactor.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_renderobject.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "zyn/attribute_kinds.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/model.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QGLShader>
#include <QGLFramebufferObject>
#include <QGLShaderProgram>
#include <QMutex>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Shaders that belong to the scenes; no operation of the scene adds to it.
std::vector<LYR::Shader*>& sceneShaders()
{
    // One list for the whole process, not one per scene: prepareDelete of one scene deletes the
    // entries and clears the list for the others too.
    static std::vector<LYR::Shader*> list;
    return list;
}

// Time without a wheel step after which full detail returns.
constexpr int kLevelOfDetailMs = 200;
constexpr double kWheelZoom = 1.28;
// Passed to Viewport::ZoomToFit by zoomFit; endBuildReps passes the same 1.8 as a literal, so the
// two should change together.
constexpr double kFitFactor = 1.8;
constexpr float kTransitionSeconds = 0.5F;

// A box of one point passes, since equal corners are allowed. An inverted box fails, and so does
// one with a NaN, because any comparison with NaN is false.
bool isValidBox(const MbCube& box)
{
    return box.pmin.x <= box.pmax.x && box.pmin.y <= box.pmax.y && box.pmin.z <= box.pmax.z;
}

// Only the three buttons and the two modifiers the tools know are carried.
LYR::OMouseEvent toMouseEvent(const QGraphicsSceneMouseEvent* event, LYR::Event::Type type)
{
    // A move carries no button in Qt's button(), so it goes out as NoButton, as do the extra
    // buttons of some mice.
    LYR::MouseButton button = LYR::NoButton;
    switch (event->button()) {
    case Qt::LeftButton:
        button = LYR::LeftButton;
        break;
    case Qt::RightButton:
        button = LYR::RightButton;
        break;
    case Qt::MiddleButton:
        button = LYR::MiddleButton;
        break;
    default:
        break;
    }
    int modifiers = LYR::NoModifier;
    if (event->modifiers() & Qt::ShiftModifier)
        modifiers |= LYR::ShiftModifier;
    if (event->modifiers() & Qt::ControlModifier)
        modifiers |= LYR::ControlModifier;
    // Scene coordinates serve as view pixels here, because setSceneAndViewportRect makes the scene
    // rectangle equal to the view's; z is unused and 0.
    const QPointF at = event->scenePos();
    return LYR::OMouseEvent(type, MbCartPoint3D(at.x(), at.y(), 0.0), button,
                            static_cast<LYR::KeyboardModifier>(modifiers));
}

} // namespace

// The frame-rate overlay: frames counted since the timer last restarted.
struct FpsCounter {
    // Null while the overlay is off; calculateFps makes and drops it.
    std::unique_ptr<QElapsedTimer> timer;
    int frames = 0;
};

// The scene's state and the owner of most of its helpers. Some members exist from construction
// (engine, containers, enabler), others appear later (tree panel, cutting tool, outline program),
// and prepareDelete may have nulled the containers, the processes and the outline before the
// destructor runs; deleting null is harmless.
class GrGraphicsScenePrivate
{
public:
    explicit GrGraphicsScenePrivate(GrGraphicsScene* scene, bool treeWanted)
        : m_scene(scene), m_engine(std::make_shared<LYR::GraphicsSceneEngine>()),
          m_containers(new SceneContainers()), m_enabler(new ActionEnabler(scene)), m_treeWanted(treeWanted)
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
        // A timer left running would call back into a scene that is going away.
        m_lodTimer.stop();
        // The build first: its end would use the containers.
        m_build.reset();
        delete m_outline;
        delete m_processes;
        delete m_containers;
        delete m_cuttingTool;
        m_build.reset();
    }

    GrGraphicsScenePrivate(const GrGraphicsScenePrivate&) = delete;
    GrGraphicsScenePrivate& operator=(const GrGraphicsScenePrivate&) = delete;

    GrGraphicsScene* m_scene;
    // Created by the library scene and only referred to here.
    LYR::Light* m_extraLight = nullptr;
    std::shared_ptr<BuildReps> m_build;
    // graphicsSceneEngine() hands out copies of this pointer, so the engine is destroyed with the
    // scene only if no caller still holds one.
    std::shared_ptr<LYR::GraphicsSceneEngine> m_engine;
    // Guarded, because the view widget owns the converter and may go before the scene; the pointer
    // then reads as null.
    QPointer<LYR::QtLyrix::QtConverterEventListener> m_converter;
    LYR::CuttingTool* m_cuttingTool = nullptr;
    // Null after prepareDelete, which is why its users test it first.
    SceneContainers* m_containers;
    LYR::ProcessManager* m_processes = nullptr;
    // The tree view inside the panel, while m_treeProxy is the item that shows the whole panel.
    // Both stay null until createTreeViewPanel succeeds.
    QWidget* m_treeWidget = nullptr;
    QGraphicsProxyWidget* m_treeProxy = nullptr;
    QGraphicsTextItem* m_infoText = nullptr;
    // Command code to the factory's action; the actions belong to the factory's owner.
    QMap<int, QPointer<QAction>> m_actions;
    IEditorDocument* m_editor = nullptr;
    // Kept so that setEditor can cut the link to the previous editor's selection.
    QMetaObject::Connection m_selectionConnection;
    QBasicTimer m_lodTimer;
    // A Qt child of the scene.
    ActionEnabler* m_enabler;
    // The first context given to setContextGL. The shaders are not loaded while it is null, and
    // the viewport is sized only when it is the current one.
    QOpenGLContext* m_context = nullptr;
    // The last model handed to slotStartRebuildAllReps; the sag factor is stored in its
    // mathematical model.
    GrModel* m_model = nullptr;
    QGLShaderProgram* m_outline = nullptr;
    FpsCounter m_fps;
    // A factor set while a build ran, applied once it has ended; NaN when there is none.
    double m_pendingFactor = std::nan("");
    // True from startBuildReps until endBuildReps or prepareDelete. While it is set,
    // updateTriangulation only records a new factor.
    bool m_building = false;
    bool m_shadersLoaded = false;
    bool m_engineInitialised = false;
    // The panel is not made at construction: event() makes it at a window activation, once there
    // is an editor.
    bool m_treeWanted;
};

namespace {

// Tree updates run inside Qt's signals: nothing may escape into the loop.
template <class Body>
void guardedTreeCall(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("%1: unknown exception").arg(QLatin1String(where)));
    }
}

LYR::GraphicsScene* lyr_Scene(const std::shared_ptr<LYR::GraphicsSceneEngine>& engine)
{
    // After the destructor has reset the engine this gives null, so the accessors built on it
    // return null rather than fail.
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

void GrGraphicsScene::construct(std::function<QAction*(LYR::ActionType)> factory, bool treeWanted)
{
    // d must be set before initialization runs, because nearly everything called from there reads
    // it.
    d = new GrGraphicsScenePrivate(this, treeWanted);
    // Not through the virtual table: a derived scene is not built yet.
    GrGraphicsScene::initialization(std::move(factory));
}

GrGraphicsScene::~GrGraphicsScene()
{
    VLOG_HERE().level0(QString());
    try {
        // The tools are stopped while d still exists, since a tool that ends may call back into
        // the scene. Nothing may be thrown out of a destructor, hence the catch-all.
        stopTools();
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("~GrGraphicsScene: a tool failed to stop"));
    }
    delete d;
}

void GrGraphicsScene::stopTools()
{
    if (!GetEventHandler())
        return;
    // The running tools go before the default one, so that no default action is left to take over
    // once they are gone.
    RemoveAllActions();
    SetDefaultAction(nullptr);
}

// The part of the set-up that needs no OpenGL context: commands, camera processes, lights,
// background and global flags. What needs a context waits for initializationEngine. An empty
// factory leaves m_actions empty, and commandAction then returns null for each code.
void GrGraphicsScene::initialization(std::function<QAction*(LYR::ActionType)> factory)
{
    initCursorTables();
    d->m_containers->addContent(GetSceneContent());
    if (factory) {
        LYR::GlobalFlags::Initialize();
        // Command codes have the top bit set, so the map key is the same bits read as a negative
        // int: 0xF0000011 becomes -268435439. Look-ups must go through the same conversion, as
        // commandAction's callers do. An action the factory does not supply is left out of the
        // map.
        auto take = [&](unsigned code) -> QAction* {
            QAction* action = factory(static_cast<LYR::ActionType>(static_cast<std::int32_t>(code)));
            if (action)
                d->m_actions.insert(static_cast<int>(code), action);
            return action;
        };
        if (QAction* tree = take(0xF0000011u))
            connect(tree, &QAction::triggered, this, &GrGraphicsScene::setModelTreeVisible);
        if (QAction* goTo = take(0xF0000012u))
            connect(goTo, &QAction::triggered, this, &GrGraphicsScene::displaySelectObjectToTree);
        if (QAction* remove = take(0xF000001Fu))
            connect(remove, &QAction::triggered, this, [] {
                // The editor current when the command fires, which may be another view's.
                if (IEditorDocument* editor = IEditorDocument::currentEditor())
                    editor->deleteSelectedNodes();
            });
    }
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

    // The same options as in applyPerformance, except that the frustum flag is only recorded here.
    // applyPerformance later compares the option with this flag, so an unchanged option does not
    // make it build a culling tree.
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
    // Must be set before the first paint, where initSelectShader reads it to decide whether to
    // make or delete the selection shader.
    LYR::GlobalFlags::SetSelectionShader(true);
}

void GrGraphicsScene::createInteractorStyle()
{
    // Safe to call again: the old manager is deleted first, and the new one gets its four
    // processes under the ids by which the tools activate them. Each process works on the viewport
    // of the moment, so the engine must exist.
    delete d->m_processes;
    d->m_processes = new LYR::ProcessManager();
    LYR::Viewport* viewport = GetViewPort();
    d->m_processes->AddProcess(new LYR::PrCameraPan(viewport), LYR::ProcessManager::PanProcess);
    d->m_processes->AddProcess(new LYR::PrCameraZoom(viewport), LYR::ProcessManager::ZoomProcess);
    d->m_processes->AddProcess(new LYR::PrCameraRotate(viewport), LYR::ProcessManager::RotateProcess);
    d->m_processes->AddProcess(new LYR::PrCameraOrbit(viewport), LYR::ProcessManager::OrbitProcess);
}

void GrGraphicsScene::initShaderList()
{
    (void)LYR::GlobalFlags::IsGlsLanguage();
}

void GrGraphicsScene::updateBackground()
{
    const auto* environment =
        dynamic_cast<EnvironmentOption*>(ContainerOptions::instanceOpt()->option(EnvironmentOption::nameOption()));
    if (!environment)
        return;
    // Without the gradient option the top colour is passed twice, which gives an even background
    // through the same gradient call.
    const QColor top = environment->topGradientColor();
    setBackgroundScene(top, environment->isGradientColor() ? environment->buttomGradientColor() : top);
}

// Completes the set-up with the view's context current; both callers, drawBackground and
// initializationEngineUnpainted, see to that. The order matters: the engine and OpenGL are
// initialised before the scene is used, and the user's options are applied after
// PreparingToDisplay, which would otherwise overwrite them.
void GrGraphicsScene::initializationEngine()
{
    if (d->m_engineInitialised)
        return;
    // Set before the work, not after it: if a step throws, the next paint goes on with what there
    // is instead of failing again at each frame.
    d->m_engineInitialised = true;

    LYR::GraphicsScene* scene = GetGraphicsScene();
    d->m_engine->Initialize();
    scene->InitializeGL();
    LYR::Light* mainLight = scene->GetMainLight();
    mainLight->SetDoubleSided(true);
    mainLight->SetType(LYR::Light::DirectionalLight);
    scene->SetSmoothTransition(true);
    // The view widget owns the converter.
    if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget()) {
        d->m_converter = new LYR::QtLyrix::QtConverterEventListener(widget);
        d->m_converter->SetTarget(scene);
    }
    d->m_engine->PreparingToDisplay();
    // The renderer's set-up forces its own defaults (buffers on, pixel culling off): the user's
    // options hold.
    applyPerformance();
    if (const auto* openGl =
            dynamic_cast<OpenGlOption*>(ContainerOptions::instanceOpt()->option(OpenGlOption::nameOption())))
        LYR::GlobalFlags::SetVertexBufferObject(openGl->isUsedVBO());
    initShaderList();
    mainLight->SetDoubleSided(false);
    // The library's picks are passed on as Qt signals of this scene, so listeners need not know
    // the picking component.
    if (LYR::ObjectPickSelection* picking = d->m_engine->GetObjectPickSelection()) {
        picking->SetHoverEnabled(true);
        // Direct: the component belongs to the engine, but the pointer events that pick arrive on
        // this thread, and the picks must reach the selection before the next event.
        LYR::Object::Connect(
            picking, &LYR::ObjectPickSelection::ObjectHoverMove, picking,
            [this](std::shared_ptr<LYR::PickSelectionEvent> pick) { emit signalObjectHoverMove(pick); },
            LYR::DirectConnection);
        LYR::Object::Connect(
            picking, &LYR::ObjectPickSelection::ObjectPressed, picking,
            [this](std::shared_ptr<LYR::PickSelectionEvent> pick) { emit signalObjectPressed(pick); },
            LYR::DirectConnection);
    }

    // Starts with a look from equal distances on the three axes towards the origin; the end of the
    // first build then fits the view to the real box.
    if (LYR::Camera* camera = d->m_engine->GetCamera()) {
        camera->SetPositionTarget(MbCartPoint3D(0.0, 0.0, 0.0));
        camera->SetPosition(MbCartPoint3D(1000.0, 1000.0, 1000.0));
        camera->SetViewOrientation(LYR::IsoXYZView);
    }
}

// Draws one frame of the library's scene below Qt's own items. The first successful call also does
// the delayed set-up: the engine, then the shaders. After that it draws natively, then lets the
// painter add the frame rate and moves the info text to its corner.
void GrGraphicsScene::drawBackground(QPainter* painter, const QRectF&)
{
    // The library draws and sets up through its current context: the widget's shell, also when
    // the scene is shown by a plain graphics view.
    if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget())
        widget->MakeCurrent();
    if (!LYR::OpenGLContextInterface::GetCurrentContext())
        return;
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    // beginNativePainting gives a usable OpenGL state only on Qt's OpenGL paint engines, so a
    // raster painter, as when the scene is rendered into an image, gets no background.
    if (!engine || (engine->type() != QPaintEngine::OpenGL && engine->type() != QPaintEngine::OpenGL2)) {
        VLOG_HERE().level0(QStringLiteral("need QGLWidget"));
        return;
    }
    // Tells the handlers whether native painting is still open, so that beginNativePainting is
    // matched by one endNativePainting. It is cleared before the normal end call, so a throw from
    // that call does not lead to a second one.
    bool native = false;
    // A library assertion must not cross Qt's loop: the frame is lost, the view goes on.
    try {
        if (!d->m_engineInitialised)
            initializationEngine();
        // Done once per scene, and not before setContextGL has been called. The selection shader
        // needs the library's current context, the outline program Qt's.
        if (!d->m_shadersLoaded && d->m_context) {
            initSelectShader();
            loadShaders();
            d->m_shadersLoaded = true;
        }
        painter->beginNativePainting();
        native = true;
        // The counters add up while drawing; clearing them here makes the overlay show this
        // frame's bodies and triangles.
        LYR::PrimitiveCount::ResetCounters();
        GetGraphicsScene()->DrawGL();
        native = false;
        painter->endNativePainting();
        drawFrameRate(painter);
        if (d->m_infoText)
            d->m_infoText->setPos(sceneRect().right() - d->m_infoText->boundingRect().width() - 4, 4);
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

// Brings the selection shader of the current context into line with the global flag: made from the
// resources when the flag is on, deleted when it is off and a shader exists. Without shader
// language support or a context it leaves things as they are.
void GrGraphicsScene::initSelectShader()
{
    if (!LYR::GlobalFlags::IsGlsLanguage())
        return;
    LYR::OpenGLContextInterface* context = LYR::OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return;
    if (LYR::GlobalFlags::IsSelectionShader()) {
        LYR::QtLyrix::QtResStream vertex(QStringLiteral(":/shaders/select.vert"));
        LYR::QtLyrix::QtResStream fragment(QStringLiteral(":/shaders/select.frag"));
        LYR::SelectionMaterial::SetShadersFromFile(vertex, fragment, context);
        LYR::SelectionMaterial::CreateShader(context);
    } else if (LYR::SelectionMaterial::IsExistShader(context)) {
        LYR::SelectionMaterial::DeleteShader(context);
    }
}

void GrGraphicsScene::loadShaders()
{
    // The new program is made before the old one goes. When compiling fails, the outline becomes
    // null and outlineProgram() reports that.
    QGLShaderProgram* program = compileShader(QStringLiteral("outline"));
    delete d->m_outline;
    d->m_outline = program;
}

// Builds a program from the resource pair name.frag and name.vert. If either source fails to
// compile the result is null, and the shader objects made so far are freed by their unique
// pointers. The caller owns the program, and with it the two shaders.
QGLShaderProgram* GrGraphicsScene::compileShader(const QString& name)
{
    auto fragment = std::make_unique<QGLShader>(QGLShader::Fragment);
    if (!fragment->compileSourceFile(QStringLiteral(":/shaders/%1.frag").arg(name)))
        return nullptr;
    auto vertex = std::make_unique<QGLShader>(QGLShader::Vertex);
    if (!vertex->compileSourceFile(QStringLiteral(":/shaders/%1.vert").arg(name)))
        return nullptr;
    auto* program = new QGLShaderProgram();
    // The program takes the shaders as children.
    fragment->setParent(program);
    vertex->setParent(program);
    program->addShader(fragment.release());
    program->addShader(vertex.release());
    program->link();
    return program;
}

std::vector<LYR::Shader*> GrGraphicsScene::shaders()
{
    return sceneShaders();
}

bool GrGraphicsScene::shadersLoaded() const
{
    return d->m_shadersLoaded;
}

QGLShaderProgram* GrGraphicsScene::outlineProgram() const
{
    return d->m_outline;
}

// A switch: the first call turns the overlay on, the next one off. Primitive counting runs only
// while the overlay is on, and the repaint makes the change visible at once.
void GrGraphicsScene::calculateFps()
{
    d->m_fps.frames = 0;
    if (d->m_fps.timer) {
        d->m_fps.timer.reset();
        LYR::PrimitiveCount::SetActivation(false);
    } else {
        d->m_fps.timer = std::make_unique<QElapsedTimer>();
        d->m_fps.timer->start();
        if (d->m_fps.timer->isValid())
            LYR::PrimitiveCount::SetActivation(true);
    }
    update(QRectF());
}

bool GrGraphicsScene::isFrameRateShown() const
{
    return d->m_fps.timer && d->m_fps.timer->isValid();
}

// Makes the overlay's text and advances the count, so it must be called once per frame. The rate
// is the mean since the last restart: 30 frames counted and 500 ms elapsed give 30 * 1000 / 500 =
// 60.00 fps.
QString GrGraphicsScene::frameRateText(qint64 elapsedMs)
{
    if (!isFrameRateShown())
        return {};
    QString text;
    // With no measurable time elapsed the rate would divide by zero; the text stays empty and
    // drawFrameRate skips this frame, but the frame is still counted.
    if (elapsedMs != 0) {
        // Frames counted before this one since the last restart.
        const double rate = static_cast<double>(d->m_fps.frames) * 1000.0 / static_cast<double>(elapsedMs);
        text = QStringLiteral("%1 fps; %2 - %3; %4 - %5.")
                   .arg(rate, 0, 'f', 2)
                   .arg(tr("Num bodies"))
                   .arg(LYR::PrimitiveCount::GetBodyCount())
                   .arg(tr("Num triangles"))
                   .arg(LYR::PrimitiveCount::GetTriangleCount());
    }
    // Starts a new measuring span every 100 frames, so the rate follows the current speed. The
    // count is 0 on the first call, which restarts the timer at once; it then runs from 1 to 100,
    // and the frame that finds 100 still shows the whole span before the restart.
    if (d->m_fps.frames % 100 == 0) {
        d->m_fps.timer->restart();
        d->m_fps.frames = 0;
    }
    ++d->m_fps.frames;
    return text;
}

void GrGraphicsScene::drawFrameRate(QPainter* painter)
{
    if (!isFrameRateShown())
        return;
    const QString text = frameRateText(d->m_fps.timer->elapsed());
    if (text.isEmpty())
        return;
    // The painter goes on to Qt's items afterwards, so its font and pen are put back at the end.
    const QFont font = painter->font();
    const QPen pen = painter->pen();
    QFont small(font);
    small.setPointSize(10);
    painter->setFont(small);
    painter->setPen(QColor(Qt::red));
    // A depth test left on by the scene's drawing could hide the text behind geometry.
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        context->functions()->glDisable(GL_DEPTH_TEST);
    const QFontMetrics metrics(small);
    // The right edge less the text's width, with one line height as margin.
    const int x = static_cast<int>(sceneRect().right() - metrics.horizontalAdvance(text) - metrics.height());
    painter->drawText(QPointF(x, 20), text);
    painter->setFont(font);
    painter->setPen(pen);
}

void GrGraphicsScene::createInfoViewPanel()
{
    if (d->m_infoText)
        return;
    // The item belongs to the QGraphicsScene and starts empty; drawBackground keeps it at the
    // right edge, so a longer text moves its left side.
    d->m_infoText = addText(QString(), QFont());
    d->m_infoText->setDefaultTextColor(Qt::red);
}

void GrGraphicsScene::setVisibleState(bool visible)
{
    if (visible) {
        updateBackground();
        return;
    }
    // The same flat grey that makeScreenshot restores when the main content is not shown.
    if (LYR::Viewport* viewport = GetViewPort())
        viewport->SetBackgroundColour(LYR::Color(108, 108, 108, 255));
}

// Carries the user's performance options into the global flags and this scene's viewport. It runs
// after the engine's set-up and whenever the options change.
void GrGraphicsScene::applyPerformance()
{
    const auto* performance =
        dynamic_cast<PerformanceOption*>(ContainerOptions::instanceOpt()->option(PerformanceOption::nameOption()));
    if (!performance)
        return;
    GrGlobalFlags::SetHideEdges(performance->isHideEdges());
    GrGlobalFlags::SetAntialiasing(performance->isAntialiasing());
    LYR::GlobalFlags::SetPixelCulling(performance->usePixelCulling());
    if (LYR::Viewport* viewport = GetViewPort())
        viewport->SetPixelCullingSize(performance->minimumSizePixelCulling());
    const bool frustum = performance->useFrustumCulling();
    // The tree is rebuilt only when culling is switched.
    if (frustum != LYR::GlobalFlags::IsFrustumCulling()) {
        LYR::GlobalFlags::SetFrustumCulling(frustum);
        if (std::shared_ptr<LYR::RenderContainer> container = GetRenderContainer(MainContainer)) {
            if (frustum) {
                // The tree is built completely before it is linked, and its use is switched on
                // last, so drawing does not meet a half-made split. Switching culling off goes the
                // other way: unlink first, then stop using it.
                auto tree = std::make_shared<LYR::BVHTree>(container);
                tree->SetTreeDepth(0);
                tree->BuildSpatialSplit();
                container->SetLinkSpatialSplit(tree);
                container->SetSpatialSplitUsage(true);
            } else {
                container->UnlinkSpacePartitioning();
                container->SetSpatialSplitUsage(false);
            }
        }
    }
}

// Handles the application's option event and makes the tree panel when it is first needed;
// anything else goes to Qt. An option event counts as handled even when no branch matches or a
// handler throws.
bool GrGraphicsScene::event(QEvent* e)
{
    if (e->type() == OptionChangedEvent::eventNumber()) {
        // An option handler must not throw into Qt's loop.
        try {
            const auto* change = static_cast<OptionChangedEvent*>(e);
            const QString name = change->nameId();
            BaseOption* option = ContainerOptions::instanceOpt()->option(name);
            if (const auto* environment = dynamic_cast<EnvironmentOption*>(option)) {
                const QColor top = environment->topGradientColor();
                setBackgroundScene(top, environment->isGradientColor() ? environment->buttomGradientColor() : top);
                if (d->m_treeWidget) {
                    // The tree widget gets its own event so that it can follow the new colours.
                    // sendEvent returns after delivery, so the event may live on the stack.
                    OptionChangedEvent forward(EnvironmentOption::nameOption());
                    QCoreApplication::sendEvent(d->m_treeWidget, &forward);
                }
                UpdateWindow(false);
            } else if (dynamic_cast<PerformanceOption*>(option)) {
                applyPerformance();
                UpdateWindow(false);
            } else if (name == QString::fromStdWString(kSagFactorName) && change->value().isValid()) {
                // The sag factor travels in the event itself and not in an option object; without
                // a valid value there is nothing to apply.
                updateTriangulation(change->value().toDouble());
            }
        } catch (const std::exception& ex) {
            VLOG_HERE().level4(QStringLiteral("option change: %1").arg(QString::fromUtf8(ex.what())));
        } catch (...) {
            VLOG_HERE().level4(QStringLiteral("option change: unknown exception"));
        }
        return true;
    }
    // Without an editor createTreeViewPanel returns early and m_treeWidget stays null, so the next
    // activation tries again. Once the panel exists this test is false.
    if (e->type() == QEvent::WindowActivate && d->m_treeWanted && !d->m_treeWidget)
        guardedTreeCall("createTreeViewPanel", [this] { createTreeViewPanel(this); });
    return QGraphicsScene::event(e);
}

// Releases what depends on a context or on the containers before the scene itself is destroyed.
// Afterwards the scene can still be called: GetRenderContainer falls back to the engine's main
// content, and the methods that walk the containers return without doing anything.
void GrGraphicsScene::prepareDelete()
{
    // A build that ended later would use the containers that go here.
    d->m_build.reset();
    d->m_building = false;
    delete d->m_outline;
    d->m_outline = nullptr;
    for (LYR::Shader* shader : sceneShaders())
        delete shader;
    sceneShaders().clear();
    // The scene deletes its items itself.
    d->m_infoText = nullptr;
    LYR::OpenGLContextInterface* context = LYR::OpenGLContextInterface::GetCurrentContext();
    // A shader can be deleted only with its context current; without one it is left alone here.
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
    return d->m_engine;
}

LYR::GraphicsScene* GrGraphicsScene::GetGraphicsScene() const
{
    return lyr_Scene(d->m_engine);
}

LYR::OpenGLContextInterface* GrGraphicsScene::glContext() const
{
    return LYR::OpenGLContextInterface::GetCurrentContext();
}

LYR::Light* GrGraphicsScene::light() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetMainLight() : nullptr;
}

LYR::QtLyrix::QtOpenGLWidget* GrGraphicsScene::viewWidget() const
{
    // Only the first view counts, so a scene shown in several views draws, sizes and takes its
    // context through that one. The result is null without a view, or when the viewport is not a
    // QtOpenGLWidget.
    const QList<QGraphicsView*> shown = views();
    if (shown.isEmpty())
        return nullptr;
    return qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(shown.first()->viewport());
}

LYR::QtLyrix::QtConverterEventListener* GrGraphicsScene::inputConverter() const
{
    return d->m_converter;
}

LYR::CuttingTool& GrGraphicsScene::getCuttingTool()
{
    // Made at the first request and switched off, so asking for the tool does not cut anything
    // yet. It works on the main container, which must exist by then; the private part deletes it.
    if (!d->m_cuttingTool) {
        d->m_cuttingTool = new LYR::CuttingTool(*GetRenderContainer(MainContainer));
        d->m_cuttingTool->Enable(false);
    }
    return *d->m_cuttingTool;
}

unsigned GrGraphicsScene::getSelectionSize() const
{
    // The sum over the contents of all containers; 0 after prepareDelete.
    unsigned size = 0;
    if (d->m_containers) {
        for (LYR::SceneContent* content : d->m_containers->contents())
            size += content->GetSelectionSize();
    }
    return size;
}

void GrGraphicsScene::setContextGL(QOpenGLContext* context)
{
    // The first context stays: later calls, also with another context, change nothing.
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
    // The enum value is the index of the content, so the order in which contents are added must
    // match EContainerType; initialization adds the engine's own content.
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

void GrGraphicsScene::SetMouseCursor(LYR::CursorType cursor)
{
    emit signalChangeCursor(cursorForType(cursor));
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
    update(QRectF());
}

// Unforced, it asks Qt for a repaint at the next turn of the loop, and several requests merge.
// Forced, it paints before returning, which the timer and the library's draw events need; without
// a library view widget the forced form does nothing.
void GrGraphicsScene::UpdateWindow(bool bForceUpdate)
{
    if (!bForceUpdate) {
        update(QRectF());
        return;
    }
    if (LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget())
        widget->repaint();
}

bool GrGraphicsScene::OnEvent(LYR::ProcessEvent* event)
{
    if (event->GetType() == LYR::ProcessEvent::Draw)
        UpdateWindow(true);
    return LYR::Object::OnEvent(event);
}

// ---- Slots completed by the scene's build, tree panel and tools ------------------------------

void GrGraphicsScene::slotStartRebuildAllReps(GrObject* pModel)
{
    // When there is nothing to build, endBuildReps is still called, so those who wait for
    // finishBuild are told in each case.
    LYR::SceneContent* content = GetSceneContent();
    if (!content || !content->GetRootSegment()) {
        endBuildReps();
        return;
    }
    auto* model = dynamic_cast<GrModel*>(pModel);
    // Kept even when it has no mathematical model yet; getMathModel then returns null until it
    // gets one.
    if (model)
        d->m_model = model;
    if (!model || !model->model()) {
        endBuildReps();
        return;
    }
    startBuildReps(pModel, nullptr);
}

void GrGraphicsScene::addObject(GrObject* pObject, GrObject*)
{
    slotStartRebuildAllReps(pObject);
}

// Initialises the engine outside a paint for a view that has an OpenGL context but has not been
// drawn. It gives up quietly when the engine is ready or the widget is not; the first paint then
// does the work as usual.
void GrGraphicsScene::initializationEngineUnpainted()
{
    if (d->m_engineInitialised || !GrGraphicsView::hasOpenGl21())
        return;
    LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget();
    if (!widget || !widget->isInitialized() || !widget->context())
        return;
    // Remembered because another view may be in the middle of painting when a build starts here.
    LYR::OpenGLContextInterface* previous = LYR::OpenGLContextInterface::GetCurrentContext();
    widget->MakeCurrent();
    if (LYR::OpenGLContextInterface::GetCurrentContext() == widget->contextShell()) {
        // The order counts: setSceneAndViewportRect sizes the viewport only when the stored
        // context is the current one, so the context is stored first.
        setContextGL(widget->context());
        setSceneAndViewportRect(views().first()->rect());
        // The first paint's own exceptions stay in the paint; these must not reach the caller's
        // slot, and the build goes on either way.
        try {
            initializationEngine();
        } catch (const std::exception& e) {
            VLOG_HERE().level4(QStringLiteral("initializationEngine: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            VLOG_HERE().level4(QStringLiteral("initializationEngine: unknown exception"));
        }
    }
    // The painting view keeps its context.
    if (previous && previous != widget->contextShell())
        previous->MakeCurrent();
}

void GrGraphicsScene::startBuildReps(GrObject* object, GrObject* parent)
{
    // The engine tessellates what the build makes: a view that has not painted yet (a background
    // tab, a hidden view) starts it now, or its build would wait for the first paint.
    initializationEngineUnpainted();
    // One build at a time: the old one goes (with its end) before the new one makes its progress.
    d->m_build.reset();
    d->m_build = std::make_shared<BuildReps>(this);
    // Set before the segments are built, so a sag factor that arrives during the build is held
    // back for endBuildReps.
    d->m_building = true;
    // The model's own sag when there is a model, otherwise the mathematical library's default.
    const double sag = d->m_model ? d->m_model->visualSag() : Math::visualSag;
    d->m_build->setSag(sag);
    d->m_build->buildSegments(object, parent);
    // An empty walk completes a loop turn later, so this connection still catches it.
    LYR::Object::Connect(d->m_build.get(), &BuildReps::BuildAllCompleted, this, [this] { endBuildReps(); });
}

// Runs when a build completes and also when slotStartRebuildAllReps finds nothing to build. It
// rebuilds the culling tree over the new objects, fits the view to their box, announces the end
// and finally applies a factor held back during the build.
void GrGraphicsScene::endBuildReps()
{
    VLOG_HERE().level0(QStringLiteral("Constraction of all meshes is over"));
    d->m_building = false;
    if (std::shared_ptr<LYR::RenderContainer> container = GetRenderContainer(MainContainer))
        container->SetUseVertexBufferObjects(LYR::GlobalFlags::IsVertexBufferObject());
    LYR::SceneContent* content = GetSceneContent();
    if (content) {
        content->RebuildFrustumTree();
        const MbCube box = content->GetBoundingBox();
        LYR::Viewport* viewport = GetViewPort();
        // An empty or inverted box would give the camera no sensible fit, so the view then stays
        // as it is.
        if (viewport && !box.IsEmpty() && box.pmin.x <= box.pmax.x && box.pmin.y <= box.pmax.y &&
            box.pmin.z <= box.pmax.z)
            viewport->ZoomToFit(box, 1.8);
    }
    update(QRectF());
    emit finishBuild(0);
    // A factor changed during the build applies to what the build made.
    if (!std::isnan(d->m_pendingFactor)) {
        // Cleared before it is applied, so that a factor is used once even if applying it leads
        // back here.
        const double factor = d->m_pendingFactor;
        d->m_pendingFactor = std::nan("");
        applyTriangulation(factor);
    }
}

GrModel* GrGraphicsScene::getModel() const
{
    return d->m_model;
}

MbModel* GrGraphicsScene::getMathModel() const
{
    return d->m_model ? d->m_model->model() : nullptr;
}

bool GrGraphicsScene::isBuilding() const
{
    return d->m_building;
}

// Stores a new sag factor in the model and retessellates. Refused are values isValidSagFactor
// rejects and changes no larger than Math::paramPrecision. The attribute is written even during a
// build; only the retessellation waits.
void GrGraphicsScene::updateTriangulation(double factor)
{
    MbModel* model = getMathModel();
    if (!model)
        return;
    if (!isValidSagFactor(factor)) {
        VLOG_HERE().level2(QStringLiteral("sag factor %1 refused").arg(factor));
        return;
    }
    MbDoubleAttribute* attribute = sagFactorAttribute(*model);
    if (attribute && std::fabs(factor - attribute->GetValue()) <= Math::paramPrecision)
        return;
    // A model without the attribute gets one now, so the next call finds it and compares against
    // it.
    if (attribute)
        attribute->SetValue(factor);
    else
        model->AddAttribute(new MbDoubleAttribute(kSagFactorName, true, factor), true);
    // A new progress object now would end the running build early and fit a partial box.
    if (d->m_building) {
        d->m_pendingFactor = factor;
        return;
    }
    applyTriangulation(factor);
}

// Turns the relative factor into an absolute sag for the model's size and gives it to the geometry
// on show.
void GrGraphicsScene::applyTriangulation(double factor)
{
    MbModel* model = getMathModel();
    LYR::SceneContent* content = GetSceneContent();
    if (!model || !content)
        return;
    MbCube box;
    model->AddYourGabaritTo(box);
    const double extent = std::max({box.GetLengthX(), box.GetLengthY(), box.GetLengthZ()});
    // The sag is half the longest side times the factor: a box of 200 x 100 x 50 with factor 0.01
    // gives 200 * 0.5 * 0.01 = 1. An empty box or one without extent would give a sag of zero, so
    // the default is used; the negated test also catches NaN.
    const double sag = box.IsEmpty() || !(extent > 0.0) ? Math::visualSag : extent * 0.5 * factor;
    if (LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance()) {
        LYR::ProgressBuild* progress = generator->CreateProgressBuild();
        LYR::Object::Connect(progress, &LYR::ProgressBuild::ValueModified, this, [](int) {});
    }
    for (LYR::RenderObject* object : content->GetVisibleObjects()) {
        for (unsigned i = 0; i < object->GetGeometryCount(); ++i) {
            // Only geometry made from mathematical shapes can be tessellated anew; other kinds
            // keep what they have.
            if (auto* geometry = dynamic_cast<LYR::MathGeometry*>(object->GetGeometryByIndex(i)))
                geometry->SetVisualSag(sag);
        }
    }
}

// Makes scene coordinates equal to view pixels, which the mouse conversion relies on. The
// library's viewport follows only while the scene's own context is current, because sizing it can
// issue OpenGL calls; otherwise just the Qt rectangle changes.
void GrGraphicsScene::setSceneAndViewportRect(const QRect& rect)
{
    setSceneRect(rect);
    LYR::Viewport* viewport = GetViewPort();
    if (viewport && d->m_context && d->m_context == QOpenGLContext::currentContext()) {
        // The ratio goes in before the size, since the width and height passed next are in logical
        // pixels.
        if (const QWidget* widget = viewWidget())
            viewport->SetDevicePixelRatio(widget->devicePixelRatioF());
        viewport->SetSizeViewport(rect.width(), rect.height(), true);
    }
}

void GrGraphicsScene::setBackgroundScene(const QColor& top, const QColor& bottom)
{
    LYR::Viewport* viewport = GetViewPort();
    if (!viewport)
        return;
    try {
        viewport->SetGradientBackgroundColour(LYR::Color(top.red(), top.green(), top.blue(), 255),
                                              LYR::Color(bottom.red(), bottom.green(), bottom.blue(), 255));
    } catch (const std::exception& e) {
        qDebug() << e.what();
    }
}
ActionEnabler* GrGraphicsScene::actionEnabler() const
{
    return d->m_enabler;
}

// Looks through the running tools first and then at the default one, which the list of actions
// need not contain. Tools that are not ActionInterfaceEx are passed over.
ActionInterfaceEx* GrGraphicsScene::GetActionExById(const Id& id) const
{
    LYR::EventHandler* handler = GetEventHandler();
    if (!handler)
        return nullptr;
    for (LYR::ActionInterface* action : handler->GetActions()) {
        auto* tool = dynamic_cast<ActionInterfaceEx*>(action);
        if (tool && tool->uniqueId() == id)
            return tool;
    }
    auto* fallback = dynamic_cast<ActionInterfaceEx*>(handler->GetDefaultAction());
    return fallback && fallback->uniqueId() == id ? fallback : nullptr;
}

void GrGraphicsScene::setEditor(IEditorDocument* editor)
{
    d->m_editor = editor;
    d->m_enabler->setEditor(editor);
    // The old editor's selection must no longer reach this scene's tools. On the first call the
    // connection is empty and disconnecting it does nothing.
    disconnect(d->m_selectionConnection);
    SelectManager* selection = editor ? editor->selectManager() : nullptr;
    if (!selection)
        return;
    // The current tool is looked up when the selection changes, not now, so whichever tool runs at
    // that moment is told.
    d->m_selectionConnection = connect(selection, &SelectManager::signalSelectionChanged, this, [this](bool) {
        LYR::EventHandler* handler = GetEventHandler();
        // A plug-in's tool may be a bare library tool: it gets no notification.
        auto* tool = handler ? dynamic_cast<ActionBase*>(handler->GetCurrentAction()) : nullptr;
        if (!tool)
            return;
        try {
            tool->onChangeSelection();
        } catch (const std::exception& e) {
            VLOG_HERE().level4(QStringLiteral("onChangeSelection: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            VLOG_HERE().level4(QStringLiteral("onChangeSelection: unknown exception"));
        }
    });
}

IEditorDocument* GrGraphicsScene::editor() const
{
    return d->m_editor;
}

QAction* GrGraphicsScene::commandAction(int code) const
{
    // Null for a code the factory did not supply and for an action that has since been deleted.
    return d->m_actions.value(code).data();
}

// On activation the scene sets the tree command's check mark to its own panel's state and gives
// its commands to the enabler; afterDeactivated takes them out again.
void GrGraphicsScene::afterActivated()
{
    // A scene made without a factory has no tree command.
    if (QAction* tree = commandAction(static_cast<int>(0xF0000011u)))
        tree->setChecked(d->m_treeProxy && d->m_treeProxy->isVisible());
    QList<QAction*> actions;
    for (const QPointer<QAction>& action : d->m_actions)
        if (action)
            actions.append(action.data());
    addActionsToEnabler(actions);
}

void GrGraphicsScene::afterDeactivated()
{
    d->m_enabler->clearActions();
}

void GrGraphicsScene::addActionsToEnabler(const QList<QAction*>& actions)
{
    for (QAction* action : actions)
        d->m_enabler->addAction(qobject_cast<UIAction*>(action));
}

void GrGraphicsScene::checkEnablers()
{
    d->m_enabler->checkedUpdateAll();
}

void GrGraphicsScene::setDefaultProcessMessage(const QString& message)
{
    LYR::EventHandler* handler = GetEventHandler();
    if (auto* tool = handler ? dynamic_cast<ActionBase*>(handler->GetDefaultAction()) : nullptr)
        tool->setStatusBarMessage(message);
}

void GrGraphicsScene::breakReadWrite()
{
    // Each step may be missing: no editor, no document, or no read or write in progress. Then
    // there is nothing to break off.
    GrDocument* document = d->m_editor ? d->m_editor->getDocument() : nullptr;
    if (BaseGraphicsReaderWriter* operation = document ? document->GetLoaderOrWriterDocument() : nullptr)
        operation->breakOperation();
}

bool GrGraphicsScene::isModelTreeVisible() const
{
    return d->m_treeProxy && d->m_treeProxy->isVisible();
}

bool GrGraphicsScene::isEnablerTreeAction(int code, QAction* action) const
{
    auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget);
    // Without a tree there is nobody to object, so the action counts as enabled.
    return tree ? tree->isEnablerTreeAction(code, action) : true;
}

// Makes the panel for the current editor, fills it from the document and links its selection with
// the scene's in both directions. Without an editor, or when the panel already exists, it does
// nothing.
void GrGraphicsScene::createTreeViewPanel(QObject*)
{
    if (d->m_treeWidget || !d->m_editor)
        return;
    TreeViewPanel* panel = TreeViewPanel::createInScene(this, d->m_editor);
    if (!panel)
        return;
    if (QAction* close = commandAction(0xF0000011))
        panel->setCloseAction(close);
    d->m_treeProxy = panel->proxyWidget();
    // The command's check mark shows the panel as it is, however it was shown or hidden.
    if (QAction* toggle = commandAction(0xF0000011)) {
        // The signal may still fire while one of the two objects is being destroyed; the guarded
        // pointers make the handler do nothing then.
        const QPointer<QAction> guarded(toggle);
        const QPointer<QGraphicsProxyWidget> proxy(d->m_treeProxy);
        const auto follow = [guarded, proxy] {
            if (guarded && proxy)
                guarded->setChecked(proxy->isVisible());
        };
        connect(d->m_treeProxy, &QGraphicsObject::visibleChanged, toggle, follow);
        // Called once by hand, because the panel may already be visible and no signal would
        // follow.
        follow();
    }
    TreeModelView* tree = panel->treeModelView();
    d->m_treeWidget = tree;
    // A document read before the view was first activated (a tab opened behind another) has
    // its objects already: the rows come from the document, later additions from its signals.
    GrDocument* document = d->m_editor->getDocument();
    GrModel* root = document ? document->graphicsModel() : nullptr;
    if (root && root->model()) {
        guardedTreeCall("fill tree", [&] {
            tree->slotAppendItem(root, nullptr);
            // Depth first, each parent's row before those of its children, so slotAppendItem can
            // find the parent. It is a std::function so that the lambda can call itself.
            const std::function<void(GrObject*)> addChildren = [&](GrObject* parent) {
                for (int index = 0; index < parent->childCount(); ++index)
                    if (GrObject* child = parent->child(index)) {
                        tree->slotAppendItem(child, parent);
                        addChildren(child);
                    }
            };
            addChildren(root);
        });
    }
    if (SelectManager* selection = d->m_editor->selectManager()) {
        // Scene to tree: the whole selection is passed each time, so the tree need not track
        // single changes.
        connect(selection, &SelectManager::signalSelectionChanged, tree, [tree, selection](bool) {
            guardedTreeCall("tree selection", [&] { tree->setSelection(selection->selectionList()); });
        });
        connect(tree, &TreeModelView::signalTreeSelectionChangedRep, tree,
                [tree, selection](const std::set<SelectKey>& keys, bool clear) {
                    guardedTreeCall("scene selection", [&] {
                        if (clear)
                            selection->unselectAll(false);
                        // The tree made this selection: it must not hear it back.
                        const QSignalBlocker blocker(tree);
                        selection->select(keys, true);
                    });
                });
    }
    connect(tree, &TreeModelView::signalTreeShowHideChanged, this, &GrGraphicsScene::signalTreeShowHideChanged);
}

void GrGraphicsScene::refreshTree(const std::list<GrObject*>* objects)
{
    if (auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget))
        tree->refreshTree(objects);
}

bool GrGraphicsScene::existAnimation() const
{
    return false;
}

void GrGraphicsScene::setModelTreeVisible(bool bVisible)
{
    // Also returns when there is no panel yet; the command then has no effect on the scene.
    if (!d->m_treeProxy || d->m_treeProxy->isVisible() == bVisible)
        return;
    d->m_treeProxy->setVisible(bVisible);
    if (QWidget* panel = d->m_treeProxy->widget()) {
        // Tells the panel that the pointer has left, since showing or hiding the proxy does not
        // guarantee a Leave event for the widget inside it.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel, &leave);
    }
}
void GrGraphicsScene::cleanPresentation()
{
    if (!d->m_containers)
        return;
    // Removes subsegments left empty in each content; the root segments themselves stay.
    for (LYR::SceneContent* content : d->m_containers->contents())
        if (LYR::SceneSegment* root = content ? content->GetRootSegment() : nullptr)
            root->RemoveEmptySubSegment();
}
void GrGraphicsScene::displaySelectObjectToTree()
{
    guardedTreeCall("displaySelectObjectToTree", [this] {
        auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget);
        if (!d->m_containers || !tree || !isModelTreeVisible() || !d->m_editor)
            return;
        // One selected face, edge or vertex goes to the object that owns it; the containers count
        // whole segments only.
        SelectManager* manager = d->m_editor->selectManager();
        const std::set<SelectKey> keys = manager ? manager->selectionList() : std::set<SelectKey>();
        LYR::NodeKey key;
        // Exactly one selected thing is needed. A single key from the select manager wins; with
        // none, a single selected segment in the containers is used. With two or more there is no
        // one row to show, so nothing happens.
        if (keys.size() == 1) {
            key = keys.begin()->essenceKey();
        } else if (keys.empty() && getSelectionSize() == 1) {
            const std::list<LYR::SceneSegment*> selected = d->m_containers->selectedSegments();
            if (selected.empty() || !selected.front())
                return;
            key = selected.front()->GetUniqueKey();
        } else {
            return;
        }
        if (GrCompositeObject* object = d->m_editor->findObjectByRepId(key))
            tree->selectObjectItem(object);
    });
}

void GrGraphicsScene::slotAppendItem(GrObject* pObject, GrObject* pParent)
{
    if (auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget))
        guardedTreeCall("slotAppendItem", [&] { tree->slotAppendItem(pObject, pParent); });
}

void GrGraphicsScene::slotChangedNameObject(const GrObject* object)
{
    if (auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget))
        guardedTreeCall("slotChangedNameObject", [&] { tree->slotChangedNameObject(object); });
}

void GrGraphicsScene::setEnabled(bool enable)
{
    if (d->m_treeWidget)
        d->m_treeWidget->setEnabled(enable);
}

void GrGraphicsScene::deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects)
{
    // The kind says which side is cleaned, the tree's rows or the scene's segments; a full removal
    // takes one call for each.
    if (kind == DeleteTreeItems) {
        if (auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget))
            tree->deleteNodes(kind, objects);
        return;
    }
    if (kind != DeleteSceneSegments || !d->m_containers)
        return;
    d->m_containers->deleteObjects(objects);
    // The culling tree is rebuilt so that it covers only the objects that are left.
    if (LYR::SceneContent* content = GetSceneContent())
        content->RebuildFrustumTree();
}

void GrGraphicsScene::deleteAllNodes(IUnitDeletion::WhatDelete kind)
{
    if (kind == DeleteTreeItems) {
        if (auto* tree = qobject_cast<TreeModelView*>(d->m_treeWidget))
            tree->deleteAllNodes(kind);
        return;
    }
    if (kind != DeleteSceneSegments || !d->m_containers)
        return;
    d->m_containers->clearSegments();
    if (LYR::SceneContent* content = GetSceneContent())
        content->RebuildFrustumTree();
}
// The three kinds are a tree row (0), geometry (1) and a redraw (2). Geometry starts a build,
// which drops one still running and runs through endBuildReps, so the view is fitted again.
void GrGraphicsScene::addNode(IUnitAddition::WhatAdd kind, GrObject* object, GrObject* parent)
{
    switch (static_cast<int>(kind)) {
    case 0:
        slotAppendItem(object, parent);
        break;
    case 1:
        // Under its parent's segment and placement, as a reload would show it.
        if (object)
            startBuildReps(object, parent ? parent : object->parent());
        break;
    case 2:
        UpdateWindow(false);
        break;
    default:
        break;
    }
}

// ---- Input ---------------------------------------------------------------------------------

bool GrGraphicsScene::toolsMayTake(const QEvent* event) const
{
    // Tools get an event only when no item of the scene has taken it, the tree is not in use and
    // the scene is active.
    return !event->isAccepted() && !GrGlobalFlags::IsWorkingTreeModel() && isActive();
}

// Lets the middle button move the camera from within another tool: with Shift it starts
// ActionPanoramic, otherwise ActionRotate. Other buttons start nothing.
void GrGraphicsScene::startTemporaryTool(const QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton)
        return;
    // If either of the two tools with these ids is already running, a second one is not stacked on
    // it.
    if (GetActionById(static_cast<int>(0xF0000013U)) || GetActionById(static_cast<int>(0xF0000014U)))
        return;
    IEditorDocument* facade = editor();
    if (!facade) {
        // A scene without an editor of its own borrows the one of its first view; if there is none
        // either, no tool can be made.
        auto* view = views().isEmpty() ? nullptr : dynamic_cast<GrGraphicsView*>(views().first());
        facade = view ? view->editorDocument() : nullptr;
    }
    if (!facade)
        return;
    ActionBase* tool = nullptr;
    if (event->modifiers() & Qt::ShiftModifier)
        tool = new ActionPanoramic(facade);
    else
        tool = new ActionRotate(facade);
    tool->setAsCommand(false);
    SetCurrentAction(tool);
}

void GrGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's items, the tree panel among them, see the press first; it reaches the tools only if
    // none accepts it.
    QGraphicsScene::mousePressEvent(event);
    if (!toolsMayTake(event))
        return;
    try {
        // Before the press is converted and sent, so the new tool receives this same press and
        // knows where the drag begins.
        startTemporaryTool(event);
        LYR::OMouseEvent converted = toMouseEvent(event, LYR::Event::MousePress);
        MousePressEvent(converted);
        // Qt must know whether a tool used the press, since the event was left unaccepted by the
        // items.
        event->setAccepted(converted.IsAccepted());
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("mouse press: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    if (!toolsMayTake(event))
        return;
    try {
        LYR::OMouseEvent converted = toMouseEvent(event, LYR::Event::MouseMove);
        MouseMoveEvent(converted);
        event->setAccepted(converted.IsAccepted());
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("mouse move: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    if (!toolsMayTake(event))
        return;
    try {
        LYR::OMouseEvent converted = toMouseEvent(event, LYR::Event::MouseRelease);
        MouseReleaseEvent(converted);
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("mouse release: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    QGraphicsScene::wheelEvent(event);
    if (event->isAccepted() || GrGlobalFlags::IsWorkingTreeModel())
        return;
    // While a camera process such as a drag is running, the wheel would change the camera under
    // it, so the step is ignored.
    LYR::ProcessManager* processes = GetInteractorManager();
    if (processes && processes->IsExistActiveProcess())
        return;
    // A horizontal wheel or a touchpad phase without a step is no zoom.
    if (event->orientation() != Qt::Vertical || event->delta() == 0)
        return;
    // Each step restarts the wait: steps at 0, 100 and 200 ms bring full detail back once, at
    // about 400 ms. Until then the content is drawn with reduced detail so that zooming stays
    // fluent.
    d->m_lodTimer.stop();
    d->m_lodTimer.start(kLevelOfDetailMs, this);
    setContentLevelOfDetail(true);
    if (event->delta() > 0)
        zoomIn();
    else
        zoomOut();
}

void GrGraphicsScene::keyPressEvent(QKeyEvent* event)
{
    QGraphicsScene::keyPressEvent(event);
    try {
        // Only the key code is carried over; modifiers are not part of the converted event.
        LYR::OKeyEvent converted(LYR::Event::KeyPress, event->key());
        KeyPressEvent(converted);
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("key press: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::keyReleaseEvent(QKeyEvent* event)
{
    QGraphicsScene::keyReleaseEvent(event);
    try {
        LYR::OKeyEvent converted(LYR::Event::KeyRelease, event->key());
        KeyReleaseEvent(converted);
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("key release: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // With the tree in use or an item focused, as when a text is edited, the menu is Qt's business
    // and the tools are not asked.
    if (GrGlobalFlags::IsWorkingTreeModel() || focusItem()) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    try {
        // Global screen coordinates, unlike the mouse events, which carry scene coordinates.
        const QPoint at = QCursor::pos();
        LYR::ContextEvent converted(MbCartPoint3D(at.x(), at.y(), 0.0));
        ContextMenuEvent(converted);
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("context menu: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GrGraphicsScene::timerEvent(QTimerEvent* event)
{
    QObject::timerEvent(event);
    // Other timers of the object arrive here too and must not end the reduced detail early.
    if (event->timerId() != d->m_lodTimer.timerId())
        return;
    d->m_lodTimer.stop();
    setContentLevelOfDetail(false);
    // Painted at once, so the coarse picture does not stay on the screen until something else asks
    // for a repaint.
    UpdateWindow(true);
}

bool GrGraphicsScene::isWheelLevelOfDetailActive() const
{
    return d->m_lodTimer.isActive();
}

void GrGraphicsScene::setContentLevelOfDetail(bool on)
{
    LYR::SceneContent* content = GetSceneContent();
    std::shared_ptr<LYR::RenderContainer> container = content ? content->GetContainer() : nullptr;
    if (container)
        container->SetLevelOfDetailEnabled(on, GetViewPort());
}

// ---- Camera ---------------------------------------------------------------------------------

void GrGraphicsScene::zoomIn()
{
    LYR::Viewport* viewport = GetViewPort();
    // zoomOut uses the reciprocal (1 / 1.28 = 0.78125), so a step in and a step out cancel.
    if (LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr)
        camera->SetZoom(kWheelZoom);
    UpdateWindow(false);
}

void GrGraphicsScene::zoomOut()
{
    LYR::Viewport* viewport = GetViewPort();
    if (LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr)
        camera->SetZoom(1.0 / kWheelZoom);
    UpdateWindow(false);
}

// Fits the camera to the given box, or to the whole content when the box is not valid. With
// animate the end position is worked out first and then approached from the old one.
void GrGraphicsScene::zoomFit(const MbCube& box, bool animate)
{
    LYR::Viewport* viewport = GetViewPort();
    LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    LYR::SceneContent* content = GetSceneContent();
    if (!camera || !content)
        return;
    const MbCube whole = content->GetBoundingBox();
    const LYR::Camera kept(*camera);
    if (isValidBox(box)) {
        viewport->ZoomToFit(box, kFitFactor);
        // The camera did not move, so the box was already fitted: the view then goes to the whole
        // content. Asking twice for the same object therefore shows first the object and then
        // everything.
        if (*camera == kept && isValidBox(whole))
            viewport->ZoomToFit(whole, kFitFactor);
    } else {
        if (!isValidBox(whole))
            return;
        viewport->ZoomToFit(whole, kFitFactor);
    }
    if (animate) {
        // ZoomToFit has already moved the real camera. Its result is copied as the goal, the
        // camera is put back, and the transition starts from where the user was.
        const LYR::Camera target(*camera);
        camera->Init(kept);
        motionZoomFit(target);
    } else {
        update(QRectF());
    }
}

void GrGraphicsScene::motionZoomFit(const LYR::Camera& target)
{
    LYR::Viewport* viewport = GetViewPort();
    LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    if (!camera)
        return;
    // A copy, because the transition changes the camera it is given while it still needs the
    // starting point.
    const LYR::Camera from(*camera);
    LYR::Utility::SmoothTransition(from, target, camera, this, kTransitionSeconds);
}

void GrGraphicsScene::changeView(const LYR::Camera& camera, bool)
{
    rotateCamera(camera);
}

void GrGraphicsScene::rotateCamera(const LYR::Camera& target)
{
    LYR::Viewport* viewport = GetViewPort();
    LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    if (!camera)
        return;
    // Reduced detail for the length of the turn; full detail is back before the final repaint is
    // requested.
    setContentLevelOfDetail(true);
    const LYR::Camera from(*camera);
    LYR::Utility::SmoothTransition(from, target, camera, this, kTransitionSeconds);
    setContentLevelOfDetail(false);
    update(QRectF());
}

void GrGraphicsScene::setOrientation(LYR::Orientation orientation)
{
    if (LYR::GraphicsScene* scene = GetGraphicsScene())
        scene->SetOrientationCamera(orientation, this, true);
}

MbCube GrGraphicsScene::totalBoundingBox() const
{
    LYR::GraphicsScene* scene = GetGraphicsScene();
    return scene ? scene->GetGlobalBoundingBox() : MbCube();
}

namespace {

bool& framebufferShotsAllowed()
{
    // One switch for all scenes of the process; off, screenshots take the path through the view's
    // own framebuffer.
    static bool allowed = true;
    return allowed;
}

// Asked with a context current: without one the answer would be a lasting false.
bool hasFramebufferObjects()
{
    // The first answer is kept for the life of the process.
    static const bool available = QGLFramebufferObject::hasOpenGLFramebufferObjects();
    return available;
}

// The frame just drawn into the view widget's own framebuffer. Grabbing through the widget would
// paint it again first, which need not show what was drawn for the shot. Null when the widget's
// framebuffer is multisampled (it cannot be read directly).
QImage readViewFramebuffer(QOpenGLWidget* widget)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || context != widget->context() || widget->format().samples() > 0)
        return QImage();
    // The widget's size is in logical units, the framebuffer's in pixels: 800 wide at a ratio of
    // 1.5 means 1200 pixels.
    const qreal ratio = widget->devicePixelRatioF();
    const int width = qRound(widget->width() * ratio);
    const int height = qRound(widget->height() * ratio);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGBA8888);
    QOpenGLFunctions* functions = context->functions();
    functions->glBindFramebuffer(GL_FRAMEBUFFER, widget->defaultFramebufferObject());
    // Four bytes per pixel make each row a multiple of 4, so OpenGL adds no padding and the rows
    // match the QImage's.
    functions->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    functions->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    if (functions->glGetError() != GL_NO_ERROR)
        return QImage();
    // OpenGL delivers the bottom row first, so the picture is turned over. The RGB32 format drops
    // the alpha left by blending.
    return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

// While it lives, a shot narrower than the view sees the view's whole width: the view angle grows
// so that the picture shows what the view shows, with background above and below, rather than
// its middle cut out. A shot as wide as the view or wider needs nothing (it gains background at
// the sides).
class ShotFraming
{
public:
    // Widens the angle by the ratio of the proportions. View 2:1, shot 1:1, perspective angle 60
    // degrees: widen is 2, and 2 * atan(2 * tan 30) is about 98.2 degrees, so twice the height is
    // seen and the full width stays. The viewport must outlive this object.
    ShotFraming(LYR::Viewport& viewport, double viewAspect, double shotAspect) : m_viewport(viewport)
    {
        // Written with negations so that NaN proportions also leave the angle alone; a zero or
        // negative shot proportion would spoil the division below.
        if (!(shotAspect > 0.0) || !(viewAspect > shotAspect) || !std::isfinite(viewAspect))
            return;
        const double widen = viewAspect / shotAspect;
        const double angle = viewport.GetCameraAngle();
        constexpr double toRadians = 0.017453292519943295;
        // An orthographic view is tan(angle) high, a perspective one tan(angle / 2).
        const double widened = viewport.IsOrthographicProjection()
                                   ? std::atan(widen * std::tan(angle * toRadians)) / toRadians
                                   : 2.0 * std::atan(widen * std::tan(angle * toRadians / 2.0)) / toRadians;
        if (!std::isfinite(widened))
            return;
        m_angle = angle;
        m_changed = true;
        viewport.SetCameraAngle(widened);
    }
    ~ShotFraming()
    {
        // Only an angle that was changed is put back, so an unused framing does not touch the
        // camera.
        if (m_changed)
            m_viewport.SetCameraAngle(m_angle);
    }
    ShotFraming(const ShotFraming&) = delete;
    ShotFraming& operator=(const ShotFraming&) = delete;

private:
    LYR::Viewport& m_viewport;
    double m_angle = 0.0;
    bool m_changed = false;
};

} // namespace

void GrGraphicsScene::setFramebufferShotsAllowed(bool allowed)
{
    framebufferShotsAllowed() = allowed;
}

bool GrGraphicsScene::isFramebufferShotsAllowed()
{
    return framebufferShotsAllowed();
}

// Draws the scene at the asked size, first into a framebuffer object of its own and, if that gives
// no picture, into the view's framebuffer with the result scaled. The viewport's size, background
// and marker are changed for the shot and set back afterwards. A null image means the engine is
// not ready, the size is empty or the drawing failed.
QImage GrGraphicsScene::makeScreenshot(bool, const QSize& size, const QString& backgroundImage,
                                       const QColor& backgroundColor, double aspectRatio)
{
    LYR::QtLyrix::QtOpenGLWidget* widget = viewWidget();
    LYR::GraphicsScene* scene = GetGraphicsScene();
    LYR::Viewport* viewport = GetViewPort();
    if (!widget || !scene || !viewport || size.isEmpty() || !d->m_engineInitialised)
        return QImage();

    QImage image;
    // The view's own proportions, before the shot changes them.
    const double viewAspect = viewport->GetAspectRatio();
    LYR::Widget3DBasic* marker = scene->GetOrientationMarkerWidget();
    // The user's choice is remembered, since the marker is hidden for the shot in any case.
    const bool markerShown = marker && marker->IsVisible();
    if (marker)
        marker->SetVisible(false);
    widget->MakeCurrent();
    // hasFramebufferObjects comes last on purpose: it keeps its first answer, so it must not be
    // asked before a context is known to be current.
    const bool framebuffers = framebufferShotsAllowed() && QOpenGLContext::currentContext() && hasFramebufferObjects();
    bool imageLoaded = false;
    try {
        // A background image takes precedence over the colour. If it cannot be loaded the shot is
        // still made, on the background the view has.
        if (!backgroundImage.isEmpty()) {
            imageLoaded = viewport->LoadBackgroundImage(LYR::String(backgroundImage.toLocal8Bit().constData()));
            if (!imageLoaded)
                VLOG_HERE().level2(QStringLiteral("Screenshot background %1 cannot be loaded").arg(backgroundImage));
        } else if (backgroundColor.isValid()) {
            viewport->SetBackgroundColour(LYR::Color(backgroundColor.red(), backgroundColor.green(),
                                                     backgroundColor.blue(), backgroundColor.alpha()));
            viewport->DeleteBackgroundImage();
        }
        if (framebuffers) {
            QGLFramebufferObjectFormat format;
            // As many samples as the view, so that edges look the same; toImage resolves them into
            // plain pixels.
            format.setSamples(widget->format().samples());
            format.setAttachment(QGLFramebufferObject::CombinedDepthStencil);
            QGLFramebufferObject framebuffer(size, format);
            if (framebuffer.isValid() && framebuffer.bind()) {
                // The framebuffer's pixels are the shot's own, whatever the screen's scale.
                const double ratio = viewport->GetDevicePixelRatio();
                viewport->SetDevicePixelRatio(1.0);
                viewport->SetSizeViewport(size.width(), size.height(), true);
                // Also when the size is the view's own (no change, so no glViewport above).
                QOpenGLContext::currentContext()->functions()->glViewport(0, 0, size.width(), size.height());
                // Made after the resize, so the shot's size is in place when the angle is widened;
                // it lasts until the end of this block.
                const ShotFraming framing(*viewport, viewAspect, double(size.width()) / size.height());
                scene->DrawGL();
                framebuffer.release();
                image = framebuffer.toImage();
                // The ratio first, then the size: the widget's width and height are logical and
                // are read with the screen's ratio again.
                viewport->SetDevicePixelRatio(ratio);
                viewport->SetSizeViewport(widget->width(), widget->height(), true);
            }
        }
        // Reached when framebuffer objects are switched off or missing, or when the one made was
        // not usable.
        if (image.isNull()) {
            {
                // The inner block ends the framing before UpdateAspectRatio, so the camera angle
                // is back when the view's own proportions return.
                const ShotFraming framing(*viewport, viewAspect, aspectRatio);
                viewport->SetAspectRatio(aspectRatio);
                scene->DrawGL();
            }
            viewport->UpdateAspectRatio();
            QImage grabbed = readViewFramebuffer(widget);
            // The direct read fails for a multisampled view; Qt's grab, which paints the widget
            // again, is the second choice.
            if (grabbed.isNull())
                grabbed = widget->grabFramebuffer();
            // The grab may have changed the current context, and the restoring below needs the
            // widget's.
            widget->MakeCurrent();
            if (!grabbed.isNull() && aspectRatio > 0.0) {
                const int height = grabbed.height();
                // The view's framebuffer has the view's shape, though the picture was drawn for
                // aspectRatio, so the width is corrected first: 1600 x 1000 with aspectRatio 2
                // becomes 2000 x 1000. That is then fitted into the size, say 400 x 200, and the
                // last scaling makes up any difference from the exact size.
                grabbed = grabbed.scaled(static_cast<int>(height * aspectRatio), height, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
                grabbed = grabbed.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                image = grabbed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } else if (!grabbed.isNull()) {
                image = grabbed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("makeScreenshot: %1").arg(QString::fromUtf8(e.what())));
        // A picture cut short by an error is not handed out.
        image = QImage();
    }

    // The view goes back to its own background; a shot's image does not stay in it.
    try {
        // In a try block of its own, so the view is restored also after a failed shot, and an
        // error here does not lose a picture already made.
        if (imageLoaded)
            viewport->DeleteBackgroundImage();
        std::shared_ptr<LYR::RenderContainer> content = GetRenderContainer(MainContainer);
        if (content && content->GetShowState())
            updateBackground();
        else
            viewport->SetBackgroundColour(LYR::Color(108, 108, 108, 255));
        if (marker)
            marker->SetVisible(markerShown);
        viewport->UpdateProjectionMatrix();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("makeScreenshot: %1").arg(QString::fromUtf8(e.what())));
    }
    // The second way draws the shot into the view's own framebuffer, so the normal frame is
    // painted over it before returning.
    widget->repaint();
    return image;
}

LYR_OBJECT_IMPL(GrGraphicsScene)
