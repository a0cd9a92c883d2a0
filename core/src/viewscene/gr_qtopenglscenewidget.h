#pragma once

// A self-contained 3D widget: it owns a graphics-scene engine (its engine thread runs from the
// widget's construction on), draws the engine's scene, and orbits (left button), pans (middle
// button) and zooms (wheel) the camera when those switches are on. All switches are off at first.
// GUI thread only.

#include "viewscene/gr_qtopenglwidget.h"

namespace LYR {

class Camera;
class GraphicsScene;
class GraphicsSceneEngine;
class Light;
class ObjectPickSelection;
class SceneContent;
class Viewport;

namespace QtLyrix {

class QtOpenGLSceneWidgetPrivate;

class QtOpenGLSceneWidget : public QtOpenGLWidget
{
    Q_OBJECT
    LYR_OBJECT(QtOpenGLSceneWidget, QtOpenGLWidget)

public:
    explicit QtOpenGLSceneWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QtOpenGLSceneWidget() override;

    void SetPanEnabled(bool enabled);
    void SetOrbitEnabled(bool enabled);
    void SetZoomEnabled(bool enabled);
    [[nodiscard]] bool IsPanEnabled() const;
    [[nodiscard]] bool IsOrbitEnabled() const;
    [[nodiscard]] bool IsZoomEnabled() const;

    [[nodiscard]] GraphicsSceneEngine* GetEngine() const;
    [[nodiscard]] GraphicsScene* GetGraphicsScene() const;
    [[nodiscard]] Viewport* GetViewport() const;
    [[nodiscard]] Camera* GetCamera() const;
    [[nodiscard]] Light* GetMainLight() const;
    [[nodiscard]] SceneContent* GetSceneContent() const;
    [[nodiscard]] ObjectPickSelection* GetObjectPickSelection() const;

    // A draw request (type 27) repaints the widget before it returns.
    bool OnEvent(ProcessEvent* event) override;

protected:
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] QtOpenGLSceneWidgetPrivate* d() const;
};

} // namespace QtLyrix
} // namespace LYR
