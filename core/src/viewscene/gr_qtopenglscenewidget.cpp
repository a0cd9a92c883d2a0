/*
 * Shows one graphics scene in a Qt widget and turns mouse drags and wheel steps into camera moves.
 * The private part holds the engine from construction on, so the switches and accessors work
 * before there is an OpenGL context; its Initialize later adds the context shell, the light, the
 * event converter and the two drag processes. A press then starts a process, moves feed it, and
 * the release ends it and clears the coarse drawing flags. Painting does nothing until the shell
 * exists.
 */
#include "viewscene/gr_qtopenglscenewidget.h"

#include "viewscene/gr_qtconvertereventlistener.h"
#include "viewscene/gr_qtopenglcontext.h"
#include "viewscene/gr_qtopenglwidget_p.h"
#include "services/vlog.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_processmanager.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_light.h"

#include <exception>

namespace LYR {
namespace QtLyrix {

// Keeps two levels of readiness: the inherited m_initialised for the context shell, which can be
// made again, and m_sceneInitialised for the scene set-up, which is done once in the widget's
// life. The engine is owned here and exists before either.
class QtOpenGLSceneWidgetPrivate : public QtOpenGLWidgetPrivate
{
public:
    explicit QtOpenGLSceneWidgetPrivate(QtOpenGLSceneWidget* owner)
        : QtOpenGLWidgetPrivate(owner), m_engine(new GraphicsSceneEngine())
    {
    }

    ~QtOpenGLSceneWidgetPrivate() override
    {
        // The shell first, then the engine (its thread is joined), then the converter.
        delete m_shell;
        // The base destructor deletes m_shell as well, so it must find null here.
        m_shell = nullptr;
        delete m_engine;
        delete m_converter;
    }

    void Initialize() override;

    [[nodiscard]] GraphicsScene* Scene() const { return m_engine->GetGraphicsScene(); }

    GraphicsSceneEngine* m_engine;
    QtConverterEventListener* m_converter = nullptr;
    bool m_pan = false;
    bool m_orbit = false;
    bool m_zoom = false;
    bool m_sceneInitialised = false;
};

void QtOpenGLSceneWidgetPrivate::Initialize()
{
    if (m_initialised)
        return;
    QtOpenGLWidgetPrivate::Initialize();
    // After a Reset the base flag was false again and the shell has just been remade, but the
    // engine, light, converter and processes are still in place. This test keeps them from being
    // set up twice.
    if (m_sceneInitialised)
        return;
    m_owner->setAttribute(Qt::WA_MouseTracking);
    m_owner->setAttribute(Qt::WA_Hover);
    m_engine->Initialize();
    GraphicsScene* scene = Scene();
    scene->InitializeGL();
    Light* light = scene->GetMainLight();
    light->SetDoubleSided(false);
    light->SetType(Light::DirectionalLight);
    light->SetPosition(1.0F, 1.0F, 1.0F);
    m_converter = new QtConverterEventListener(m_owner);
    m_converter->SetTarget(scene);
    scene->AddProcess(new PrCameraOrbit(scene->GetViewport()), ProcessManager::OrbitProcess);
    scene->AddProcess(new PrCameraPan(scene->GetViewport()), ProcessManager::PanProcess);
    m_sceneInitialised = true;
    // Shown before it could initialise (an empty size at its first show).
    if (m_owner->isVisible())
        m_engine->PreparingToDisplay();
}

QtOpenGLSceneWidget::QtOpenGLSceneWidget(QWidget* parent, Qt::WindowFlags flags)
    : QtOpenGLWidget(new QtOpenGLSceneWidgetPrivate(this), parent, flags)
{
}

QtOpenGLSceneWidget::~QtOpenGLSceneWidget() = default;

QtOpenGLSceneWidgetPrivate* QtOpenGLSceneWidget::d() const
{
    return static_cast<QtOpenGLSceneWidgetPrivate*>(lyr_d());
}

void QtOpenGLSceneWidget::SetPanEnabled(bool enabled)
{
    d()->m_pan = enabled;
}

void QtOpenGLSceneWidget::SetOrbitEnabled(bool enabled)
{
    d()->m_orbit = enabled;
}

void QtOpenGLSceneWidget::SetZoomEnabled(bool enabled)
{
    d()->m_zoom = enabled;
}

bool QtOpenGLSceneWidget::IsPanEnabled() const
{
    return d()->m_pan;
}

bool QtOpenGLSceneWidget::IsOrbitEnabled() const
{
    return d()->m_orbit;
}

bool QtOpenGLSceneWidget::IsZoomEnabled() const
{
    return d()->m_zoom;
}

GraphicsSceneEngine* QtOpenGLSceneWidget::GetEngine() const
{
    return d()->m_engine;
}

GraphicsScene* QtOpenGLSceneWidget::GetGraphicsScene() const
{
    return d()->Scene();
}

Viewport* QtOpenGLSceneWidget::GetViewport() const
{
    return d()->Scene()->GetViewport();
}

Camera* QtOpenGLSceneWidget::GetCamera() const
{
    return d()->m_engine->GetCamera();
}

Light* QtOpenGLSceneWidget::GetMainLight() const
{
    return d()->Scene()->GetMainLight();
}

SceneContent* QtOpenGLSceneWidget::GetSceneContent() const
{
    return d()->Scene()->GetSceneContent();
}

ObjectPickSelection* QtOpenGLSceneWidget::GetObjectPickSelection() const
{
    return d()->m_engine->GetObjectPickSelection();
}

bool QtOpenGLSceneWidget::OnEvent(ProcessEvent* event)
{
    if (event->GetType() == ProcessEvent::Draw)
        repaint();
    return QtOpenGLWidget::OnEvent(event);
}

void QtOpenGLSceneWidget::paintGL()
{
    QtOpenGLContextShell* shell = contextShell();
    if (!shell)
        return;
    try {
        shell->MakeCurrent();
        d()->Scene()->DrawGL();
        shell->DoneCurrent();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("paintGL: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("paintGL: unknown exception"));
    }
}

void QtOpenGLSceneWidget::resizeGL(int w, int h)
{
    QOpenGLWidget::resizeGL(w, h);
    QtOpenGLContextShell* shell = contextShell();
    if (!shell)
        return;
    shell->MakeCurrent();
    // The viewport is sized only when this widget's shell really is the library's current context,
    // so the new size cannot go to another view's context.
    if (OpenGLContextInterface::GetCurrentContext() == shell) {
        if (Viewport* viewport = GetViewport()) {
            viewport->SetDevicePixelRatio(devicePixelRatioF());
            viewport->SetSizeViewport(w, h, true);
        }
    }
}

void QtOpenGLSceneWidget::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // Before the scene is initialised the engine has nothing to display yet.
    if (d()->m_sceneInitialised)
        d()->m_engine->PreparingToDisplay();
    d()->ScheduleUpdate();
}

void QtOpenGLSceneWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}

void QtOpenGLSceneWidget::mousePressEvent(QMouseEvent* event)
{
    GraphicsScene* scene = d()->Scene();
    ProcessManager* processes = scene->GetProcessManager();
    // A second button pressed during a drag ends the running process first, so two never run
    // together. If the switch for the new button is off, the press then starts nothing.
    if (processes->IsExistActiveProcess())
        processes->DeactivateProcess();
    CameraEvent cameraEvent(event->pos().x(), event->pos().y());
    if (event->button() == Qt::LeftButton && d()->m_orbit)
        scene->ActivateProcess(ProcessManager::OrbitProcess, &cameraEvent);
    else if (event->button() == Qt::MiddleButton && d()->m_pan)
        scene->ActivateProcess(ProcessManager::PanProcess, &cameraEvent);
}

void QtOpenGLSceneWidget::mouseMoveEvent(QMouseEvent* event)
{
    GraphicsScene* scene = d()->Scene();
    if (!scene->GetProcessManager()->IsExistActiveProcess())
        return;
    CameraEvent cameraEvent(event->pos().x(), event->pos().y());
    scene->MoveActivateProcess(&cameraEvent);
    // Cheaper drawing while the drag lasts. The flags are global, not this widget's own, so they
    // hold for other views too until mouseReleaseEvent clears them.
    GlobalFlags::SetPixelCulling(true);
    GlobalFlags::SetHideEdges(true);
    update();
}

void QtOpenGLSceneWidget::mouseReleaseEvent(QMouseEvent*)
{
    GraphicsScene* scene = d()->Scene();
    if (scene->GetProcessManager()->IsExistActiveProcess())
        scene->DeactivateProcess();
    GlobalFlags::SetPixelCulling(false);
    GlobalFlags::SetHideEdges(false);
    update();
}

void QtOpenGLSceneWidget::wheelEvent(QWheelEvent* event)
{
    // Only a vertical turn zooms; a horizontal scroll and the zero deltas of touchpad phases do
    // nothing.
    const int delta = event->angleDelta().y();
    if (!d()->m_zoom || delta == 0)
        return;
    // The two factors are reciprocal (1.28 * 0.78125 = 1), so one step forward and one back return
    // to the starting zoom. Only the sign of delta counts: 120 and 240 zoom by the same amount.
    if (Camera* camera = GetCamera())
        camera->SetZoom(delta > 0 ? 1.28 : 0.78125);
    update();
}

LYR_OBJECT_IMPL(QtOpenGLSceneWidget)

} // namespace QtLyrix
} // namespace LYR
