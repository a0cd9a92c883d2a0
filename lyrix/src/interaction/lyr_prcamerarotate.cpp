#include "interaction/lyr_prcamerarotate.h"

#include "interaction/lyr_prcamera_p.h"

#include <zyn/box.h>
#include <zyn/constants.h>

namespace LYR {

namespace {

// The camera event and the view's size, or null when the event cannot turn the camera: the
// angles divide by the view's width and height.
const CameraEvent* lyr_RotateEventOf(const Viewport* viewport, const ProcessEvent* event, int& width, int& height)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    if (!cameraEvent || !lyr_CameraOf(viewport) || !lyr_IsFinitePosition(*cameraEvent))
        return nullptr;
    viewport->GetViewportSize(width, height);
    return width > 0 && height > 0 ? cameraEvent : nullptr;
}

} // namespace

LYR_OBJECT_IMPL(PrCameraRotate)

PrCameraRotate::PrCameraRotate(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraRotate::~PrCameraRotate() = default;

void PrCameraRotate::Activate(ProcessEvent* event)
{
    int width = 0;
    int height = 0;
    const CameraEvent* cameraEvent = lyr_RotateEventOf(GetViewport(), event, width, height);
    if (!cameraEvent)
        return;
    const MbCube& box = cameraEvent->GetBoundingBox();
    if (box.IsEmpty())
        m_centre = MbCartPoint3D(0.0, 0.0, 0.0);
    else
        m_centre = MbCartPoint3D((box.pmin.x + box.pmax.x) * 0.5, (box.pmin.y + box.pmax.y) * 0.5,
                                 (box.pmin.z + box.pmax.z) * 0.5);
    const MbCartPoint position = cameraEvent->GetPosition();
    SetLastPoint(MbCartPoint3D(position.x, position.y, 0.0));
}

bool PrCameraRotate::Motion(ProcessEvent* event)
{
    int width = 0;
    int height = 0;
    const CameraEvent* cameraEvent = lyr_RotateEventOf(GetViewport(), event, width, height);
    if (!cameraEvent)
        return false;
    Camera* camera = GetViewport()->GetCamera();
    const MbCartPoint position = cameraEvent->GetPosition();
    const MbCartPoint3D& last = GetLastPoint();
    const double a = (position.x - last.x) / static_cast<double>(width) * -8.0;
    const double b = (position.y - last.y) / static_cast<double>(height) * 8.0;
    // Copied: the rotation turns the camera's own up vector while it runs.
    const MbVector3D up = camera->GetUpVector();
    camera->RotateAbout(up, a, m_centre);
    // Read after the first turn: the side axis of the turned camera.
    const MbVector3D axis = (-camera->GetForward()) | camera->GetUpVector();
    if (!axis.IsZero(Math::lengthEpsilon))
        camera->RotateAbout(axis, b, m_centre);
    SetLastPoint(MbCartPoint3D(position.x, position.y, 0.0));
    return true;
}

} // namespace LYR
