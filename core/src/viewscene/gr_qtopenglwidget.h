#pragma once

// A QOpenGLWidget that is also a library object and owns a context shell: through the shell the
// rendering library draws into the widget's OpenGL context. The shell is made once the widget's
// window exists and remade when the widget moves to another top-level window (unless contexts
// are shared application-wide). GUI thread only.

#include <QOpenGLWidget>

#include "corelib/kernel/lyr_object.h"

namespace LYR {
namespace QtLyrix {

class QtOpenGLContextShell;
class QtOpenGLWidgetPrivate;

class QtOpenGLWidget : public QOpenGLWidget, public Object
{
    Q_OBJECT
    LYR_OBJECT(QtOpenGLWidget, Object)
    LYR_SLOT("void updateWidget()", updateWidget)

public:
    explicit QtOpenGLWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QtOpenGLWidget() override;
    QtOpenGLWidget(const QtOpenGLWidget&) = delete;
    QtOpenGLWidget& operator=(const QtOpenGLWidget&) = delete;

    // Make the shell current or release it; nothing before the shell exists.
    void MakeCurrent();
    void DoneCurrent();
    // QWidget::update, for library connections.
    void updateWidget();

    // Null until the widget is initialised.
    [[nodiscard]] QtOpenGLContextShell* contextShell() const;
    [[nodiscard]] bool isInitialized() const;

protected:
    // For derived classes that bring their own private part (owned from here on).
    QtOpenGLWidget(QtOpenGLWidgetPrivate* d, QWidget* parent, Qt::WindowFlags flags);

    bool event(QEvent* e) override;
    void initializeGL() override;
    void resizeEvent(QResizeEvent* e) override;

    [[nodiscard]] QtOpenGLWidgetPrivate* lyr_d() const { return m_lyrD; }

private:
    friend class QtOpenGLWidgetPrivate;
    QtOpenGLWidgetPrivate* m_lyrD;
};

} // namespace QtLyrix
} // namespace LYR
