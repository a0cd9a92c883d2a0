/*
 * Shows one geometry, or an empty scene without one, in an OpenGL widget with its own light,
 * orientation and background. The constructor puts the geometry into the scene; initializeGL(),
 * resizeGL() and SetViewOrientation() then fit the view to its bounding box through fitGeometry().
 * Standard exceptions while fitting or while setting the background or material become debug
 * messages and do not reach the caller.
 */
#include "viewscene/gr_viewwidget.h"

#include "shell/gr_registrychanger.h"

#include <QtGlobal>

#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_viewport.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_scenecontent.h"

#include <exception>

ViewWidget::ViewWidget(QWidget* parent, LYR::WireframeGeometry* geometry)
    : LYR::QtLyrix::QtOpenGLSceneWidget(parent), m_geometry(geometry)
{
    if (LYR::Light* light = GetMainLight()) {
        light->SetPosition(1.0f, 1.0f, 1.0f);
        light->SetDiffuseColor(LYR::Color(255, 255, 255, 255));
    }
    if (geometry) {
        // Updated before it is added, because the fit at the end of the constructor already uses
        // its bounding box.
        geometry->UpdateGeometry();
        auto* rep = new LYR::GeometryRep;
        rep->AddGeometry(geometry);
        GetSceneContent()->GetRootSegment()->AddSegment(
            new LYR::SceneSegment(rep, LYR::NodeKey::GenerationKey(), nullptr));
    }
    GetCamera()->SetViewOrientation(m_orientation);
    fitGeometry();
}

ViewWidget::~ViewWidget() = default;

void ViewWidget::setBackgroundScene(const QColor& top, const QColor& bottom)
{
    try {
        LYR::Viewport* viewport = GetViewport();
        // An invalid bottom colour asks for one plain colour instead of a gradient.
        if (bottom.isValid())
            viewport->SetGradientBackgroundColour(toLyrColor(top), toLyrColor(bottom));
        else
            viewport->SetBackgroundColour(toLyrColor(top));
    } catch (const std::exception& error) {
        qDebug("ViewWidget: cannot set the background: %s", error.what());
    }
    update();
}

void ViewWidget::initializeGL()
{
    LYR::QtLyrix::QtOpenGLSceneWidget::initializeGL();
    try {
        // The camera starts in front of and above the origin, with z pointing up; the geometry's
        // box then decides the zoom and the clipping distances.
        GetCamera()->Init(MbCartPoint3D(0.0, -3.0, 1.5), MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0));
        fitGeometry(1.8);
        if (m_geometry)
            GetViewport()->SetDistanceClippingPlane(m_geometry->GetBoundingBox());
    } catch (const std::exception& error) {
        qDebug("ViewWidget: cannot place the camera: %s", error.what());
    }
}

void ViewWidget::setMaterial(LYR::Material* material)
{
    // The material is remembered even when there is no geometry or the geometry is a wireframe.
    m_material = material;
    try {
        // A wireframe has no main material to replace.
        if (m_geometry && material && !m_geometry->IsWireframe())
            m_geometry->ReplaceMainMaterial(material);
    } catch (const std::exception& error) {
        qDebug("ViewWidget: cannot apply the material: %s", error.what());
    }
    update();
}

void ViewWidget::SetViewOrientation(LYR::Orientation orientation)
{
    // Asking for the current orientation does nothing, so it does not refit a view that was zoomed
    // in the meantime.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    GetCamera()->SetViewOrientation(orientation);
    fitGeometry();
    update();
}

void ViewWidget::resizeGL(int w, int h)
{
    LYR::QtLyrix::QtOpenGLSceneWidget::resizeGL(w, h);
    // Each resize fits the geometry again, so a zoom chosen by hand does not survive it.
    fitGeometry();
}

void ViewWidget::fitGeometry(double factor)
{
    try {
        // The geometry's own box: the scene's is only known once it has been drawn.
        if (m_geometry)
            GetViewport()->ZoomToFit(m_geometry->GetBoundingBox(), factor);
    } catch (const std::exception& error) {
        qDebug("ViewWidget: cannot fit the view: %s", error.what());
    }
}
