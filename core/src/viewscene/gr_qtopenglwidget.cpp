/*
 * Ties the library's context shell to the life of a QOpenGLWidget. The shell is made at the first
 * show or initializeGL that finds a native window, and is dropped and remade when Qt gives the
 * widget a new context. The shell pointer and m_initialised change together in Initialize and
 * Reset, so a caller may test either one.
 */
#include "viewscene/gr_qtopenglwidget.h"

#include "viewscene/gr_qtopenglcontext.h"
#include "viewscene/gr_qtopenglwidget_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QWindow>

namespace LYR {
namespace QtLyrix {

// ---- QtOpenGLWidgetPrivate -----------------------------------------------------------------

QtOpenGLWidgetPrivate::~QtOpenGLWidgetPrivate()
{
    delete m_shell;
}

void QtOpenGLWidgetPrivate::Initialize()
{
    if (m_initialised)
        return;
    m_shell = new QtOpenGLContextShell(m_owner);
    m_shell->MakeCurrent();
    m_initialised = true;
}

void QtOpenGLWidgetPrivate::TryInitialize()
{
    // Both conditions can fail at an early show, before layout or before the window is native.
    // Nothing is lost then: initializeGL or a later show tries again.
    if (!m_owner->size().isEmpty() && m_owner->window()->windowHandle())
        Initialize();
}

void QtOpenGLWidgetPrivate::Reset()
{
    delete m_shell;
    m_shell = nullptr;
    m_initialised = false;
}

void QtOpenGLWidgetPrivate::Render()
{
    QOpenGLContext* context = m_owner->context();
    if (!context)
        return;
    if (m_shell)
        m_shell->MakeCurrent();
    m_owner->paintGL();
    context->swapBuffers(context->surface());
}

void QtOpenGLWidgetPrivate::ScheduleUpdate()
{
    // Requests made before the posted event is handled collapse into one; event() clears the flag.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QCoreApplication::postEvent(m_owner, new QEvent(QEvent::UpdateRequest));
}

// ---- QtOpenGLWidget ------------------------------------------------------------------------

QtOpenGLWidget::QtOpenGLWidget(QWidget* parent, Qt::WindowFlags flags)
    : QtOpenGLWidget(nullptr, parent, flags)
{
}

// Without a private part from a derived class a plain one is made, so m_lyrD is not null
// afterwards. The widget deletes it in either case.
QtOpenGLWidget::QtOpenGLWidget(QtOpenGLWidgetPrivate* d, QWidget* parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), Object(String()), m_lyrD(d ? d : new QtOpenGLWidgetPrivate(this))
{
}

QtOpenGLWidget::~QtOpenGLWidget()
{
    delete m_lyrD;
}

void QtOpenGLWidget::MakeCurrent()
{
    if (m_lyrD->m_shell)
        m_lyrD->m_shell->MakeCurrent();
}

void QtOpenGLWidget::DoneCurrent()
{
    if (m_lyrD->m_shell)
        m_lyrD->m_shell->DoneCurrent();
}

void QtOpenGLWidget::updateWidget()
{
    update();
}

QtOpenGLContextShell* QtOpenGLWidget::contextShell() const
{
    return m_lyrD->m_shell;
}

bool QtOpenGLWidget::isInitialized() const
{
    return m_lyrD->m_initialised;
}

bool QtOpenGLWidget::event(QEvent* e)
{
    const bool result = QOpenGLWidget::event(e);
    switch (e->type()) {
    case QEvent::Show:
        if (!m_lyrD->m_initialised)
            m_lyrD->TryInitialize();
        break;
    case QEvent::UpdateRequest:
        // Only a request posted by ScheduleUpdate is turned into update(); an UpdateRequest from
        // elsewhere keeps the result of the base class.
        if (m_lyrD->m_updatePending) {
            update();
            m_lyrD->m_updatePending = false;
            return true;
        }
        break;
    case QEvent::WindowChangeInternal:
        // Qt has made the widget a new context: the shell's function lists name the old one.
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
            if (m_lyrD->m_initialised)
                m_lyrD->Reset();
            m_lyrD->TryInitialize();
        }
        break;
    default:
        break;
    }
    return result;
}

void QtOpenGLWidget::resizeEvent(QResizeEvent* e)
{
    // Before the layout has given the view a size, Qt would make a framebuffer object of no size,
    // which is incomplete; the first real size (or the show) makes it.
    if (e->size().isEmpty())
        return;
    QOpenGLWidget::resizeEvent(e);
}

void QtOpenGLWidget::initializeGL()
{
    if (!m_lyrD->m_initialised && window()->windowHandle())
        m_lyrD->Initialize();
}

LYR_OBJECT_IMPL(QtOpenGLWidget)

} // namespace QtLyrix
} // namespace LYR
