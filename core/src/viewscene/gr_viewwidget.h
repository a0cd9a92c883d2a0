#pragma once

// A small preview: one geometry lit by a white light at (1, 1, 1), drawn straight from its own
// scene content with its own viewport on the widget's context, without a document or an engine.
// The settings pages show their cone and circle in it. GUI thread only.

#include "viewscene/gr_qtopenglwidget.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_scenecontent.h"

#include <QColor>

#include <memory>

namespace LYR {
class Light;
class Material;
class WireframeGeometry;
}

class ViewWidget : public LYR::QtLyrix::QtOpenGLWidget
{
    Q_OBJECT
public:
    // The widget's scene holds the geometry from now on; shown in the isometric view.
    ViewWidget(QWidget* parent, LYR::WireframeGeometry* geometry);
    ~ViewWidget() override;

    // A gradient from top to bottom when the bottom colour is valid, else plain top; repaints.
    void setBackgroundScene(const QColor& top, const QColor& bottom);
    // Kept in any case; drawn only on a geometry that is not a wireframe. Not owned; repaints.
    void setMaterial(LYR::Material* material);
    [[nodiscard]] LYR::Material* material() const { return m_material; }
    // Turns the camera to a standard view when it is not already there; the next paint shows it.
    void SetViewOrientation(LYR::Orientation orientation);

    [[nodiscard]] const LYR::Viewport& viewport() const { return m_viewport; }
    [[nodiscard]] LYR::Orientation viewOrientation() const { return m_orientation; }
    [[nodiscard]] LYR::WireframeGeometry* geometry() const { return m_geometry; }

protected:
    // The camera looks from (0, -3, 1.5) at the origin, Z up, fitted to the geometry.
    void initializeGL() override;
    // Background, then the geometry in two passes: opaque with edges, then transparent parts.
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void resizeGL(int w, int h) override;

private:
    [[nodiscard]] MbCube sceneBox() const;
    // Makes the widget's own context the current one; false while it has none.
    bool makeOwnContextCurrent();
    // The light, the OpenGL defaults and the camera, with the widget's context current.
    void setUpGL();

    LYR::Viewport m_viewport;
    LYR::SceneContent m_content;
    // Made on the widget's own context at its first initialisation: a light made earlier would
    // take its number from whatever context happens to be current then.
    std::unique_ptr<LYR::Light> m_light;
    LYR::WireframeGeometry* m_geometry = nullptr;
    LYR::Material* m_material = nullptr;
    LYR::Orientation m_orientation = LYR::IsoXYZView;
    // The widget's context has been initialised: only then do its GL resources exist.
    bool m_glReady = false;
};
