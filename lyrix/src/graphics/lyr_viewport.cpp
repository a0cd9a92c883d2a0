#include "graphics/lyr_viewport.h"
#include "graphics/lyr_viewport_p.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/lyr_image.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewmath.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_texture2d.h"
#include "viewer/lyr_devicescale.h"
#include "viewer/lyr_renderingareaformat.h"

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace LYR {

namespace {

double lyr_CameraDistance(const Camera& camera)
{
    return camera.DistanceCameraToTarget();
}

bool lyr_IsUsableExtent(double v)
{
    return std::isfinite(v) && v != 0.0;
}

bool lyr_IsFinitePoint(const MbCartPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

class ViewportPrivate
{
public:
    explicit ViewportPrivate(Viewport* owner) : m_owner(owner) {}

    void UpdateCullingRatios();
    // The camera distance at which a sphere of the radius about the target just fits the
    // narrower side of the view, in the current projection and aspect ratio.
    // Camera placement that frames the box from the current direction: the box's projection fills
    // `fill` of the view's limiting side. Returns false when the box projects to a point.
    bool FitCamera(const MbCube& box, double fill, MbVector3D& shift, double& distance) const;
    // The GL viewport rectangle with the stored size (the stored rectangle without GL).
    void ReadViewportRect(int rect[4]) const;
    // The background colour as the clear colour, always with alpha 1.
    void IssueClearColour(OpenGLFunctionListInterface& func) const;

    Viewport* m_owner;
    Camera* m_camera = nullptr;
    bool m_ownsCamera = true;
    double m_far = 500.0;
    double m_near = 0.1;
    double m_angle = 35.0;
    double m_tangent = std::tan(35.0 * Math::DEGRAD);
    std::unique_ptr<AbsBackgroundView> m_backgroundView;
    int m_width = 0;
    int m_height = 0;
    double m_aspect = 1.0;
    Color m_background;
    int m_selectionAreaSize = 4;
    // The pick window (left, bottom, width, height); no narrowing while its width is 0.
    int m_pickWindow[4] = {0, 0, 0, 0};
    MbMatrix3D m_projection;
    Frustum m_frustum;
    RenderContainer m_widgets;
    bool m_orthographic = true;
    int m_pixelCullingSize = 15;
    double m_staticCullingRatio = 0.0;
    double m_dynamicCullingRatio = 0.0;
    double m_scale = 1.0;
    double m_devicePixelRatio = 1.0;
};

void ViewportPrivate::UpdateCullingRatios()
{
    const int larger = m_width < m_height ? m_height : m_width;
    // A side of 0 gives +infinity: nothing is culled before the first size.
    m_staticCullingRatio = static_cast<double>(m_pixelCullingSize) / static_cast<double>(larger) * 100.0;
    m_dynamicCullingRatio = 2.0 * m_staticCullingRatio;
}

bool ViewportPrivate::FitCamera(const MbCube& box, double fill, MbVector3D& shift, double& distance) const
{
    const MbVector3D forward = m_camera->GetForward().GetNormalized();
    const MbVector3D side = m_camera->GetSideVector();
    const MbVector3D up = side | forward;
    const double aspect = std::isfinite(m_aspect) && m_aspect > 0.0 ? m_aspect : 1.0;
    const MbCartPoint3D centre = box.GetCenter();
    // Corners relative to the centre in camera axes: x right, y up, z towards the viewer.
    MbVector3D corners[8];
    for (int i = 0; i < 8; ++i) {
        const MbCartPoint3D p(i & 1 ? box.pmax.x : box.pmin.x, i & 2 ? box.pmax.y : box.pmin.y,
                              i & 4 ? box.pmax.z : box.pmin.z);
        const MbVector3D w = p - centre;
        corners[i] = MbVector3D(w * side, w * up, -(w * forward));
    }
    double along[2] = {0.0, 0.0}; // eye offset from the centre across the view, x and y
    if (m_orthographic) {
        // Parallel rays: the eye's depth does not change the picture, only the visible height
        // d * tan(angle) does.
        double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
        for (const MbVector3D& c : corners) {
            low[0] = std::min(low[0], c.x), high[0] = std::max(high[0], c.x);
            low[1] = std::min(low[1], c.y), high[1] = std::max(high[1], c.y);
        }
        along[0] = 0.5 * (low[0] + high[0]);
        along[1] = 0.5 * (low[1] + high[1]);
        const double height = std::max((high[0] - low[0]) / aspect, high[1] - low[1]) / fill;
        distance = height / m_tangent;
    } else {
        // A corner (x, y, z) seen from the eye (ex, ey, ez) is inside the fill band when
        // |x - ex| <= k (ez - z) with k = fill * tan(half angle) * aspect (without the aspect for y).
        // The nearest eye meeting both sides of one axis is found in closed form; the nearer
        // corners then touch one side and the farther ones the other, centred in the view.
        const double t = std::tan(m_angle * Math::PI / 360.0);
        double depth = 0.0;
        for (int axis = 0; axis < 2; ++axis) {
            const double k = fill * t * (axis == 0 ? aspect : 1.0);
            double high = -1e300, low = 1e300;
            for (const MbVector3D& c : corners) {
                const double v = axis == 0 ? c.x : c.y;
                high = std::max(high, v + k * c.z);
                low = std::min(low, v - k * c.z);
            }
            along[axis] = 0.5 * (high + low);
            depth = std::max(depth, (high - low) / (2.0 * k));
        }
        distance = depth;
    }
    shift = side * along[0] + up * along[1];
    return std::isfinite(distance) && distance > 0.0 && std::isfinite(along[0]) && std::isfinite(along[1]);
}

void ViewportPrivate::IssueClearColour(OpenGLFunctionListInterface& func) const
{
    func.glClearColor(static_cast<GLfloat>(m_background.GetRedF()), static_cast<GLfloat>(m_background.GetGreenF()),
                      static_cast<GLfloat>(m_background.GetBlueF()), 1.0f);
}

void ViewportPrivate::ReadViewportRect(int rect[4]) const
{
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = m_width;
    rect[3] = m_height;
    glGetIntegerv(GL_VIEWPORT, rect);
    rect[2] = m_width;
    rect[3] = m_height;
}

Viewport::Viewport() : m_d(new ViewportPrivate(this))
{
    m_d->m_camera = new Camera;
    // The default camera goes with the viewport.
    static_cast<Object*>(m_d->m_camera)->SetParent(this);
    m_d->UpdateCullingRatios();
}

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
    return m_d->m_camera;
}

void Viewport::SetCamera(Camera* camera)
{
    ViewportPrivate& d = *m_d;
    // A camera handed in belongs to its engine: only the viewport's own camera is deleted, and
    // null would leave every conversion without a camera.
    if (!camera || camera == d.m_camera)
        return;
    if (d.m_ownsCamera)
        delete d.m_camera;
    d.m_camera = camera;
    d.m_ownsCamera = false;
}

const Frustum& Viewport::GetFrustum() const
{
    return m_d->m_frustum;
}

bool Viewport::UpdateFrustumPlanes(MbMatrix3D* matrix)
{
    return m_d->m_frustum.UpdateFrustumPlanes(matrix ? *matrix : GetMultipleMatrix());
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
    d.UpdateCullingRatios();
    if (apply) {
        if (OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext()) {
            OpenGLFunctionListInterface* func = ctx->GetFunctionList();
            LYR_ASSERT(func != nullptr);
            // The picture has device pixels: a scaled screen has more than the logical size.
            func->glViewport(0, 0, static_cast<GLsizei>(std::lround(d.m_width * d.m_devicePixelRatio)),
                             static_cast<GLsizei>(std::lround(d.m_height * d.m_devicePixelRatio)));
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

void Viewport::SetAspectRatio(double ratio)
{
    m_d->m_aspect = ratio;
    UpdateProjectionMatrix();
}

void Viewport::UpdateAspectRatio()
{
    m_d->m_aspect = static_cast<double>(m_d->m_width) / static_cast<double>(m_d->m_height);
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
    m_d->m_tangent = std::tan(degrees * Math::DEGRAD);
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

bool Viewport::SetDistanceToNearClippingPlane(double distance)
{
    distance = std::fabs(distance);
    if (!(m_d->m_far > distance))
        return false;
    m_d->m_near = distance;
    UpdateProjectionMatrix();
    return true;
}

bool Viewport::SetDistanceToFarClippingPlane(double distance)
{
    distance = std::fabs(distance);
    if (!(m_d->m_near < distance))
        return false;
    m_d->m_far = distance;
    UpdateProjectionMatrix();
    return true;
}

void Viewport::SetDistanceClippingPlane(const MbCube& box)
{
    ViewportPrivate& d = *m_d;
    const double distance = lyr_CameraDistance(*d.m_camera);
    if (box.IsEmpty()) {
        d.m_near = distance * 0.5;
        d.m_far = distance;
    } else {
        MbCube seen(box);
        seen.Transform(d.m_camera->GetModelViewMatrix());
        const double c = std::fabs(seen.GetCenter().z);
        const double r = seen.GetDiagonal() * 0.5;
        const double m = 1.1 * r;
        d.m_near = c - m;
        d.m_far = c + m;
        // Orthographic views keep a near plane behind the eye; a perspective one cannot.
        if (d.m_near <= 0.0 && !d.m_orthographic)
            d.m_near = std::min(distance * 0.25, r * 0.01);
    }
    UpdateProjectionMatrix();
}

void Viewport::UpdateProjectionMatrix()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!ctx)
        return;
    ViewportPrivate& d = *m_d;
    const double distance = lyr_CameraDistance(*d.m_camera);
    const double t = std::tan(d.m_angle * Math::PI / 360.0);
    const double h = d.m_orthographic ? distance * d.m_tangent : 2.0 * distance * t;
    const double w = d.m_aspect * h;
    const double frustumSide = d.m_near * t;
    // A projection of no extent (camera on its target, zero size, near on far) has no finite
    // matrix: the last good one stays.
    if (!lyr_IsUsableExtent(w) || !lyr_IsUsableExtent(h) || !lyr_IsUsableExtent(d.m_far - d.m_near) ||
        (!d.m_orthographic && !lyr_IsUsableExtent(d.m_aspect * frustumSide)))
        return;
    ctx->oglMatrixMode(GL_PROJECTION);
    ctx->oglLoadIdentity();
    if (d.m_pickWindow[2] > 0 && d.m_pickWindow[3] > 0 && d.m_width > 0 && d.m_height > 0) {
        // Scales the window up to the whole clip square and moves its centre to the middle.
        const double ww = d.m_pickWindow[2];
        const double wh = d.m_pickWindow[3];
        MbMatrix3D pick;
        pick.SetEl(0, 0, d.m_width / ww);
        pick.SetEl(1, 1, d.m_height / wh);
        pick.SetEl(3, 0, (d.m_width - 2.0 * d.m_pickWindow[0] - ww) / ww);
        pick.SetEl(3, 1, (d.m_height - 2.0 * d.m_pickWindow[1] - wh) / wh);
        ctx->oglMultMatrix(pick);
    }
    if (d.m_orthographic)
        ctx->oglOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, d.m_near, d.m_far);
    else
        ctx->oglFrustum(-d.m_aspect * frustumSide, d.m_aspect * frustumSide, -frustumSide, frustumSide, d.m_near,
                        d.m_far);
    const double sx = ScaleToDeviceX(d.m_width) / w;
    const double sy = ScaleToDeviceY(d.m_height) / h;
    d.m_scale = sx <= sy ? sx : sy;
    d.m_projection = ctx->GetProjectionMatrix();
    ctx->oglMatrixMode(GL_MODELVIEW);
}

MbMatrix3D Viewport::GetProjectionMatrix() const
{
    return m_d->m_projection;
}

void Viewport::SetPickWindow(int left, int bottom, int width, int height)
{
    int* window = m_d->m_pickWindow;
    window[0] = left;
    window[1] = bottom;
    window[2] = width > 0 ? width : 0;
    window[3] = height > 0 ? height : 0;
}

void Viewport::ClearPickWindow()
{
    SetPickWindow(0, 0, 0, 0);
}

MbMatrix3D Viewport::GetMultipleMatrix() const
{
    return m_d->m_camera->GetModelViewMatrix() * m_d->m_projection;
}

void Viewport::glMultMatrixCamera()
{
    m_d->m_camera->oglMultMatrix();
}

double Viewport::GetScale() const
{
    return m_d->m_scale;
}

void Viewport::ZoomToFit(const MbCube& box, double factor)
{
    // A box with a non-finite corner has no centre or size: it would leave the camera NaN.
    if (box.IsEmpty() || !lyr_IsFinitePoint(box.pmin) || !lyr_IsFinitePoint(box.pmax))
        return;
    const MbCartPoint3D centre = box.GetCenter();
    if (!lyr_IsFinitePoint(centre) || !std::isfinite(box.pmin.DistanceToPoint(box.pmax)))
        return;
    Camera& camera = *m_d->m_camera;
    camera.Translate(centre - camera.GetTargetPosition());
    if (factor > 0.0) {
        // The box as seen from the current direction, not its bounding sphere: a long or flat
        // part fills the view as a cube does. The application's factor 1.8 fills 85 % of the
        // limiting side; a larger factor shows the box smaller.
        const double fill = 0.85 * 1.8 / factor;
        MbVector3D shift;
        double distance = 0.0;
        if (m_d->FitCamera(box, fill, shift, distance)) {
            camera.Translate(shift);
            camera.SetDistanceCameraToTarget(distance);
        }
    }
}

int Viewport::GetPixelCullingSize() const
{
    return m_d->m_pixelCullingSize;
}

void Viewport::SetPixelCullingSize(int size)
{
    m_d->m_pixelCullingSize = size;
    m_d->UpdateCullingRatios();
}

double Viewport::GetStaticPixelCullingRatio() const
{
    return m_d->m_staticCullingRatio;
}

double Viewport::GetDynamicPixelCullingRatio() const
{
    return m_d->m_dynamicCullingRatio;
}

int Viewport::GetSelectionAreaSize() const
{
    return m_d->m_selectionAreaSize;
}

void Viewport::SetSelectionAreaSize(int size)
{
    m_d->m_selectionAreaSize = size;
}

double Viewport::GetDevicePixelRatio() const
{
    return m_d->m_devicePixelRatio;
}

void Viewport::SetDevicePixelRatio(double ratio)
{
    if (std::isfinite(ratio) && ratio > 0.0)
        m_d->m_devicePixelRatio = ratio;
}

Frustum Viewport::SelectionFrustum(int x, int y) const
{
    const int h = static_cast<int>(m_d->m_selectionAreaSize * 0.5);
    const std::vector<int> corners = {x - h, y + h, x - h, y - h, x + h, y - h, x + h, y + h};
    const std::vector<MbCartPoint3D> points = UnProject(corners, GL_FRONT);
    LYR_ASSERT(4 == points.size());
    const MbCartPoint3D& e = m_d->m_camera->GetPosition();
    Frustum result(m_d->m_frustum);
    result.SetClippingPlane(0, SamplePlane(points[0], points[1], e));
    result.SetClippingPlane(1, SamplePlane(points[3], e, points[2]));
    result.SetClippingPlane(2, SamplePlane(points[2], e, points[1]));
    result.SetClippingPlane(3, SamplePlane(points[0], e, points[3]));
    return result;
}

MbCartPoint Viewport::NormalizedMousePosition(int x, int y) const
{
    const int w = m_d->m_width;
    const int h = m_d->m_height;
    return MbCartPoint(w > 0 ? static_cast<double>(x) / w : 0.0, h > 0 ? static_cast<double>(y) / h : 0.0);
}

MbCartPoint Viewport::ScreenNormalizedToOpenGLScreen(double x, double y)
{
    return MbCartPoint(2.0 * x - 1.0, 1.0 - 2.0 * y);
}

MbCartPoint Viewport::ScreenPointToOpenGLScreen(int x, int y) const
{
    const MbCartPoint n = NormalizedMousePosition(x, y);
    return ScreenNormalizedToOpenGLScreen(n.x, n.y);
}

MbVector3D Viewport::PositionMouseToVector(double x, double y) const
{
    const ViewportPrivate& d = *m_d;
    const double k = lyr_CameraDistance(*d.m_camera) * d.m_tangent / d.m_height;
    return MbVector3D(x - d.m_width / 2.0, d.m_height / 2.0 - y, 0.0) * k;
}

MbVector3D Viewport::NormalizedPositionMouseToVector(double x, double y) const
{
    const ViewportPrivate& d = *m_d;
    const double k = lyr_CameraDistance(*d.m_camera) * d.m_tangent / d.m_height;
    return MbVector3D(d.m_width * x - d.m_width / 2.0, d.m_height / 2.0 - d.m_height * y, 0.0) * k;
}

void Viewport::ScreenPointToWorldPoint(const MbCartPoint3D& screen, MbCartPoint3D& world) const
{
    int v[4];
    m_d->ReadViewportRect(v);
    const double y = m_d->m_height - screen.y;
    double x = 0.0, wy = 0.0, z = 0.0;
    if (!WindowToWorld(screen.x, y, screen.z, m_d->m_camera->GetModelViewMatrix(), m_d->m_projection, v, &x, &wy,
                       &z)) {
        world = MbCartPoint3D(0.0, 0.0, 0.0);
        return;
    }
    world = MbCartPoint3D(x, wy, z);
}

void Viewport::WorldPointToScreenPoint(const MbCartPoint3D& world, MbCartPoint3D& screen) const
{
    int v[4];
    m_d->ReadViewportRect(v);
    double x = 0.0, y = 0.0, z = 0.0;
    if (!WorldToWindow(world.x, world.y, world.z, m_d->m_camera->GetModelViewMatrix(), m_d->m_projection, v, &x, &y,
                       &z)) {
        screen = MbCartPoint3D(0.0, 0.0, 0.0);
        return;
    }
    screen = MbCartPoint3D(x, y, z);
}

void Viewport::ConvertScreenPointToParallelScreenPlane(const MbCartPoint& screen, const MbCartPoint3D& world,
                                                       MbCartPoint3D& result) const
{
    MbCartPoint3D q;
    WorldPointToScreenPoint(world, q);
    q.x = screen.x;
    q.y = screen.y;
    ScreenPointToWorldPoint(q, result);
}

MbCartPoint3D Viewport::UnProject(int x, int y, unsigned buffer) const
{
    const ViewportPrivate& d = *m_d;
    GLint v[4] = {0, 0, d.m_width, d.m_height};
    glGetIntegerv(GL_VIEWPORT, v);
    // The clicked pixel's row counted from the bottom, kept inside the viewport: row height - y
    // would lie one row too high, outside the framebuffer for the top row.
    // Positions are logical; the picture read has device pixels.
    const double r = d.m_devicePixelRatio;
    const double wx = x * r;
    const double wy = (d.m_height - y) * r;
    const int deviceX = static_cast<int>(std::floor(wx));
    const int deviceRow = static_cast<int>(std::floor(wy)) - 1;
    const int column = v[2] > 0 ? std::clamp(deviceX, v[0], v[0] + v[2] - 1) : deviceX;
    const int row = v[3] > 0 ? std::clamp(deviceRow, v[1], v[1] + v[3] - 1) : deviceRow;
    // A read buffer only means something for the default framebuffer; with an FBO bound for
    // reading GL_FRONT is an invalid operation. Depth reads do not depend on it.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    if (readFramebuffer == 0)
        glReadBuffer(static_cast<GLenum>(buffer));
    GLfloat depth = 1.0f;
    glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    double ox = 0.0, oy = 0.0, oz = 0.0;
    if (!UnProjectWindowPoint(wx, wy, depth, d.m_camera->GetModelViewMatrix(), d.m_projection, v, &ox, &oy, &oz))
        return MbCartPoint3D(0.0, 0.0, 0.0);
    return MbCartPoint3D(ox, oy, oz);
}

std::vector<MbCartPoint3D> Viewport::UnProject(const std::vector<int>& coordinates, unsigned buffer) const
{
    const std::size_t size = coordinates.size();
    LYR_ASSERT((size % 2) == 0);
    std::vector<MbCartPoint3D> points;
    points.reserve(size / 2);
    for (std::size_t i = 0; i < size; i += 2)
        points.push_back(UnProject(coordinates[i], coordinates[i + 1], buffer));
    return points;
}

void Viewport::SetBackgroundColour(const Color& colour)
{
    if (!colour.IsValid())
        return;
    ViewportPrivate& d = *m_d;
    d.m_backgroundView.reset();
    d.m_background = colour;
    // Without a context (an options dialog, say) the colour waits for the next frame's ClearColor.
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (OpenGLFunctionListInterface* func = ctx ? ctx->GetFunctionList() : nullptr)
        d.IssueClearColour(*func);
}

const Color& Viewport::GetBackgroundColour() const
{
    return m_d->m_background;
}

void Viewport::SetGradientBackgroundColour(const Color& top, const Color& bottom)
{
    ViewportPrivate& d = *m_d;
    d.m_background = Color();
    d.m_backgroundView.reset();
    d.m_backgroundView = std::make_unique<GradientBackgroundView>(top, bottom);
}

bool Viewport::LoadBackgroundImage(const String& path)
{
    Image image;
    if (!image.Init(std::string(path.c_str())))
        return false;
    return LoadBackgroundImage(image);
}

bool Viewport::LoadBackgroundImage(const Image& image)
{
    const Image::Format format = image.GetFormat();
    if ((format != Image::Bits24 && format != Image::Bits32) || image.GetBits() == nullptr ||
        image.GetWidth() == 0 || image.GetHeight() == 0)
        return false;
    // With a context current the texture's limit is known now; without one the view uploads at
    // its first draw.
    if (OpenGLContextInterface::GetCurrentContext()) {
        const Size largest = Texture2D::GetMaxTextureSize();
        if (image.GetWidth() > static_cast<unsigned>(std::max(0, largest.GetWidth())) ||
            image.GetHeight() > static_cast<unsigned>(std::max(0, largest.GetHeight())))
            return false;
    }
    ViewportPrivate& d = *m_d;
    auto view = std::make_unique<BackgroundView>(image);
    d.m_background = Color();
    d.m_backgroundView = std::move(view);
    return true;
}

void Viewport::DeleteBackgroundImage()
{
    m_d->m_background = Color();
    m_d->m_backgroundView.reset();
}

AbsBackgroundView* Viewport::GetBackgroundView() const
{
    return m_d->m_backgroundView.get();
}

void Viewport::ClearColor()
{
    const ViewportPrivate& d = *m_d;
    if (GlobalFlags::IsSelectionMode() || !d.m_background.IsValid() || d.m_backgroundView)
        return;
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!ctx)
        return;
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    d.IssueClearColour(*func);
}

void Viewport::OGLDrawBackground()
{
    if (GlobalFlags::IsSelectionMode())
        return;
    if (AbsBackgroundView* view = m_d->m_backgroundView.get())
        view->OGLDraw();
}

RenderContainer* Viewport::GetWidgetsContainer() const
{
    return &m_d->m_widgets;
}

bool Viewport::AddWidget(RenderObject& object)
{
    return m_d->m_widgets.AddObject(object, 0);
}

void Viewport::OGLDrawWidgets()
{
    RenderContainer& widgets = m_d->m_widgets;
    widgets.DoRender(RenderContainer::kOrdinaryList, ModeShadedWithEdges, nullptr);
    widgets.DoRender(RenderContainer::kOrdinaryList, ModeTransparent, nullptr);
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

// ---- Background views ------------------------------------------------------------------------

namespace {

// One triangle that covers the viewport, from the vertex index alone: (-1, -1), (3, -1), (-1, 3).
constexpr const char* kGradientVertexSource = R"(#version 330 core
out vec2 v_uv;
void main()
{
    uint idx = uint(gl_VertexID);
    gl_Position = vec4(idx & 1u, idx >> 1u, 0.0, 0.5) * 4.0 - 1.0;
    v_uv = gl_Position.xy * 0.5 + 0.5;
}
)";

constexpr const char* kGradientFragmentSource = R"(#version 330 core
uniform vec4 topcolor;
uniform vec4 botcolor;
in vec2 v_uv;
void main()
{
    gl_FragColor = botcolor * (1.0 - v_uv.y) + topcolor * v_uv.y;
}
)";

// The whole-view projection for the image, taken back however the draw ends.
class BackgroundProjection
{
public:
    explicit BackgroundProjection(OpenGLContextInterface* ctx) : m_ctx(ctx)
    {
        m_ctx->oglMatrixMode(GL_PROJECTION);
        m_ctx->oglPushMatrix();
        m_ctx->oglLoadIdentity();
        m_ctx->oglOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
        m_ctx->oglMatrixMode(GL_MODELVIEW);
    }
    ~BackgroundProjection()
    {
        m_ctx->oglMatrixMode(GL_PROJECTION);
        m_ctx->oglPopMatrix();
        m_ctx->oglMatrixMode(GL_MODELVIEW);
    }
    BackgroundProjection(const BackgroundProjection&) = delete;
    BackgroundProjection& operator=(const BackgroundProjection&) = delete;

private:
    OpenGLContextInterface* m_ctx;
};

} // namespace

AbsBackgroundView::~AbsBackgroundView() = default;

BackgroundView::BackgroundView(const Image& image)
    : m_rectangle(SceneGenerator::Instance()->CreateRectangle(2.0, 2.0, nullptr))
{
    std::unique_ptr<GeometryRep> rectangle(m_rectangle);
    m_object = std::make_unique<RenderObject>(*m_rectangle);
    auto texture = std::make_unique<Texture2D>(image);
    const bool loaded = texture->IsLoaded();
    // The rectangle's geometry becomes the material's user and deletes it when it goes.
    auto material = std::make_unique<Material>(texture.release(), String());
    m_object->GetGeometryByIndex(0)->ReplaceMainMaterial(material.get());
    m_material = material.release();
    // Without a current context there is no texture yet: the image waits for the first draw.
    if (!loaded)
        m_pending = std::make_unique<Image>(image);
    (void)rectangle.release();
}

BackgroundView::~BackgroundView()
{
    // The object only refers to the rectangle's geometries.
    m_object.reset();
    delete m_rectangle;
}

bool BackgroundView::IsTextureLoaded() const
{
    return m_material->IsTextureLoaded();
}

void BackgroundView::OGLDraw()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!ctx)
        return;
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    if (m_pending) {
        // One attempt with a context: an image the card cannot take is never drawn.
        m_material->GetTexture()->Init(*m_pending);
        m_pending.reset();
    }
    if (!m_material->IsTextureLoaded())
        return;

    const BackgroundProjection projection(ctx);
    func->glDisable(GL_BLEND);
    func->glDisable(GL_DEPTH_TEST);
    // The texture replaces the lit colour, so lights cannot tint the image.
    ::glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    try {
        m_object->OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr);
    } catch (...) {
        ::glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        func->glEnable(GL_DEPTH_TEST);
        throw;
    }
    ::glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    func->glEnable(GL_DEPTH_TEST);
}

GradientBackgroundView::GradientBackgroundView(const Color& top, const Color& bottom)
    : m_topColour(top), m_bottomColour(bottom), m_program(std::make_shared<OpenGLShaderProgram>())
{
}

GradientBackgroundView::~GradientBackgroundView() = default;

bool GradientBackgroundView::IsProgramLinked() const
{
    return m_program->isLinked();
}

void GradientBackgroundView::OGLDraw()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!ctx)
        return;
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    OpenGLExtraFunctionListInterface* extra = ctx->GetExtraFunctionList();
    if (!func || !extra || !m_topColour.IsValid() || !m_bottomColour.IsValid())
        return;
    if (!m_programBuilt) {
        // One attempt: a driver that refuses the program once refuses it every frame.
        m_programBuilt = true;
        (void)m_program->addShaderFromSourceCode(OpenGLShader::VertexShader, kGradientVertexSource);
        (void)m_program->addShaderFromSourceCode(OpenGLShader::FragmentShader, kGradientFragmentSource);
        (void)m_program->link();
    }
    if (!m_program->isLinked())
        return;

    func->glDisable(GL_DEPTH_TEST);
    if (m_program->bind()) {
        m_program->setUniformValue("topcolor", m_topColour);
        m_program->setUniformValue("botcolor", m_bottomColour);
        // A core profile draws nothing without a vertex array object, even with no attributes.
        GLint boundArray = 0;
        GLuint ownArray = 0;
        if (ctx->GetFormat().GetProfile() == RenderingAreaFormat::ProfileCore) {
            func->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
            if (boundArray == 0) {
                extra->glGenVertexArrays(1, &ownArray);
                extra->glBindVertexArray(ownArray);
            }
        }
        func->glDrawArrays(GL_TRIANGLES, 0, 3);
        if (ownArray != 0) {
            extra->glBindVertexArray(0);
            extra->glDeleteVertexArrays(1, &ownArray);
        }
        m_program->release();
    }
    func->glEnable(GL_DEPTH_TEST);
}

} // namespace LYR
