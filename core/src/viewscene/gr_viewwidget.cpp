#include "viewscene/gr_viewwidget.h"

#include "services/gr_registrychanger.h"
#include "viewscene/gr_qtopenglcontext.h"

#include <QSurfaceFormat>
#include <QtGlobal>

#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_renderstate.h"

#include <GL/gl.h>

#include <exception>

namespace {

void reportFailure(const char* what, const std::exception& error)
{
    qDebug("ViewWidget: %s: %s", what, error.what());
}

} // namespace

ViewWidget::ViewWidget(QWidget* parent, LYR::WireframeGeometry* geometry) : LYR::QtLyrix::QtOpenGLWidget(parent)
{
    // The library draws with fixed-function calls beside its programs.
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    setFormat(format);

    if (geometry) {
        geometry->UpdateGeometry();
        auto* rep = new LYR::GeometryRep(geometry, nullptr);
        m_geometry = rep->GetGeomAt(0);
        m_content.GetRootSegment()->AddSegment(new LYR::SceneSegmentData(rep));
    }
}

ViewWidget::~ViewWidget()
{
    // Before its first initialisation the widget holds nothing in any context.
    if (!m_glReady)
        return;
    MakeCurrent();
    try {
        m_viewport.DeleteBackgroundImage();
    } catch (const std::exception& error) {
        reportFailure("cannot release the background", error);
    }
    // The light, the scene content and the viewport go next, with the context still current.
}

void ViewWidget::setBackgroundScene(const QColor& top, const QColor& bottom)
{
    MakeCurrent();
    try {
        if (bottom.isValid())
            m_viewport.SetGradientBackgroundColour(toLyrColor(top), toLyrColor(bottom));
        else
            m_viewport.SetBackgroundColour(toLyrColor(top));
    } catch (const std::exception& error) {
        reportFailure("cannot set the background", error);
    }
    update();
}

void ViewWidget::initializeGL()
{
    LYR::QtLyrix::QtOpenGLWidget::initializeGL();
    if (makeOwnContextCurrent())
        setUpGL();
}

bool ViewWidget::makeOwnContextCurrent()
{
    MakeCurrent();
    // Before the widget has a window there is no shell, and another view's context may be the
    // library's current one: nothing may be drawn into it.
    LYR::QtLyrix::QtOpenGLContextShell* shell = contextShell();
    return shell && LYR::OpenGLContextInterface::GetCurrentContext() == shell;
}

void ViewWidget::setUpGL()
{
    try {
        if (!m_light) {
            m_light = std::make_unique<LYR::Light>(nullptr, LYR::Color(255, 255, 255, 255));
            m_light->SetPosition(1.0f, 1.0f, 1.0f);
        }
        m_viewport.InitOpenGl();
        m_content.SetViewport(&m_viewport);
        glEnable(GL_NORMALIZE);
        m_viewport.GetCamera()->Init(MbCartPoint3D(0.0, -3.0, 1.5), MbCartPoint3D(0.0, 0.0, 0.0),
                                     MbVector3D(0.0, 0.0, 1.0));
        const MbCube box = sceneBox();
        m_viewport.ZoomToFit(box, 1.8);
        m_viewport.SetDistanceClippingPlane(box);
        m_glReady = true;
    } catch (const std::exception& error) {
        reportFailure("cannot initialise OpenGL", error);
    } catch (...) {
        qDebug("ViewWidget: cannot initialise OpenGL: unknown exception");
    }
}

MbCube ViewWidget::sceneBox() const
{
    // Without an engine nothing computes the boxes of the scene's objects: the geometry's own
    // box stands in (the geometry sits at the origin of the root segment).
    MbCube box = m_content.GetBoundingBox();
    if (box.IsEmpty() && m_geometry)
        box = m_geometry->GetBoundingBox();
    return box;
}

void ViewWidget::paintGL()
{
    if (!makeOwnContextCurrent())
        return;
    if (!m_glReady) {
        // The widget got its window only after Qt initialised it.
        setUpGL();
        resizeGL(width(), height());
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    try {
        if (m_light)
            m_light->oglPerform();
        m_viewport.OGLDrawBackground();
        // The library's objects draw in model space: the camera goes onto the identity here.
        m_viewport.glMultMatrixCamera();
        m_content.Render(0, LYR::ModeShadedWithEdges);
        m_content.Render(0, LYR::ModeTransparent);
    } catch (const std::exception& error) {
        // The frame stays as far as it got.
        reportFailure("cannot draw", error);
    } catch (...) {
        qDebug("ViewWidget: cannot draw: unknown exception");
    }
}

void ViewWidget::resizeEvent(QResizeEvent* event)
{
    QOpenGLWidget::resizeEvent(event);
}

void ViewWidget::resizeGL(int w, int h)
{
    if (!makeOwnContextCurrent())
        return;
    try {
        m_viewport.SetDevicePixelRatio(devicePixelRatioF());
        m_viewport.SetSizeViewport(w, h, true);
    } catch (const std::exception& error) {
        reportFailure("cannot resize", error);
    }
}

void ViewWidget::setMaterial(LYR::Material* material)
{
    m_material = material;
    try {
        // A wireframe has no main material to replace.
        if (m_geometry && material && !m_geometry->IsWireframe())
            m_geometry->ReplaceMainMaterial(material);
    } catch (const std::exception& error) {
        reportFailure("cannot apply the material", error);
    }
    update();
}

void ViewWidget::SetViewOrientation(LYR::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    m_viewport.GetCamera()->SetViewOrientation(orientation);
}
