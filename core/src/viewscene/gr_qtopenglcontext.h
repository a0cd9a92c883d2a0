#pragma once

// The rendering library's OpenGL context interface over Qt's contexts: QtOpenGLContextShell
// stands for the context of a QOpenGLWidget, QtOpenGLContext is a QOpenGLContext that draws on
// a QWindow. Making either current through these classes makes it the library's current context
// on the calling thread. GUI thread only.

#include <QOpenGLContext>

#include "opengl/lyr_openglcontextinterface.h"
#include "viewer/lyr_renderingareaformat.h"

class QOpenGLWidget;
class QWindow;

namespace LYR {

class OpenGLContextContainer;

namespace QtLyrix {

class QtOpenGLExtraFunctionList;
class QtOpenGLFunctionList;

class QtOpenGLContextShell : public OpenGLContextInterface
{
public:
    // `widget` must not be null and must outlive the shell.
    explicit QtOpenGLContextShell(QOpenGLWidget* widget);
    ~QtOpenGLContextShell() override;
    QtOpenGLContextShell(const QtOpenGLContextShell&) = delete;
    QtOpenGLContextShell& operator=(const QtOpenGLContextShell&) = delete;

    using OpenGLContextInterface::MakeCurrent;
    // True only when the widget's context is current afterwards; the function lists are made
    // at the first success.
    bool MakeCurrent() override;
    // Nothing while any Qt context is current on the thread (as inside paintGL), so the widget's
    // context and the library's current context stay; otherwise releases the widget's context.
    void DoneCurrent() override;
    // Null before the first successful MakeCurrent.
    [[nodiscard]] OpenGLFunctionListInterface* GetFunctionList() const override;
    [[nodiscard]] OpenGLExtraFunctionListInterface* GetExtraFunctionList() const override;
    [[nodiscard]] GLFunctionPointer GetProcAddress(const std::string& name) const override;
    [[nodiscard]] bool IsValid() const override;
    // The widget's own framebuffer while its context is current.
    [[nodiscard]] unsigned GetDefaultFrameBufferObject() const override;
    [[nodiscard]] OpenGLContextContainer* GetContextContainer() const override;
    [[nodiscard]] bool IsOpenGLES() const override;

    [[nodiscard]] QOpenGLWidget* widget() const { return m_widget; }

private:
    QOpenGLWidget* m_widget;
    RenderingAreaFormat m_format;
    OpenGLContextContainer* m_container;
    QtOpenGLFunctionList* m_functions = nullptr;
    QtOpenGLExtraFunctionList* m_extraFunctions = nullptr;
};

class QtOpenGLContext : public QOpenGLContext, public OpenGLContextInterface
{
    Q_OBJECT

public:
    // Does not create the native context: call QOpenGLContext::create (with the format set
    // through setFormat) before MakeCurrent. `window` may be null.
    QtOpenGLContext(QWindow* window, RenderingAreaFormat format);
    ~QtOpenGLContext() override;
    QtOpenGLContext(const QtOpenGLContext&) = delete;
    QtOpenGLContext& operator=(const QtOpenGLContext&) = delete;

    using OpenGLContextInterface::MakeCurrent;
    using OpenGLContextInterface::SwapBuffers;
    bool MakeCurrent() override;
    void DoneCurrent() override;
    void SwapBuffers() override;
    // The format given at construction.
    [[nodiscard]] RenderingAreaFormat GetFormat() override;
    [[nodiscard]] OpenGLFunctionListInterface* GetFunctionList() const override;
    [[nodiscard]] OpenGLExtraFunctionListInterface* GetExtraFunctionList() const override;
    [[nodiscard]] GLFunctionPointer GetProcAddress(const std::string& name) const override;
    [[nodiscard]] bool IsValid() const override;
    [[nodiscard]] unsigned GetDefaultFrameBufferObject() const override;
    [[nodiscard]] OpenGLContextContainer* GetContextContainer() const override;
    [[nodiscard]] bool IsOpenGLES() const override;

    [[nodiscard]] QWindow* window() const { return m_window; }

private:
    QWindow* m_window;
    RenderingAreaFormat m_format;
    OpenGLContextContainer* m_container;
    QtOpenGLFunctionList* m_functions = nullptr;
    QtOpenGLExtraFunctionList* m_extraFunctions = nullptr;
};

} // namespace QtLyrix
} // namespace LYR
