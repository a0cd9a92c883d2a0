#include "graphics/lyr_camera.h"

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace LYR {

namespace {

// Angles compare equal after reduction by a single-precision full turn, within 0.01.
bool lyr_IsEqualAngles(double a, double b)
{
    const float kFullTurn = 6.2831854820251465f;
    const float ra = static_cast<float>(std::fmod(static_cast<float>(a), kFullTurn));
    const float rb = static_cast<float>(std::fmod(static_cast<float>(b), kFullTurn));
    return std::fabs(ra - rb) <= 0.01f;
}

MbVector3D lyr_Normalized(const MbVector3D& v)
{
    MbVector3D n(v);
    n.Normalize();
    return n;
}

// acos of a dot product of unit vectors; rounding may step outside -1..1.
double lyr_AngleOf(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

MbVector3D lyr_Rotated(const MbVector3D& v, const MbVector3D& axis, double angle)
{
    MbMatrix3D rotation;
    rotation.RotateAbout(axis, angle);
    MbVector3D result(v);
    result.Transform(rotation);
    return result;
}

// Some unit vector perpendicular to v (v not zero).
MbVector3D lyr_AnyPerpendicular(const MbVector3D& v)
{
    const MbVector3D other = std::fabs(v.x) < 0.9 ? MbVector3D(1.0, 0.0, 0.0) : MbVector3D(0.0, 1.0, 0.0);
    return lyr_Normalized(v | other);
}

bool lyr_MovesLessThanEpsilon(const MbCartPoint3D& from, const MbCartPoint3D& to)
{
    return std::fabs(to.x - from.x) < Math::metricEpsilon && std::fabs(to.y - from.y) < Math::metricEpsilon &&
           std::fabs(to.z - from.z) < Math::metricEpsilon;
}

} // namespace

class CameraPrivate
{
public:
    void UpdateViewMatrix();
    // The up vector after the viewing direction turned from a to b (both unit or zero).
    [[nodiscard]] MbVector3D TurnedUp(const MbVector3D& a, const MbVector3D& b) const;

    MbCartPoint3D m_position{0.0, 0.0, 1.0};
    MbCartPoint3D m_target{0.0, 0.0, 0.0};
    MbVector3D m_up{0.0, 1.0, 0.0};
    MbMatrix3D m_viewMatrix;
};

void CameraPrivate::UpdateViewMatrix()
{
    const MbVector3D forward = lyr_Normalized(m_target - m_position);
    const MbVector3D side = lyr_Normalized(forward | m_up);
    // Rows side, up and -forward, transposed: the inverse of that frame's rotation.
    MbMatrix3D m;
    m.SetRow(0, side);
    m.SetRow(1, m_up);
    m.SetRow(2, -forward);
    m.SetRow(3, 0.0, 0.0, 0.0, 1.0);
    m.Adj();
    m_viewMatrix = m;
}

MbVector3D CameraPrivate::TurnedUp(const MbVector3D& a, const MbVector3D& b) const
{
    const double theta = lyr_AngleOf(a * b);
    if (lyr_IsEqualAngles(theta, 0.0))
        return m_up;
    if (lyr_IsEqualAngles(Math::PI - theta, 0.0))
        return -m_up;
    return lyr_Rotated(m_up, a | b, theta);
}

Camera::Camera() : m_d(std::make_unique<CameraPrivate>()) {}

Camera::Camera(const Camera& other) : m_d(std::make_unique<CameraPrivate>(*other.m_d))
{
    m_d->UpdateViewMatrix();
}

Camera& Camera::operator=(const Camera& other)
{
    if (this != &other)
        *m_d = *other.m_d;
    return *this;
}

Camera::~Camera() = default;

bool Camera::operator==(const Camera& other) const
{
    const CameraPrivate* d = lyr_d();
    const CameraPrivate* o = other.lyr_d();
    return d->m_position == o->m_position && d->m_target == o->m_target && d->m_up == o->m_up;
}

const MbCartPoint3D& Camera::GetPosition() const
{
    return lyr_d()->m_position;
}

const MbCartPoint3D& Camera::GetTargetPosition() const
{
    return lyr_d()->m_target;
}

const MbVector3D& Camera::GetUpVector() const
{
    return lyr_d()->m_up;
}

const MbMatrix3D& Camera::GetViewMatrix() const
{
    return lyr_d()->m_viewMatrix;
}

void Camera::Init(const MbCartPoint3D& position)
{
    CameraPrivate* d = lyr_d();
    d->m_position = position;
    d->UpdateViewMatrix();
}

void Camera::Init(const MbCartPoint3D& position, const MbVector3D& up)
{
    CameraPrivate* d = lyr_d();
    d->m_position = position;
    d->m_up = up;
    d->UpdateViewMatrix();
}

void Camera::Init(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up)
{
    CameraPrivate* d = lyr_d();
    MbVector3D u = lyr_Normalized(up);
    const MbVector3D toEye = lyr_Normalized(position - target);
    const double alpha = lyr_AngleOf(toEye * u) - Math::PI / 2.0;
    if (!lyr_IsEqualAngles(alpha, 0.0)) {
        MbVector3D axis = toEye | u;
        // An up vector along the viewing line has no side to turn to: any quarter turn will do.
        if (axis.IsZero())
            axis = lyr_AnyPerpendicular(toEye);
        u = lyr_Rotated(toEye, axis, Math::PI / 2.0);
    }
    d->m_position = position;
    d->m_target = target;
    d->m_up = u;
    d->UpdateViewMatrix();
}

void Camera::InitTarget(const MbCartPoint3D& target)
{
    CameraPrivate* d = lyr_d();
    d->m_target = target;
    d->UpdateViewMatrix();
}

void Camera::SetPosition(const MbCartPoint3D& position)
{
    CameraPrivate* d = lyr_d();
    if (lyr_MovesLessThanEpsilon(d->m_position, position))
        return;
    const MbVector3D up =
        d->TurnedUp(lyr_Normalized(d->m_target - d->m_position), lyr_Normalized(d->m_target - position));
    Init(position, d->m_target, up);
}

void Camera::SetPositionTarget(const MbCartPoint3D& target)
{
    CameraPrivate* d = lyr_d();
    if (lyr_MovesLessThanEpsilon(d->m_target, target))
        return;
    const MbVector3D up =
        d->TurnedUp(lyr_Normalized(d->m_target - d->m_position), lyr_Normalized(target - d->m_position));
    Init(d->m_position, target, up);
}

void Camera::SetUpVector(const MbVector3D& up)
{
    CameraPrivate* d = lyr_d();
    if ((d->m_up - up).IsZero(Math::lengthEpsilon))
        return;
    if (lyr_IsEqualAngles((d->m_target - d->m_position).Angle(up), 0.0))
        return;
    Init(d->m_position, d->m_target, up);
}

void PrintTo(const Camera& camera, std::ostream* os)
{
    const MbCartPoint3D& p = camera.GetPosition();
    const MbCartPoint3D& t = camera.GetTargetPosition();
    const MbVector3D& u = camera.GetUpVector();
    *os << "Camera{position (" << p.x << ", " << p.y << ", " << p.z << "), target (" << t.x << ", " << t.y << ", "
        << t.z << "), up (" << u.x << ", " << u.y << ", " << u.z << ")}";
}

} // namespace LYR
