#include "graphics/lyr_viewport.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_camera.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <cmath>
#include <memory>

namespace LYR {

namespace {

constexpr double kViewPi = 3.14159265358979323846;

double lyr_CameraDistance(const Camera& camera)
{
    return camera.GetPosition().DistanceToPoint(camera.GetTargetPosition());
}

} // namespace

class ViewportPrivate
{
public:
    explicit ViewportPrivate(Viewport* owner) : m_owner(owner) {}

    Viewport* m_owner;
    std::unique_ptr<Camera> m_camera = std::make_unique<Camera>();
    double m_far = 500.0;
    double m_near = 0.1;
    double m_angle = 35.0;
    double m_tangent = std::tan(35.0 * kViewPi / 180.0);
    int m_width = 0;
    int m_height = 0;
    double m_aspect = 1.0;
    Color m_background;
    MbMatrix3D m_projection;
    bool m_orthographic = true;
    double m_scale = 1.0;
};

Viewport::Viewport() : m_d(new ViewportPrivate(this)) {}

Viewport::~Viewport()
{
    delete m_d;
}

void Viewport::ViewportSizeModified(const Size& size)
{
    lyr_Emit(&Viewport::ViewportSizeModified, size);
}

void Viewport::RenderSelection()
{
    lyr_Emit(&Viewport::RenderSelection);
}

Camera* Viewport::GetCamera() const
{
    return m_d->m_camera.get();
}

void Viewport::SetSizeViewport(int width, int height, bool apply)
{
    ViewportPrivate& d = *m_d;
    // The requested height is compared, so a repeated height of 0 (stored as 1) runs again.
    if (width == d.m_width && height == d.m_height)
        return;
    d.m_width = width;
    d.m_height = height == 0 ? 1 : height;
    d.m_aspect = static_cast<double>(d.m_width) / static_cast<double>(d.m_height);
    if (apply) {
        if (OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext()) {
            OpenGLFunctionListInterface* func = ctx->GetFunctionList();
            LYR_ASSERT(func != nullptr);
            func->glViewport(0, 0, d.m_width, d.m_height);
            UpdateProjectionMatrix();
        }
    }
    ViewportSizeModified(Size(d.m_width, d.m_height));
}

Size Viewport::GetViewportSize() const
{
    return Size(m_d->m_width, m_d->m_height);
}

void Viewport::GetViewportSize(int& width, int& height) const
{
    width = m_d->m_width;
    height = m_d->m_height;
}

double Viewport::GetAspectRatio() const
{
    return m_d->m_aspect;
}

bool Viewport::IsOrthographicProjection() const
{
    return m_d->m_orthographic;
}

void Viewport::SetOrthographicProjection(bool orthographic)
{
    if (m_d->m_orthographic == orthographic)
        return;
    m_d->m_orthographic = orthographic;
    UpdateProjectionMatrix();
}

double Viewport::GetCameraAngle() const
{
    return m_d->m_angle;
}

void Viewport::SetCameraAngle(double degrees)
{
    m_d->m_angle = degrees;
    m_d->m_tangent = std::tan(degrees * kViewPi / 180.0);
    UpdateProjectionMatrix();
}

double Viewport::GetTangentCamera() const
{
    return m_d->m_tangent;
}

double Viewport::GetDistanceToNearClippingPlane() const
{
    return m_d->m_near;
}

double Viewport::GetDistanceToFarClippingPlane() const
{
    return m_d->m_far;
}

void Viewport::UpdateProjectionMatrix()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!ctx)
        return;
    ViewportPrivate& d = *m_d;
    ctx->oglMatrixMode(GL_PROJECTION);
    ctx->oglLoadIdentity();
    const double distance = lyr_CameraDistance(*d.m_camera);
    double h = 0.0;
    if (d.m_orthographic) {
        h = distance * d.m_tangent;
        const double w = d.m_aspect * h;
        ctx->oglOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, d.m_near, d.m_far);
    } else {
        const double t = std::tan(d.m_angle * kViewPi / 360.0);
        ctx->oglFrustum(-d.m_aspect * d.m_near * t, d.m_aspect * d.m_near * t, -d.m_near * t, d.m_near * t,
                        d.m_near, d.m_far);
        h = 2.0 * distance * t;
    }
    const double w = d.m_aspect * h;
    if (w != 0.0 && h != 0.0) {
        const double sx = d.m_width / w;
        const double sy = d.m_height / h;
        d.m_scale = sx <= sy ? sx : sy;
    }
    d.m_projection = ctx->GetProjectionMatrix();
    ctx->oglMatrixMode(GL_MODELVIEW);
}

MbMatrix3D Viewport::GetProjectionMatrix() const
{
    return m_d->m_projection;
}

double Viewport::GetScale() const
{
    return m_d->m_scale;
}

void Viewport::SetBackgroundColour(const Color& colour)
{
    if (!colour.IsValid())
        return;
    m_d->m_background = colour;
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = ctx ? ctx->GetFunctionList() : nullptr;
    LYR_ASSERT(func != nullptr);
    func->glClearColor(static_cast<GLfloat>(colour.GetRedF()), static_cast<GLfloat>(colour.GetGreenF()),
                       static_cast<GLfloat>(colour.GetBlueF()), 1.0f);
}

Color Viewport::GetBackgroundColour() const
{
    return m_d->m_background;
}

void Viewport::InitOpenGl()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(ctx != nullptr);
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    const Color& c = m_d->m_background;
    // The invalid default colour clears to black.
    const bool valid = c.IsValid();
    func->glClearColor(valid ? static_cast<GLfloat>(c.GetRedF()) : 0.0f,
                       valid ? static_cast<GLfloat>(c.GetGreenF()) : 0.0f,
                       valid ? static_cast<GLfloat>(c.GetBlueF()) : 0.0f, 1.0f);
    func->glClearDepthf(1.0f);
    glShadeModel(GL_SMOOTH);
    func->glEnable(GL_DEPTH_TEST);
    func->glDepthFunc(GL_LEQUAL);
    func->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    func->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

LYR_OBJECT_IMPL(Viewport)

} // namespace LYR
