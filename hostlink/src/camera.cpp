/*
 * Moves a scene's camera on behalf of a caller and carries camera poses and comment data in and
 * out as plain numbers, strings and variants. Camera holds no pose of its own: it looks up the
 * live viewport camera on each call, and a new pose goes through isViewable before it is applied
 * and the scene updated. CameraData is a passive holder, so its values are first judged when
 * initCamera takes them. ExportCommentData gathers a comment's points, texts and camera pose,
 * either from a scene object or through its setters, and hands out a copy as a Viewer structure.
 * ViewPort owns one Camera and a single saved view.
 */
#include "camera.h"

#include "guard.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/gr_object.h"
#include "viewdocument/mb_comment3d.h"
#include "viewscene/gr_scene.h"

#include <cmath>

namespace Ax {

namespace {

bool finite(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Exact comparison without tolerance: points that differ in the last bit count as distinct.
bool samePoint(const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void write(const MbCartPoint3D& p, double& x, double& y, double& z)
{
    x = p.x;
    y = p.y;
    z = p.z;
}

void write(const MbVector3D& v, double& x, double& y, double& z)
{
    x = v.x;
    y = v.y;
    z = v.z;
}

} // namespace

// ---- ViewPort ----------------------------------------------------------------------------

ViewPort::ViewPort(GrGraphicsScene* scene, QObject* parent)
    : QObject(parent), m_scene(scene), m_camera(new Camera(scene))
{
}

// The camera was created without being given this object as its parent, so it is deleted here
// explicitly.
ViewPort::~ViewPort()
{
    delete m_camera;
}

Ax::Camera* ViewPort::getCamera()
{
    return m_camera;
}

// Keeps one copy of the live camera, and a second save replaces the first. With no scene, viewport
// or camera, the earlier copy stays as it was.
void ViewPort::saveView()
{
    guarded(Q_FUNC_INFO, [&] {
        LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
        if (LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr)
            m_savedCamera = std::make_unique<LYR::Camera>(*camera);
    });
}

// Does nothing until saveView has stored a camera. The saved copy is not released, so the same
// view can be restored repeatedly. No isViewable check is made, since the copy was taken from a
// live camera rather than from a caller's numbers.
void ViewPort::restoreView()
{
    guarded(Q_FUNC_INFO, [&] {
        LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
        LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
        if (!camera || !m_savedCamera)
            return;
        camera->Init(*m_savedCamera);
        m_scene->changeView(*m_savedCamera, true);
    });
}

// ---- Camera ------------------------------------------------------------------------------

Camera::Camera(GrGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}
Camera::~Camera() = default;

// Tells whether position, target and up vector together give a usable view. The three setters
// below call it before touching the camera, so a refused pose leaves the view unchanged.
bool Camera::isViewable(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up)
{
    if (!finite(position.x, position.y, position.z) || !finite(target.x, target.y, target.z) ||
        !finite(up.x, up.y, up.z) || samePoint(position, target) || (up.x == 0.0 && up.y == 0.0 && up.z == 0.0))
        return false;
    // Finite values whose squared distances overflow leave the view blank: the camera measures
    // its direction, its side vector and its clipping range from them.
    const double dx = target.x - position.x;
    const double dy = target.y - position.y;
    const double dz = target.z - position.z;
    // Side vector, the cross product of viewing direction and up vector. It can overflow when its
    // inputs do not: direction (1e100, 0, 0) and up (0, 0, 1e100) have squared lengths of 1e200,
    // but sy is -1e200 and its square exceeds the range of a double.
    const double sx = dy * up.z - dz * up.y;
    const double sy = dz * up.x - dx * up.z;
    const double sz = dx * up.y - dy * up.x;
    const double squares[] = {dx * dx + dy * dy + dz * dz, sx * sx + sy * sy + sz * sz,
                              up.x * up.x + up.y * up.y + up.z * up.z,
                              position.x * position.x + position.y * position.y + position.z * position.z,
                              target.x * target.x + target.y * target.y + target.z * target.z};
    // An overflowed square is infinite, and a difference of two infinities in the cross product is
    // NaN; isfinite refuses both.
    for (const double square : squares)
        if (!std::isfinite(square))
            return false;
    return true;
}

// Null when there is no scene, no viewport or no camera, so callers must test the result.
LYR::Camera* Camera::viewCamera() const
{
    LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
    return viewport ? viewport->GetCamera() : nullptr;
}

void Camera::repaint()
{
    if (m_scene)
        m_scene->update();
}

// Without a camera the three outputs keep the values the caller passed in.
void Camera::getCameraPosition(double& x, double& y, double& z)
{
    guarded(Q_FUNC_INFO, [&] {
        if (const LYR::Camera* camera = viewCamera())
            write(camera->GetPosition(), x, y, z);
    });
}

// The new position is judged against the current target and up vector, so the order of separate
// moves matters. With the camera at (0, 0, 10) looking at the origin, a move to the origin is
// ignored; set the target to (0, 0, -10) first and it is accepted.
void Camera::setCameraPosition(double x, double y, double z)
{
    guarded(Q_FUNC_INFO, [&] {
        LYR::Camera* camera = viewCamera();
        const MbCartPoint3D position(x, y, z);
        if (!camera || !isViewable(position, camera->GetTargetPosition(), camera->GetUpVector()))
            return;
        camera->SetPosition(position);
        repaint();
    });
}

void Camera::getTargetPosition(double& x, double& y, double& z)
{
    guarded(Q_FUNC_INFO, [&] {
        if (const LYR::Camera* camera = viewCamera())
            write(camera->GetTargetPosition(), x, y, z);
    });
}

// Counterpart of setCameraPosition: the target is judged against the current position, and one
// that coincides with it is ignored.
void Camera::setTargetPosition(double x, double y, double z)
{
    guarded(Q_FUNC_INFO, [&] {
        LYR::Camera* camera = viewCamera();
        const MbCartPoint3D target(x, y, z);
        if (!camera || !isViewable(camera->GetPosition(), target, camera->GetUpVector()))
            return;
        camera->SetPositionTarget(target);
        repaint();
    });
}

// Checks and applies all three parts at once, so it can reach a pose that separate position and
// target calls would refuse halfway. A variant that holds no CameraData is ignored.
void Camera::initCamera(const QVariant& cam)
{
    guarded(Q_FUNC_INFO, [&] {
        const CameraData* data = CameraData::fromVariant(cam);
        LYR::Camera* camera = viewCamera();
        if (!data || !camera || !isViewable(data->position, data->target, data->upVector))
            return;
        camera->Init(data->position, data->target, data->upVector);
        repaint();
    });
}

// ---- CameraData --------------------------------------------------------------------------

CameraData::CameraData(QObject* parent) : QObject(parent) {}
CameraData::~CameraData() = default;

// Accepts a variant holding either a general QObject pointer or a CameraData pointer. The result
// is null for an object of another class, and it still belongs to whoever made it.
CameraData* CameraData::fromVariant(const QVariant& value)
{
    if (value.canConvert<QObject*>())
        return qobject_cast<CameraData*>(value.value<QObject*>());
    return value.value<CameraData*>();
}

// Stored unchecked, so the parts can be set in any order, passing through combinations that are
// not viewable.
void CameraData::SetPosition(double x, double y, double z)
{
    position = MbCartPoint3D(x, y, z);
}

void CameraData::GetPosition(double& x, double& y, double& z)
{
    write(position, x, y, z);
}

void CameraData::SetTarget(double x, double y, double z)
{
    target = MbCartPoint3D(x, y, z);
}

void CameraData::GetTarget(double& x, double& y, double& z)
{
    write(target, x, y, z);
}

void CameraData::SetUpVector(double x, double y, double z)
{
    upVector = MbVector3D(x, y, z);
}

void CameraData::GetUpVector(double& x, double& y, double& z)
{
    write(upVector, x, y, z);
}

// ---- ExportData --------------------------------------------------------------------------

ExportData::ExportData(QObject* parent) : QObject(parent) {}
ExportData::~ExportData() = default;

// The base class has nothing to export and returns null; ExportCommentData returns real data.
std::shared_ptr<Viewer::ExportData> ExportData::exportData() const
{
    return nullptr;
}

void ExportData::fillFromObject(GrObject*) {}

// Same two-way lookup as CameraData::fromVariant, with null for anything else.
ExportData* ExportData::fromVariant(const QVariant& value)
{
    if (value.canConvert<QObject*>())
        return qobject_cast<ExportData*>(value.value<QObject*>());
    return value.value<ExportData*>();
}

// Zeroes every point and vector. Until a pose is filled in, position equals target and the up
// vector is zero, so initCamera refuses the camera data of a fresh object.
ExportCommentData::ExportCommentData(QObject* parent) : ExportData(parent)
{
    m_data.firstPoint = MbCartPoint3D(0.0, 0.0, 0.0);
    m_data.secondPoint = MbCartPoint3D(0.0, 0.0, 0.0);
    m_data.cameraPosition = MbCartPoint3D(0.0, 0.0, 0.0);
    m_data.cameraTarget = MbCartPoint3D(0.0, 0.0, 0.0);
    m_data.cameraUp = MbVector3D(0.0, 0.0, 0.0);
}

ExportCommentData::~ExportCommentData() = default;

// Returns a separate copy, so later setter calls do not alter data already handed out.
std::shared_ptr<Viewer::ExportData> ExportCommentData::exportData() const
{
    return std::make_shared<Viewer::ExportCommentData>(m_data);
}

// Leaves the data untouched when the object is null or its item is not a comment; otherwise it
// overwrites every field set here.
void ExportCommentData::fillFromObject(GrObject* object)
{
    const auto* comment = object ? dynamic_cast<const MbComment3D*>(object->mathItem()) : nullptr;
    if (!comment)
        return;
    m_data.firstPoint = comment->GetPoint1();
    m_data.secondPoint = comment->GetPoint2();
    m_data.text = QString::fromStdWString(comment->GetText());
    m_data.user = QString::fromStdWString(comment->GetUser());
    // Text that is not in Qt's text date format gives an invalid QDateTime, while the other fields
    // are still filled.
    m_data.dateTime = QDateTime::fromString(QString::fromStdWString(comment->GetDateTime()), Qt::TextDate);
    m_data.cameraPosition = comment->GetCameraPosition();
    m_data.cameraTarget = comment->GetCameraTargetPosition();
    m_data.cameraUp = comment->GetCameraUpVector();
}

void ExportCommentData::SetPoint1(double x, double y, double z)
{
    m_data.firstPoint = MbCartPoint3D(x, y, z);
}

void ExportCommentData::GetPoint1(double& x, double& y, double& z)
{
    write(m_data.firstPoint, x, y, z);
}

void ExportCommentData::SetPoint2(double x, double y, double z)
{
    m_data.secondPoint = MbCartPoint3D(x, y, z);
}

void ExportCommentData::GetPoint2(double& x, double& y, double& z)
{
    write(m_data.secondPoint, x, y, z);
}

void ExportCommentData::SetText(const QString& v)
{
    m_data.text = v;
}

QString ExportCommentData::GetText()
{
    return m_data.text;
}

void ExportCommentData::SetUser(const QString& v)
{
    m_data.user = v;
}

QString ExportCommentData::GetUser()
{
    return m_data.user;
}

void ExportCommentData::SetDataTime(const QDateTime& v)
{
    m_data.dateTime = v;
}

void ExportCommentData::GetDataTime(QDateTime& v)
{
    v = m_data.dateTime;
}

// Builds a new CameraData on each call. It is a snapshot: changing it affects this comment only
// once it is passed back to SetCameraData.
QVariant ExportCommentData::GetCameraData()
{
    return guarded(Q_FUNC_INFO, QVariant(), [&]() -> QVariant {
        auto* camera = new CameraData;
        camera->position = m_data.cameraPosition;
        camera->target = m_data.cameraTarget;
        camera->upVector = m_data.cameraUp;
        return QVariant::fromValue(camera);
    });
}

// Copies the values and keeps no pointer to the passed object. They are not checked for being
// viewable here.
void ExportCommentData::SetCameraData(const QVariant& dat)
{
    guarded(Q_FUNC_INFO, [&] {
        const CameraData* camera = CameraData::fromVariant(dat);
        if (!camera)
            return;
        m_data.cameraPosition = camera->position;
        m_data.cameraTarget = camera->target;
        m_data.cameraUp = camera->upVector;
    });
}

} // namespace Ax
