/*
 * Keeps the library's current context in step with Qt's, for a widget's context and for one
 * drawing on a window. Both MakeCurrent methods let Qt switch first and call lyr_BecomeCurrent
 * only on success; it sets the shared static pointer, which DoneCurrent clears. Each object
 * creates a container, joins it in its constructor and leaves it in its destructor before its
 * function lists go. The remaining queries mostly pass to the Qt context.
 */
#include "viewscene/gr_qtopenglcontext.h"

#include "viewscene/gr_qtopenglfunctionlist.h"

#include <QOpenGLWidget>
#include <QWindow>

#include "opengl/lyr_openglcontextcontainer.h"

#include <utility>

namespace LYR {
namespace QtLyrix {

namespace {

// The library's current context becomes `context`; the function lists of `qtContext` are made
// at the first success. Resources released while none of the group was current go now.
template <class Context>
void lyr_BecomeCurrent(Context* context, QOpenGLContext* qtContext, OpenGLContextContainer* container,
                       QtOpenGLFunctionList*& functions, QtOpenGLExtraFunctionList*& extraFunctions)
{
    OpenGLContextInterface::m_pContextInterface = context;
    // Both lists are made together, so testing one is enough; the reference parameters store them
    // in the caller's members.
    if (!functions) {
        functions = new QtOpenGLFunctionList(qtContext->functions());
        extraFunctions = new QtOpenGLExtraFunctionList(qtContext->extraFunctions());
    }
    // Last, because freeing OpenGL resources needs a current context, and by now the pointer and
    // function lists are in place too.
    container->RunPendingDeletions(context);
}

GLFunctionPointer lyr_ProcAddress(const QOpenGLContext* context, const std::string& name)
{
    // A QOpenGLWidget has no context until it is initialized.
    if (!context)
        return nullptr;
    return reinterpret_cast<GLFunctionPointer>(context->getProcAddress(QByteArray(name.c_str())));
}

} // namespace

// ---- QtOpenGLContextShell ------------------------------------------------------------------

QtOpenGLContextShell::QtOpenGLContextShell(QOpenGLWidget* widget)
    : m_widget(widget), m_container(new OpenGLContextContainer())
{
    // The container is new, so the shell starts as its only member.
    m_container->AddContext(this);
}

QtOpenGLContextShell::~QtOpenGLContextShell()
{
    // The last removal deletes the container.
    m_container->RemoveContext(this);
    // Deleted after the removal, so GetFunctionList still answers while the container lets this
    // context go. Both are null if MakeCurrent never succeeded.
    delete m_functions;
    delete m_extraFunctions;
}

bool QtOpenGLContextShell::MakeCurrent()
{
    m_widget->makeCurrent();
    // The widget's makeCurrent returns nothing, so success is checked by comparing contexts; on
    // failure the library's pointer keeps its earlier value.
    QOpenGLContext* context = m_widget->context();
    if (!context || context != QOpenGLContext::currentContext())
        return false;
    lyr_BecomeCurrent(this, context, m_container, m_functions, m_extraFunctions);
    return true;
}

void QtOpenGLContextShell::DoneCurrent()
{
    if (QOpenGLContext::currentContext())
        return;
    m_widget->doneCurrent();
    m_pContextInterface = nullptr;
}

OpenGLFunctionListInterface* QtOpenGLContextShell::GetFunctionList() const
{
    return m_functions;
}

OpenGLExtraFunctionListInterface* QtOpenGLContextShell::GetExtraFunctionList() const
{
    return m_extraFunctions;
}

GLFunctionPointer QtOpenGLContextShell::GetProcAddress(const std::string& name) const
{
    return lyr_ProcAddress(m_widget->context(), name);
}

bool QtOpenGLContextShell::IsValid() const
{
    const QOpenGLContext* context = m_widget->context();
    return context && context->isValid();
}

unsigned QtOpenGLContextShell::GetDefaultFrameBufferObject() const
{
    const QOpenGLContext* context = m_widget->context();
    // Without a context the answer is 0, OpenGL's number for the window system's framebuffer.
    return context ? context->defaultFramebufferObject() : 0;
}

OpenGLContextContainer* QtOpenGLContextShell::GetContextContainer() const
{
    return m_container;
}

bool QtOpenGLContextShell::IsOpenGLES() const
{
    const QOpenGLContext* context = m_widget->context();
    return context && context->isOpenGLES();
}

// ---- QtOpenGLContext -----------------------------------------------------------------------

QtOpenGLContext::QtOpenGLContext(QWindow* window, RenderingAreaFormat format)
    : QOpenGLContext(nullptr), m_window(window), m_format(std::move(format)),
      m_container(new OpenGLContextContainer())
{
    m_container->AddContext(this);
}

QtOpenGLContext::~QtOpenGLContext()
{
    // The QOpenGLContext base is destroyed after this body, so the native context still exists
    // while the container is left.
    m_container->RemoveContext(this);
    delete m_functions;
    delete m_extraFunctions;
}

bool QtOpenGLContext::MakeCurrent()
{
    // Fails, for instance, when create() has not succeeded; the library's pointer and the lists
    // then stay as they were.
    if (!makeCurrent(m_window))
        return false;
    lyr_BecomeCurrent(this, this, m_container, m_functions, m_extraFunctions);
    return true;
}

// Unlike the shell's version, this does not look for a current context first, and it clears the
// pointer whichever context it named.
void QtOpenGLContext::DoneCurrent()
{
    doneCurrent();
    m_pContextInterface = nullptr;
}

void QtOpenGLContext::SwapBuffers()
{
    // Ends the frame; Qt asks for makeCurrent again before further drawing. With a null window Qt
    // only logs a warning.
    swapBuffers(m_window);
}

RenderingAreaFormat QtOpenGLContext::GetFormat()
{
    // A stored copy: a later setFormat or the format the driver grants does not change it.
    return m_format;
}

// Null until a MakeCurrent has succeeded, as is the extra list.
OpenGLFunctionListInterface* QtOpenGLContext::GetFunctionList() const
{
    return m_functions;
}

OpenGLExtraFunctionListInterface* QtOpenGLContext::GetExtraFunctionList() const
{
    return m_extraFunctions;
}

GLFunctionPointer QtOpenGLContext::GetProcAddress(const std::string& name) const
{
    return lyr_ProcAddress(this, name);
}

bool QtOpenGLContext::IsValid() const
{
    return isValid();
}

unsigned QtOpenGLContext::GetDefaultFrameBufferObject() const
{
    // Qt answers for the surface the context is current on, so MakeCurrent comes first.
    return defaultFramebufferObject();
}

OpenGLContextContainer* QtOpenGLContext::GetContextContainer() const
{
    return m_container;
}

bool QtOpenGLContext::IsOpenGLES() const
{
    return isOpenGLES();
}

} // namespace QtLyrix
} // namespace LYR
