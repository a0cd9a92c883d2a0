/*
 * Runs an OpenGL context through the window's draw cycle. BeginDraw gets the context ready through
 * Initialize and records the result in m_drawing; OnDrawEvent and Flush act only while that flag
 * is set, so the order has to be BeginDraw, draw event, Flush. A resize goes through Initialize
 * too, and one that finds no usable context is remembered in m_resizeSkipped and delivered by a
 * later BeginDraw.
 */
#include "viewer/lyr_openglwindow.h"
#include "viewer/lyr_openglwindow_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontext.h"

namespace LYR {

OpenGLWindowPrivate::OpenGLWindowPrivate() = default;

OpenGLWindowPrivate::~OpenGLWindowPrivate() = default;

// Works in three stages: the context object is built once, Create is repeated while the context is
// invalid, and MakeCurrent runs at each call. A failure in either later stage is reported and
// returns false, leaving the object in place for the next attempt.
bool OpenGLWindowPrivate::Initialize()
{
    OpenGLWindow* q = GetOpenGLWindow();
    if (!m_context) {
        m_context = std::make_shared<OpenGLContext>();
        // Share context and format are handed over before Create, which needs both. This happens
        // only when the object is built, so a share context stored in m_shareContext afterwards is
        // not picked up here.
        m_context->SetShareContext(m_shareContext);
        RenderingAreaFormat format;
        format.SetSamples(4);
        format.SetDepthBufferSize(24);
        format.SetStencilBufferSize(8);
        format.SetSwapInterval(0);
        m_context->SetFormat(format);
    }
    // A context that could not be made is tried again at each call: the hooks would otherwise run
    // without a current context and throw through the event loop.
    if (!m_context->IsValid() && !m_context->Create()) {
        Bugcheck::debugger("OpenGLWindow::StartDraw: Failed to create context", __FILE__, __LINE__);
        return false;
    }
    if (!q->GetHandle() || !m_context->MakeCurrent(q)) {
        Bugcheck::debugger("OpenGLWindow::StartDraw: Failed to make context current", __FILE__, __LINE__);
        return false;
    }
    // The flag is set before the hook runs, so an InitOpenGL that leads back into Initialize is
    // not started a second time.
    if (!m_initialized) {
        m_initialized = true;
        q->InitOpenGL();
    }
    return true;
}

void OpenGLWindowPrivate::BeginDraw(const Region&)
{
    OpenGLWindow* q = GetOpenGLWindow();
    m_drawing = Initialize();
    // A skipped resize is delivered before the draw event, with the window's present size, so
    // several skipped resizes end in one ResizeOpenGL call.
    if (m_drawing && m_resizeSkipped) {
        m_resizeSkipped = false;
        q->ResizeOpenGL(Size(q->Window::GetWidth(), q->Window::GetHeight()));
    }
    // The next update redraws the whole window.
    m_dirtyRegion += Region(0, 0, q->Window::GetWidth(), q->Window::GetHeight());
}

void OpenGLWindowPrivate::Flush(const Region&)
{
    if (!m_drawing)
        return;
    // Cleared before the swap and the signal, so a Flush reached from a connected slot returns at
    // once instead of swapping again.
    m_drawing = false;
    OpenGLWindow* q = GetOpenGLWindow();
    m_context->SwapBuffers(q);
    q->sigOpenGLSwapped();
}

// ---------------------------------------------------------------------------------------

OpenGLWindow::OpenGLWindow(Window* parent) : OpenGLWindow(*new OpenGLWindowPrivate, parent)
{
    // The delegated constructor has already set the area type and geometry. Virtual calls made
    // from here stop at OpenGLWindow's versions, because a subclass is not constructed yet.
    Create();
}

OpenGLWindow::OpenGLWindow(OpenGLWindowPrivate& d, Window* parent) : DrawDeviceWindow(d, parent)
{
    SetRenderingAreaType(OpenGLArea);
    // The corners span 650 - 10 = 640 by 490 - 10 = 480.
    d.m_geometry = IntRect(IntPoint(10, 10), IntPoint(650, 490));
}

OpenGLWindow::~OpenGLWindow()
{
    OpenGLWindowPrivate& d = lyr_d();
    if (d.m_context && d.m_context->IsValid()) {
        // An exception leaving a destructor would end the process, so a failed release is only
        // reported.
        try {
            if (GetHandle())
                d.m_context->MakeCurrent(this);
            d.m_context->DoneCurrent();
        } catch (...) {
            Bugcheck::debugger("OpenGLWindow: releasing the context failed", __FILE__, __LINE__);
        }
    }
    // Dropped here, before the base class destructors take the window apart.
    d.m_context.reset();
}

void OpenGLWindow::MakeCurrent()
{
    OpenGLWindowPrivate& d = lyr_d();
    if (d.m_context && d.m_context->IsValid() && GetHandle())
        d.m_context->MakeCurrent(this);
}

void OpenGLWindow::DoneCurrent()
{
    OpenGLWindowPrivate& d = lyr_d();
    if (d.m_context && d.m_context->IsValid())
        d.m_context->DoneCurrent();
}

bool OpenGLWindow::IsValid() const
{
    const OpenGLWindowPrivate& d = lyr_d();
    return d.m_context && d.m_context->IsValid();
}

OpenGLContext* OpenGLWindow::GetContext() const
{
    return lyr_d().m_context.get();
}

void OpenGLWindow::InitOpenGL() {}

void OpenGLWindow::DrawOpenGL() {}

void OpenGLWindow::ResizeOpenGL(const Size&) {}

void OpenGLWindow::OnResizeEvent(ResizeEvent*)
{
    OpenGLWindowPrivate& d = lyr_d();
    if (!d.Initialize()) {
        d.m_resizeSkipped = true; // told at the first draw that has the context
        return;
    }
    d.m_resizeSkipped = false;
    // Clearing the flag first keeps BeginDraw from repeating this resize. The size comes from the
    // window, not from the event.
    ResizeOpenGL(Size(Window::GetWidth(), Window::GetHeight()));
}

void OpenGLWindow::OnDrawEvent(DrawEvent*)
{
    if (lyr_d().m_drawing)
        DrawOpenGL();
}

void OpenGLWindow::sigOpenGLSwapped()
{
    lyr_Emit(&OpenGLWindow::sigOpenGLSwapped);
}

OpenGLWindowPrivate& OpenGLWindow::lyr_d()
{
    // The cast holds because both constructors pass an OpenGLWindowPrivate down to the base.
    return static_cast<OpenGLWindowPrivate&>(DrawDeviceWindow::lyr_d());
}

const OpenGLWindowPrivate& OpenGLWindow::lyr_d() const
{
    return static_cast<const OpenGLWindowPrivate&>(DrawDeviceWindow::lyr_d());
}

LYR_OBJECT_IMPL(OpenGLWindow)

} // namespace LYR
