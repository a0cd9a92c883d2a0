/*
 * Moves the camera's target along a line of sight fixed at activation. Activate records the
 * cursor, the camera position, the unit direction to the target and their distance; Motion
 * computes the target afresh from those values, so steps do not accumulate and Activate must come
 * first.
 */
#include "interaction/lyr_prcamerazoom.h"

#include "interaction/lyr_prcamera_p.h"

#include <cmath>

namespace LYR {

LYR_OBJECT_IMPL(PrCameraZoom)

PrCameraZoom::PrCameraZoom(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraZoom::PrCameraZoom(const PrCameraZoom& other)
    : Process(other), m_direction(other.m_direction), m_startPosition(other.m_startPosition),
      m_startDistance(other.m_startDistance), m_maxZoomFactor(other.m_maxZoomFactor)
{
}

PrCameraZoom::~PrCameraZoom() = default;

Process* PrCameraZoom::Duplicate() const
{
    return new PrCameraZoom(*this);
}

double PrCameraZoom::GetMaxZoomFactor() const
{
    return m_maxZoomFactor;
}

void PrCameraZoom::SetMaxZoomFactor(double factor)
{
    m_maxZoomFactor = factor;
}

void PrCameraZoom::Activate(ProcessEvent* event)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    Camera* camera = lyr_CameraOf(GetViewport());
    if (!cameraEvent || !camera)
        return;
    m_currentPoint = lyr_NormalisedPosition(*GetViewport(), *cameraEvent);
    m_startPoint = m_currentPoint;
    m_startPosition = camera->GetPosition();
    const MbCartPoint3D& target = camera->GetTargetPosition();
    m_direction = MbVector3D(m_startPosition, target);
    m_direction.Normalize();
    m_startDistance = std::sqrt(m_startPosition.DistanceToPoint2(target));
}

bool PrCameraZoom::Motion(ProcessEvent* event)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    Camera* camera = lyr_CameraOf(GetViewport());
    if (!cameraEvent || !camera)
        return true;
    m_currentPoint = lyr_NormalisedPosition(*GetViewport(), *cameraEvent);
    const double dy = m_currentPoint.y - m_startPoint.y;
    // With the default factor of 1e-6 an ordinary aspect ratio passes, so upward drags work too; a
    // factor at or above the ratio leaves only downward ones.
    if (!(GetViewport()->GetAspectRatio() > m_maxZoomFactor || dy < 0.0))
        return true;
    if (!(MbVector3D(camera->GetPosition(), camera->GetTargetPosition()).Length() > 1e-7))
        return true;
    // Keeps the target in front of the camera: at dy = 1 the two would coincide. Past the limit
    // the last target stays.
    if (!(dy < 0.99))
        return true;
    // With a start distance of 10, dy = 0.5 gives 5 and dy = -0.5 gives 15.
    const double k = m_startDistance - m_startDistance * dy;
    camera->InitTarget(m_startPosition + m_direction * k);
    return true;
}

} // namespace LYR
