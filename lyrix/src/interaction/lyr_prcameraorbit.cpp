/*
 * Turns cursor movement into an orbit and a roll of the viewport's camera. Activate stores the
 * cursor and its lifted point; Motion takes the cross product of the stored and the new point as
 * the turn axis, scales three angles by the cursor's travel and stores the new pair for the next
 * event. Without a prior Activate the stored sphere point is zero, so the first Motion finds no
 * axis and only records the cursor.
 */
#include "interaction/lyr_prcameraorbit.h"

#include "interaction/lyr_prcamera_p.h"

#include <zyn/constants.h>

#include <cmath>

namespace LYR {

LYR_OBJECT_IMPL(PrCameraOrbit)

PrCameraOrbit::PrCameraOrbit(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraOrbit::PrCameraOrbit(const PrCameraOrbit& other)
    : Process(other), m_firstAngle(other.m_firstAngle), m_secondAngle(other.m_secondAngle),
      m_thirdAngle(other.m_thirdAngle)
{
}

PrCameraOrbit::~PrCameraOrbit() = default;

Process* PrCameraOrbit::Duplicate() const
{
    return new PrCameraOrbit(*this);
}

void PrCameraOrbit::GetAngles(double& first, double& second, double& third) const
{
    first = m_firstAngle;
    second = m_secondAngle;
    third = m_thirdAngle;
}

void PrCameraOrbit::ResetAngles()
{
    m_firstAngle = 0.0;
    m_secondAngle = 0.0;
    m_thirdAngle = 0.0;
}

void PrCameraOrbit::Activate(ProcessEvent* event)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    if (!cameraEvent || !GetViewport())
        return;
    m_previousCursorPoint = lyr_NormalisedPosition(*GetViewport(), *cameraEvent);
    m_previousSpherePoint = lyr_OrbitLift(m_previousCursorPoint, false);
}

bool PrCameraOrbit::Motion(ProcessEvent* event)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    Camera* camera = lyr_CameraOf(GetViewport());
    if (!cameraEvent || !camera)
        return true;
    const MbCartPoint g = lyr_NormalisedPosition(*GetViewport(), *cameraEvent);
    m_currentSpherePoint = lyr_OrbitLift(g, true);
    const MbCartPoint3D& p = m_previousSpherePoint;
    const MbCartPoint3D& q = m_currentSpherePoint;
    const MbVector3D c(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
    const double dx = g.x - m_previousCursorPoint.x;
    const double dy = g.y - m_previousCursorPoint.y;
    // Cursor travel in normalised units times 90: a move of 0.1 gives 9.
    const double s = 90.0 * std::sqrt(dx * dx + dy * dy);
    MbVector3D n = c;
    // A turn too small to give a direction counts as none: its unnormalised axis would read as
    // a quarter turn about every axis.
    if (n.Normalize()) {
        // For a unit axis this sum is 1 - n.x * n.x, which loses the sign of n.x; the next test
        // restores it. Example: from (0, 0) to (0.1, 0) the axis is (0, 1, 0) and s is 9. The
        // second and third sums are 1 and give 0; the first is 0 and gives acos(0) * 9, about
        // 14.1, negated because n.y >= 0.
        m_secondAngle = lyr_OrbitTurn(n.y * n.y + n.z * n.z) * s;
        if (n.x < 0.0)
            m_secondAngle = -m_secondAngle;
        m_firstAngle = lyr_OrbitTurn(n.x * n.x + n.z * n.z) * s;
        if (n.y >= 0.0)
            m_firstAngle = -m_firstAngle;
        m_thirdAngle = lyr_OrbitTurn(n.x * n.x + n.y * n.y) * s;
        if (n.z >= 0.0)
            m_thirdAngle = -m_thirdAngle;
        camera->Orbit(m_firstAngle * Math::PI / 180.0, m_secondAngle * Math::PI / 180.0);
        camera->Roll(m_thirdAngle * Math::PI / 180.0);
    }
    // p refers to this field, so it may be overwritten only after the cross product is taken.
    m_previousSpherePoint = q;
    m_previousCursorPoint = g;
    return true;
}

} // namespace LYR
