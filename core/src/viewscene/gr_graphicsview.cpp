#include "viewscene/gr_graphicsview.h"

#include "services/gr_options.h"
#include "viewdocument/gr_object.h"
#include "viewactions/gr_actiondefault.h"
#include "vieweditor/gr_editordocument.h"
#include "services/vlog.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include "viewactions/gr_actionbase.h"
#include "viewer/lyr_eventhandler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QWindow>

#include <cmath>
#include <exception>

namespace Viewer {

bool ExportCommentData::IsValidPosition() const
{
    return cameraPosition != MbCartPoint3D::origin;
}

bool ExportCommentData::IsValidTarget() const
{
    return cameraTarget != MbCartPoint3D::origin;
}

bool ExportCommentData::IsValidUpVector() const
{
    return !(cameraUp.Length() <= Math::lengthEpsilon) && std::isfinite(cameraUp.Length());
}

} // namespace Viewer

namespace {

bool queryOpenGl21()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat format = context.format();
    const bool ok = format.renderableType() != QSurfaceFormat::OpenGLES &&
                    (format.majorVersion() > 2 || (format.majorVersion() == 2 && format.minorVersion() >= 1));
    context.doneCurrent();
    if (!ok)
        VLOG_HERE().level4(QStringLiteral("OpenGL 2.1 is not available: the views stay unpainted"));
    return ok;
}

} // namespace

GrGraphicsView::GrGraphicsView(QWidget* parent) : QGraphicsView(parent) {}

GrGraphicsView::~GrGraphicsView()
{
    VLOG_HERE().level0(QString());
    // The tools stop while view, scene and editor are whole: a tool's stop reaches them all.
    try {
        if (GrGraphicsScene* graphic = graphicScene())
            graphic->stopTools();
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("~GrGraphicsView: a tool failed to stop"));
    }
    // A scene of this view goes while the view is still whole: stopping its tools reaches back
    // through the editor to the view, which must not be half destroyed by then.
    for (GrGraphicsScene* scene : findChildren<GrGraphicsScene*>(QString(), Qt::FindDirectChildrenOnly))
        delete scene;
}

bool GrGraphicsView::hasOpenGl21()
{
    static const bool present = queryOpenGl21();
    return present;
}

int GrGraphicsView::antialiasingSamples()
{
    const auto* performance =
        dynamic_cast<const PerformanceOption*>(ContainerOptions::instanceOpt()->option(PerformanceOption::nameOption()));
    return performance && performance->isAntialiasing() ? 4 : 0;
}

bool GrGraphicsView::init()
{
    if (m_initialized)
        return false;
    m_initialized = true;
    setAttribute(Qt::WA_MouseTracking);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QSurfaceFormat format;
    const auto* openGl =
        dynamic_cast<const OpenGlOption*>(ContainerOptions::instanceOpt()->option(OpenGlOption::nameOption()));
    if (openGl && !openGl->isVerticalSyncing())
        format.setSwapInterval(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(antialiasingSamples());
    // The renderer uses the fixed-function pipeline beside its programs.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);

    auto* widget = new LYR::QtLyrix::QtOpenGLWidget(nullptr);
    widget->setFormat(format);
    // The scene redraws the whole frame into the widget's buffer through the painter; the buffer
    // is kept between frames so that reading it back gives that frame, not a fresh clear.
    widget->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setViewport(widget);
    setFrameShape(QFrame::NoFrame);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_MouseTracking);
    return true;
}

void GrGraphicsView::createActionDefault(bool connectTree)
{
    GrGraphicsScene* scene = graphicScene();
    if (!scene || m_editor)
        return;
    m_editor = new EditorDocument(this, m_document);
    auto* widget = qobject_cast<QOpenGLWidget*>(viewport());
    scene->setEditor(m_editor);
    scene->SetDefaultAction(new ActionDefault(m_editor, widget ? widget->context() : nullptr));
    connect(scene, &GrGraphicsScene::signalChangeCursor, this,
            [this](const QCursor& cursor) { viewport()->setCursor(cursor); });
    if (connectTree)
        connect(scene, &GrGraphicsScene::signalTreeShowHideChanged, m_editor,
                &EditorDocument::slotTreeShowHideChanged, Qt::DirectConnection);
}

bool GrGraphicsView::embeded() const
{
    return false;
}

GrGraphicsScene* GrGraphicsView::graphicScene() const
{
    return qobject_cast<GrGraphicsScene*>(scene());
}

bool GrGraphicsView::isActiveView() const
{
    if (embeded())
        return true;
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return true;
    const QMdiSubWindow* current = area->currentSubWindow();
    return !current || current->widget() == this;
}

void GrGraphicsView::paintEvent(QPaintEvent* event)
{
    if (!isActiveView() || !hasOpenGl21())
        return;
    if (auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(viewport())) {
        widget->MakeCurrent();
        // The widget makes its context at its first show, after the view's show event, and a
        // resize may come while another context is current: here the context is the view's.
        if (GrGraphicsScene* scene = graphicScene(); scene && widget->context()) {
            if (!scene->contextGL())
                scene->setContextGL(widget->context());
            scene->setSceneAndViewportRect(rect());
        }
    }
    QGraphicsView::paintEvent(event);
}

void GrGraphicsView::showEvent(QShowEvent* event)
{
    const QWidget* top = window();
    if (!m_initialized && !size().isEmpty() && top && top->windowHandle() && top->internalWinId())
        init();
    auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(viewport());
    if (GrGraphicsScene* scene = graphicScene(); widget && scene) {
        widget->MakeCurrent();
        scene->setContextGL(widget->context());
        scene->setSceneAndViewportRect(rect());
    }
    QGraphicsView::showEvent(event);
}

void GrGraphicsView::resizeEvent(QResizeEvent* event)
{
    if (GrGraphicsScene* scene = graphicScene())
        scene->setSceneAndViewportRect(rect());
    QGraphicsView::resizeEvent(event);
}

bool GrGraphicsView::viewportEvent(QEvent* event)
{
    // The scroll area resizes an OpenGL viewport's framebuffer object itself: while the layout
    // has not given the viewport a size, that object would be incomplete. The first real size
    // makes it.
    if (event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->size().isEmpty())
        return false;
    return QGraphicsView::viewportEvent(event);
}

bool GrGraphicsView::event(QEvent* event)
{
    // A closed view's tools, restarted while it goes, say nothing more to the window around it.
    if (event->type() == QEvent::StatusTip && m_closed) {
        event->accept();
        return true;
    }
    return QGraphicsView::event(event);
}

void GrGraphicsView::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    viewport()->repaint();
}

void GrGraphicsView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    m_closed = true;
    if (auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(viewport()))
        widget->MakeCurrent();
    if (GrGraphicsScene* scene = graphicScene())
        scene->prepareDelete();
}

GrGraphicsViewEmbeded::GrGraphicsViewEmbeded(QWidget* parent) : GrGraphicsView(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
}

bool GrGraphicsViewEmbeded::embeded() const
{
    return true;
}

namespace {

// The view's current tool as the channel's tool; null when it is not one. The guard keeps a tool
// that the host replaces meanwhile alive until the call returns.
template <class Call>
void callCurrentTool(GrGraphicsScene* scene, const Call& call, const char* what)
{
    LYR::EventHandler* handler = scene ? scene->GetEventHandler() : nullptr;
    if (!handler)
        return;
    const LYR::EventHandler::CallGuard guard(handler);
    auto* tool = dynamic_cast<ActionBase*>(handler->GetCurrentAction());
    if (!tool)
        return;
    try {
        call(tool);
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("%1: unknown exception").arg(QLatin1String(what)));
    }
}

} // namespace

GrGraphicsViewEmbeded::ReplyScope::ReplyScope(GrGraphicsViewEmbeded* view) : m_view(view)
{
    if (m_view)
        ++m_view->m_replyDepth;
}

GrGraphicsViewEmbeded::ReplyScope::~ReplyScope()
{
    if (m_view)
        --m_view->m_replyDepth;
}

void GrGraphicsViewEmbeded::requestCommandJSON(const QString& request)
{
    if (m_replyDepth > 1) {
        VLOG_HERE().level0(QStringLiteral("RequestCommandJSON queued: %1").arg(logSafeText(request)));
        QMetaObject::invokeMethod(
            this, [this, request] { requestCommandJSON(request); }, Qt::QueuedConnection);
        return;
    }
    VLOG_HERE().level0(QStringLiteral("RequestCommandJSON: %1").arg(logSafeText(request)));
    // Parse errors are not reported: the tools find no "id" in an empty object.
    const QJsonDocument document = QJsonDocument::fromJson(request.toUtf8());
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    callCurrentTool(
        graphicScene(), [&object](ActionBase* tool) { tool->requestCommandJSON(object); }, "requestCommandJSON");
}

void GrGraphicsViewEmbeded::acceptExternalData(const Viewer::ExportData* data)
{
    callCurrentTool(
        graphicScene(), [data](ActionBase* tool) { tool->acceptExternalData(data); }, "acceptExternalData");
}

GrGraphicsScene* GrGraphicsViewEmbeded::crateScene()
{
    return new GrGraphicsScene({}, this, false);
}
