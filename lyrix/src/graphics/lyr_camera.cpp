/*
 * Keeps an eye position, a target and an up vector in CameraPrivate and derives the view matrix
 * from them. That matrix holds rotation only; GetModelViewMatrix works the eye translation in on
 * demand. So code that changes the viewing direction or the up vector has to end in
 * UpdateViewMatrix, while a plain shift or a move along the viewing line can leave the matrix
 * alone. The Init overload with a target squares the up vector to the viewing line, and the
 * setters that swing the view go through it. Rotations about a centre pass through RotateAbout and
 * Transform.
 */
#include "graphics/lyr_camera.h"
#include "graphics/lyr_camera_p.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "graphics/lyr_viewmath.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace LYR {

namespace {

MbVector3D lyr_CameraNormalized(const MbVector3D& v)
{
    MbVector3D n(v);
    n.Normalize();
    return n;
}

// acos of a dot product of unit vectors; rounding may step past ±1, which would give NaN.
double lyr_CameraAngleOf(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

MbVector3D lyr_CameraRotated(const MbVector3D& v, const MbVector3D& axis, double angle)
{
    MbMatrix3D rotation;
    rotation.RotateAbout(axis, angle);
    MbVector3D result(v);
    result.Transform(rotation);
    return result;
}

// A unit vector perpendicular to the unit vector v, as the kernel's placements pick an X axis for
// a Z axis: world X, or world Y when v is close to X.
MbVector3D lyr_CameraAnyPerpendicular(const MbVector3D& v)
{
    // Switching to world Y at 0.9 keeps the reference well away from v, so the difference below
    // can't shrink to nothing.
    const MbVector3D ref = std::fabs(v.x) < 0.9 ? MbVector3D(1.0, 0.0, 0.0) : MbVector3D(0.0, 1.0, 0.0);
    // Takes out of ref its part along v. For v = (0.6, 0, 0.8) that leaves (0.64, 0, -0.48),
    // normalised to (0.8, 0, -0.6).
    return lyr_CameraNormalized(ref - v * (ref * v));
}

// Compares axis by axis, so a diagonal move slightly longer than the epsilon still counts as no
// move.
bool lyr_MovesLessThanEpsilon(const MbCartPoint3D& from, const MbCartPoint3D& to)
{
    return std::fabs(to.x - from.x) < Math::metricEpsilon && std::fabs(to.y - from.y) < Math::metricEpsilon &&
           std::fabs(to.z - from.z) < Math::metricEpsilon;
}

// A length the distance setters accept: one they can scale a direction to and come back from.
bool lyr_IsUsableLength(double length)
{
    return std::isfinite(length) && length > Math::lengthEpsilon;
}

MbCartPoint3D lyr_CameraPoint(const MbVector3D& v)
{
    return MbCartPoint3D(v.x, v.y, v.z);
}

const char* const kCameraName = "Camera";

} // namespace

// Uses m_up as it stands: the result is a pure rotation only when m_up is a unit vector
// perpendicular to the viewing line. With the eye at (0, 0, 10), the target at the origin and up
// (0, 1, 0), side is (1, 0, 0), -forward is (0, 0, 1) and the matrix is the identity.
void CameraPrivate::UpdateViewMatrix()
{
    const MbVector3D forward = lyr_CameraNormalized(m_target - m_position);
    const MbVector3D side = lyr_CameraNormalized(forward | m_up);
    // Rows side, up and -forward, transposed: the inverse of that frame's rotation.
    MbMatrix3D m;
    m.SetRow(0, side);
    m.SetRow(1, m_up);
    m.SetRow(2, -forward);
    m.SetRow(3, 0.0, 0.0, 0.0, 1.0);
    m.Adj();
    m_viewMatrix = m;
}

// Applies to the up vector the turn that takes viewing direction a to b, both unit vectors.
// Swinging from (0, 0, -1) to (0, 1, 0) is 90 degrees about (1, 0, 0), so up (0, 1, 0) becomes (0,
// 0, 1).
MbVector3D CameraPrivate::TurnedUp(const MbVector3D& a, const MbVector3D& b) const
{
    const double theta = lyr_CameraAngleOf(a * b);
    // For equal or opposite directions the cross product vanishes and gives no axis, so both cases
    // are settled before the rotation.
    if (IsEqualAngles(theta, 0.0))
        return m_up;
    if (IsEqualAngles(Math::PI - theta, 0.0))
        return -m_up;
    return lyr_CameraRotated(m_up, a | b, theta);
}

// Takes vectors given in view axes (side, up, towards the eye) back to world axes; Pan and
// RotateSpherical rely on it.
MbMatrix3D CameraPrivate::InverseView() const
{
    MbMatrix3D inverse;
    m_viewMatrix.Div(inverse);
    return inverse;
}

// Leaves the default up vector out on purpose: SetViewOrientation copies a temporary camera in
// through Init, and this camera's own default must survive that. Copying a whole camera adds it
// separately.
void CameraPrivate::CopyViewFrom(const CameraPrivate& other)
{
    m_position = other.m_position;
    m_target = other.m_target;
    m_up = other.m_up;
    m_viewMatrix = other.m_viewMatrix;
}

LYR_OBJECT_IMPL(Camera)

Camera::Camera(CameraPrivate& d) : Essence(d, nullptr) {}

Camera::Camera() : Camera(*new CameraPrivate)
{
    lyr_d().JoinOnConstruction();
    SetObjectName(kCameraName);
}

Camera::Camera(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up)
    : Camera(*new CameraPrivate)
{
    Init(position, target, up);
    lyr_d().JoinOnConstruction();
    SetObjectName(kCameraName);
}

Camera::Camera(const Camera& other) : Camera(*new CameraPrivate(other.GetUniqueKey()))
{
    // Comes before SetObjectName, so the copy carries the camera name whatever this assignment
    // brings over.
    Object::operator=(other);
    SetObjectName(kCameraName);
    CameraPrivate& d = lyr_d();
    d.CopyViewFrom(other.lyr_d());
    d.m_defaultUp = other.lyr_d().m_defaultUp;
    d.UpdateViewMatrix();
}

Camera& Camera::operator=(const Camera& other)
{
    if (this != &other) {
        Essence::operator=(other);
        CameraPrivate& d = lyr_d();
        d.CopyViewFrom(other.lyr_d());
        d.m_defaultUp = other.lyr_d().m_defaultUp;
    }
    return *this;
}

Camera::~Camera() = default;

CameraPrivate& Camera::lyr_d()
{
    // The cast holds because the constructors hand Essence a CameraPrivate.
    return static_cast<CameraPrivate&>(Essence::lyr_d());
}

const CameraPrivate& Camera::lyr_d() const
{
    return static_cast<const CameraPrivate&>(Essence::lyr_d());
}

// Compares the stored view and the default up vector; the derived matrix and the object's name
// take no part.
bool Camera::operator==(const Camera& other) const
{
    const CameraPrivate& d = lyr_d();
    const CameraPrivate& o = other.lyr_d();
    return d.m_position == o.m_position && d.m_target == o.m_target && d.m_up == o.m_up &&
           d.m_defaultUp == o.m_defaultUp;
}

const MbCartPoint3D& Camera::GetPosition() const
{
    return lyr_d().m_position;
}

const MbCartPoint3D& Camera::GetTargetPosition() const
{
    return lyr_d().m_target;
}

const MbVector3D& Camera::GetUpVector() const
{
    return lyr_d().m_up;
}

const MbVector3D& Camera::GetDefaultUpVector() const
{
    return lyr_d().m_defaultUp;
}

const MbMatrix3D& Camera::GetViewMatrix() const
{
    return lyr_d().m_viewMatrix;
}

// Not a unit vector: its length is the distance to the target.
MbVector3D Camera::GetForward() const
{
    return lyr_d().m_target - lyr_d().m_position;
}

MbVector3D Camera::GetSideVector() const
{
    return lyr_CameraNormalized(lyr_CameraNormalized(GetForward()) | lyr_d().m_up);
}

double Camera::DistanceCameraToTarget() const
{
    return std::sqrt(lyr_d().m_position.DistanceToPoint2(lyr_d().m_target));
}

MbMatrix3D Camera::GetModelViewMatrix() const
{
    // The translation to the eye times the view matrix, written out: a render object asks for
    // it on every draw. Rows 0-2 stay the view's; row 3 becomes -position · rows 0-2 + row 3.
    const CameraPrivate& d = lyr_d();
    const MbMatrix3D& v = d.m_viewMatrix;
    const MbCartPoint3D& p = d.m_position;
    // With an identity view and the eye at (0, 0, 10), row 3 becomes (0, 0, -10, 1).
    MbMatrix3D m = v;
    for (std::size_t j = 0; j < 4; ++j)
        m.SetEl(3, j, -p.x * v.El(0, j) + -p.y * v.El(1, j) + -p.z * v.El(2, j) + v.El(3, j));
    return m;
}

// Places the camera's axes at the eye. The third axis is forward, not -forward as in the view
// matrix, so this is not the inverse of GetModelViewMatrix.
MbMatrix3D Camera::GetWordTransform() const
{
    const CameraPrivate& d = lyr_d();
    const MbVector3D forward = lyr_CameraNormalized(GetForward());
    const MbVector3D side = lyr_CameraNormalized(forward | d.m_up);
    return MbMatrix3D(side, d.m_up, forward, d.m_position);
}

void Camera::oglMultMatrix()
{
    if (OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext())
        ctx->oglMultMatrix(GetModelViewMatrix());
}

void Camera::Init(const Camera& other)
{
    lyr_d().CopyViewFrom(other.lyr_d());
}

// Keeps target and up vector. The up vector isn't squared again, which suits a move along the
// viewing line, as SetViewOrientation makes.
void Camera::Init(const MbCartPoint3D& position)
{
    CameraPrivate& d = lyr_d();
    d.m_position = position;
    d.UpdateViewMatrix();
}

// Takes up as given, so it must already be a unit vector perpendicular to the new viewing line.
void Camera::Init(const MbCartPoint3D& position, const MbVector3D& up)
{
    CameraPrivate& d = lyr_d();
    d.m_position = position;
    d.m_up = up;
    d.UpdateViewMatrix();
}

void Camera::Init(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up)
{
    CameraPrivate& d = lyr_d();
    MbVector3D u = lyr_CameraNormalized(up);
    const MbVector3D toEye = lyr_CameraNormalized(position - target);
    // How far the up vector is from a right angle to the viewing line; zero means it can be used
    // as it is.
    const double alpha = lyr_CameraAngleOf(toEye * u) - Math::PI / 2.0;
    if (!IsEqualAngles(alpha, 0.0)) {
        // Turning toEye by 90 degrees about this axis lands in the plane of toEye and up, on up's
        // side. For toEye (0, 0, 1) and up (0, 1, 1) the result is (0, 1, 0).
        const MbVector3D axis = toEye | u;
        // Along the viewing line (or zero) the up vector has no side to turn to: a perpendicular
        // keeps the view matrix a rotation.
        u = axis.IsZero() ? lyr_CameraAnyPerpendicular(toEye) : lyr_CameraRotated(toEye, axis, Math::PI / 2.0);
    } else if (u.IsZero() && !toEye.IsZero()) {
        // A zero up vector has a dot product of 0 and so passes for perpendicular; it is caught
        // here. When eye and target coincide there is no line to be perpendicular to, and u stays.
        u = lyr_CameraAnyPerpendicular(toEye);
    }
    d.m_position = position;
    d.m_target = target;
    d.m_up = u;
    d.UpdateViewMatrix();
}

void Camera::InitTarget(const MbCartPoint3D& target)
{
    CameraPrivate& d = lyr_d();
    d.m_target = target;
    d.UpdateViewMatrix();
}

void Camera::SetPosition(const MbCartPoint3D& position)
{
    CameraPrivate& d = lyr_d();
    if (lyr_MovesLessThanEpsilon(d.m_position, position))
        return;
    // Carries the up vector along with the viewing direction, so the picture doesn't jump when the
    // eye passes over or under the target.
    const MbVector3D up =
        d.TurnedUp(lyr_CameraNormalized(d.m_target - d.m_position), lyr_CameraNormalized(d.m_target - position));
    Init(position, MbCartPoint3D(d.m_target), up);
}

void Camera::SetPositionTarget(const MbCartPoint3D& target)
{
    CameraPrivate& d = lyr_d();
    if (lyr_MovesLessThanEpsilon(d.m_target, target))
        return;
    const MbVector3D up =
        d.TurnedUp(lyr_CameraNormalized(d.m_target - d.m_position), lyr_CameraNormalized(target - d.m_position));
    Init(MbCartPoint3D(d.m_position), target, up);
}

void Camera::SetUpVector(const MbVector3D& up)
{
    CameraPrivate& d = lyr_d();
    if ((d.m_up - up).IsZero(Math::lengthEpsilon))
        return;
    // Along the viewing direction either way there is no screen direction to take from it.
    const double angle = (d.m_target - d.m_position).Angle(up);
    if (IsEqualAngles(angle, 0.0) || IsEqualAngles(Math::PI - angle, 0.0))
        return;
    Init(MbCartPoint3D(d.m_position), MbCartPoint3D(d.m_target), up);
}

void Camera::SetDefaultUpVector(const MbVector3D& up)
{
    // The current view stays as it is; the new value takes effect at the next SetViewOrientation.
    lyr_d().m_defaultUp = up;
}

void Camera::SetDistanceCameraToTarget(double distance)
{
    CameraPrivate& d = lyr_d();
    if (!lyr_IsUsableLength(distance))
        return;
    // The eye slides along the viewing line, so the rotation-only view matrix stays valid. From
    // (0, 0, 10) with the target at the origin, distance 4 puts the eye at (0, 0, 4).
    const MbVector3D v = SetVectorLength(d.m_target - d.m_position, distance);
    d.m_position = d.m_target - v;
}

void Camera::SetDistanceTargetToCamera(double distance)
{
    CameraPrivate& d = lyr_d();
    if (!lyr_IsUsableLength(distance))
        return;
    const MbVector3D v = SetVectorLength(d.m_target - d.m_position, distance);
    // Here the eye stays and the target slides; the direction is again unchanged.
    d.m_target = d.m_position + v;
}

void Camera::SetZoom(double k)
{
    CameraPrivate& d = lyr_d();
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(k > 0.0) || !std::isfinite(k))
        return;
    MbVector3D v = d.m_position - d.m_target;
    // A factor of 2 halves the distance, 10 to 5. An extreme factor can make the length vanish or
    // overflow, hence the check that follows.
    const double length = v.Length() * (1.0 / k);
    if (!lyr_IsUsableLength(length))
        return;
    SetVectorLength(v, length);
    d.m_position = d.m_target + v;
    d.UpdateViewMatrix();
}

void Camera::Translate(const MbVector3D& v)
{
    CameraPrivate& d = lyr_d();
    // Eye and target shift together, so the direction and with it the view matrix stay the same.
    d.m_position += v;
    d.m_target += v;
}

void Camera::Transform(const MbMatrix3D& m)
{
    CameraPrivate& d = lyr_d();
    d.m_position = lyr_CameraPoint(TransformingGivenVector(m, MbVector3D(d.m_position)));
    d.m_target = lyr_CameraPoint(TransformingGivenVector(m, MbVector3D(d.m_target)));
    // The up vector is a direction: scale would spoil its unit length and translation has no
    // meaning for it.
    d.m_up.Transform(RemoveScaleAndTranslation(m));
    d.UpdateViewMatrix();
}

void Camera::RotateAbout(const MbVector3D& axis, double angle, const MbCartPoint3D& centre)
{
    MbMatrix3D rotation;
    rotation.RotateAbout(axis, angle);
    CameraPrivate& d = lyr_d();
    // Copied before the members move, so the centre stays fixed even if the caller's reference is
    // to one of them.
    const MbVector3D c(centre);
    d.m_position -= c;
    d.m_target -= c;
    // Rebuilds the view matrix while eye and target are still shifted. That is enough, since the
    // matrix depends on their difference only.
    Transform(rotation);
    d.m_position += c;
    d.m_target += c;
}

void Camera::RotateAboutTarget(const MbVector3D& axis, double angle)
{
    RotateAbout(axis, angle, MbCartPoint3D(lyr_d().m_target));
}

void Camera::Orbit(double horizontal, double vertical)
{
    CameraPrivate& d = lyr_d();
    RotateAbout(MbVector3D(d.m_up), horizontal, MbCartPoint3D(d.m_target));
    // Taken after the horizontal turn, so the second axis lies sideways to the new viewing line. A
    // positive vertical angle lifts the eye towards up: from (0, 0, 10) with up (0, 1, 0), 90
    // degrees leads to (0, 10, 0) with up (0, 0, -1).
    const MbVector3D axis = (d.m_position - d.m_target) | d.m_up;
    RotateAbout(axis, vertical, MbCartPoint3D(d.m_target));
}

void Camera::Roll(double angle)
{
    CameraPrivate& d = lyr_d();
    // Eye and target lie on the axis and stay put; only the up vector turns, counter-clockwise to
    // the viewer for a positive angle.
    RotateAbout(d.m_position - d.m_target, angle, MbCartPoint3D(d.m_target));
}

void Camera::Pan(const MbVector3D& v)
{
    CameraPrivate& d = lyr_d();
    // v is measured along the camera's own axes, so it has to be turned into world axes before it
    // can shift eye and target.
    const MbVector3D w = TransformingGivenVector(d.InverseView(), v);
    d.m_position += w;
    d.m_target += w;
    d.UpdateViewMatrix();
}

// Turns eye and up vector about the fixed target by the rotation that takes from to to. Both are
// unit vectors in view axes, since the angle comes from their dot product.
void Camera::RotateSpherical(const MbVector3D& from, const MbVector3D& to)
{
    CameraPrivate& d = lyr_d();
    const MbMatrix3D inverse = d.InverseView();
    const MbVector3D a = TransformingGivenVector(inverse, from);
    const MbVector3D b = TransformingGivenVector(inverse, to);
    const MbVector3D n = a | b;
    // Equal or opposite vectors define no axis, so the camera stays as it is.
    if (std::fabs(n.x) < Math::lengthEpsilon && std::fabs(n.y) < Math::lengthEpsilon &&
        std::fabs(n.z) < Math::lengthEpsilon)
        return;
    MbMatrix3D rotation;
    rotation.RotateAbout(n, lyr_CameraAngleOf(a * b));
    MbVector3D offset = d.m_position - d.m_target;
    offset.Transform(rotation);
    d.m_position = d.m_target + offset;
    d.m_up.Transform(rotation);
    d.UpdateViewMatrix();
}

void Camera::SetViewOrientation(Orientation orientation)
{
    // Relies on FrontView and IsoXYZView being the ends of the enumeration's range.
    if (orientation < FrontView || orientation > IsoXYZView)
        return;
    CameraPrivate& d = lyr_d();
    const MbCartPoint3D t = d.m_target;
    const double distance = DistanceCameraToTarget();
    const MbVector3D& u = d.m_defaultUp;
    // A default up vector along neither world axis, or one of another length such as (0, 0, 2),
    // takes the fallback in each choice below.
    const bool zUp = u == MbVector3D(0.0, 0.0, 1.0);
    const bool yUp = u == MbVector3D(0.0, 1.0, 0.0);

    // The temporary camera starts at an arbitrary offset from the target; this restores the former
    // distance along the same line, so its up vector still fits.
    const auto atDistance = [&](Camera& c) {
        const MbVector3D v = SetVectorLength(c.GetTargetPosition() - c.GetPosition(), distance);
        c.Init(c.GetTargetPosition() - v);
    };
    Camera temporary;
    switch (orientation) {
    case FrontView:
    case BackView:
    case LeftView:
    case RightView: {
        // The front eye sits on -Y when Z is up, otherwise on +Z. The turns about u then put the
        // left view's eye on -X and the right view's on +X, for Z up and Y up alike.
        const MbVector3D offset = zUp ? MbVector3D(0.0, -1.0, 0.0) : MbVector3D(0.0, 0.0, 1.0);
        temporary.Init(t + offset, t, u);
        atDistance(temporary);
        if (orientation == BackView)
            temporary.RotateAbout(u, Math::PI, t);
        else if (orientation == LeftView)
            temporary.RotateAbout(u, -Math::PI / 2.0, t);
        else if (orientation == RightView)
            temporary.RotateAbout(u, Math::PI / 2.0, t);
        break;
    }
    case TopView:
    case BottomView: {
        // The eye looks along the default up vector here, so another axis has to serve as screen
        // up.
        const MbVector3D w = yUp ? MbVector3D(0.0, 0.0, -1.0) : MbVector3D(0.0, 1.0, 0.0);
        temporary.Init(t + u, t, w);
        atDistance(temporary);
        if (orientation == BottomView)
            temporary.RotateAbout(MbVector3D(temporary.GetUpVector()), Math::PI, t);
        break;
    }
    case IsoXYZView: {
        // The quarter turn below completes the corner: with Z up, (-1, -1, 1) becomes (1, -1, 1),
        // between the front and right views and above.
        const MbVector3D offset = zUp   ? MbVector3D(-1.0, -1.0, 1.0)
                                  : yUp ? MbVector3D(-1.0, 1.0, 1.0)
                                        : MbVector3D(1.0, 1.0, 1.0);
        temporary.Init(t + offset, t, u);
        atDistance(temporary);
        temporary.RotateAbout(u, Math::PI / 2.0, t);
        break;
    }
    }
    // Takes over the finished view in one step; the default up vector is not part of it.
    Init(temporary);
}

// Writes the same four values that operator== compares.
void PrintTo(const Camera& camera, std::ostream* os)
{
    const MbCartPoint3D& p = camera.GetPosition();
    const MbCartPoint3D& t = camera.GetTargetPosition();
    const MbVector3D& u = camera.GetUpVector();
    const MbVector3D& du = camera.GetDefaultUpVector();
    *os << "Camera{position (" << p.x << ", " << p.y << ", " << p.z << "), target (" << t.x << ", " << t.y << ", "
        << t.z << "), up (" << u.x << ", " << u.y << ", " << u.z << "), default up (" << du.x << ", " << du.y
        << ", " << du.z << ")}";
}

} // namespace LYR
