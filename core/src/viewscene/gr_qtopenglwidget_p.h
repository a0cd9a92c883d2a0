#pragma once

#include "viewscene/gr_qtopenglwidget.h"

namespace LYR {
namespace QtLyrix {

class QtOpenGLWidgetPrivate
{
public:
    explicit QtOpenGLWidgetPrivate(QtOpenGLWidget* owner) : m_owner(owner) {}
    virtual ~QtOpenGLWidgetPrivate();
    QtOpenGLWidgetPrivate(const QtOpenGLWidgetPrivate&) = delete;
    QtOpenGLWidgetPrivate& operator=(const QtOpenGLWidgetPrivate&) = delete;

    // Makes the shell and makes it current; nothing once initialised.
    virtual void Initialize();
    // Initialize, when the widget has a size and its window a native window.
    void TryInitialize();
    // Deletes the shell; the widget is uninitialised again.
    void Reset();
    // Draws a frame now: paintGL with the shell current, then the context's buffers swapped.
    void Render();
    // Posts one UpdateRequest to the widget unless one is still pending.
    void ScheduleUpdate();

    QtOpenGLWidget* m_owner;
    bool m_initialised = false;
    bool m_updatePending = false;
    QtOpenGLContextShell* m_shell = nullptr;
};

} // namespace QtLyrix
} // namespace LYR
