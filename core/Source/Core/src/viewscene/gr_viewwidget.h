#pragma once

// A small preview: one geometry lit by a white light at (1, 1, 1), in its own scene, fitted into
// the widget. The settings pages show their cone and circle in it. GUI thread only.

#include "viewscene/gr_qtopenglscenewidget.h"

#include "graphics/lyr_camera.h"

#include <QColor>

namespace LYR {
class Material;
class WireframeGeometry;
}

class ViewWidget : public LYR::QtLyrix::QtOpenGLSceneWidget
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
    // Turns the camera to a standard view when it is not already there, and fits the geometry.
    void SetViewOrientation(LYR::Orientation orientation);

    [[nodiscard]] LYR::Orientation viewOrientation() const { return m_orientation; }
    [[nodiscard]] LYR::WireframeGeometry* geometry() const { return m_geometry; }

protected:
    // The camera looks from (0, -3, 1.5) at the origin, Z up, fitted to the geometry.
    void initializeGL() override;
    void resizeGL(int w, int h) override;

private:
    void fitGeometry(double factor = 1.8);

    LYR::WireframeGeometry* m_geometry = nullptr;
    LYR::Material* m_material = nullptr;
    LYR::Orientation m_orientation = LYR::IsoXYZView;
};
