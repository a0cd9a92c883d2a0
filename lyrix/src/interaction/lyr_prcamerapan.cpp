#include "interaction/lyr_prcamerapan.h"

#include "interaction/lyr_prcamera_p.h"

namespace LYR {

namespace {

// The cursor's vector, or false when the event cannot move the camera: the vector divides by the
// view's height, and a view without pixels would hand the camera an infinite step.
bool lyr_PanVectorOf(const Viewport* viewport, const ProcessEvent* event, MbVector3D& vector)
{
    const CameraEvent* cameraEvent = lyr_CameraEventOf(event);
    if (!cameraEvent || !lyr_CameraOf(viewport) || !lyr_HasViewArea(*viewport) ||
        !lyr_IsFinitePosition(*cameraEvent))
        return false;
    const MbCartPoint position = cameraEvent->GetPosition();
    vector = viewport->PositionMouseToVector(position.x, position.y);
    return true;
}

} // namespace

LYR_OBJECT_IMPL(PrCameraPan)

PrCameraPan::PrCameraPan(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraPan::~PrCameraPan() = default;

void PrCameraPan::Activate(ProcessEvent* event)
{
    MbVector3D vector;
    if (lyr_PanVectorOf(GetViewport(), event, vector))
        SetLastPoint(MbCartPoint3D(vector.x, vector.y, vector.z));
}

bool PrCameraPan::Motion(ProcessEvent* event)
{
    MbVector3D current;
    if (!lyr_PanVectorOf(GetViewport(), event, current))
        return false;
    const MbCartPoint3D& last = GetLastPoint();
    GetViewport()->GetCamera()->Pan(MbVector3D(last.x - current.x, last.y - current.y, last.z - current.z));
    SetLastPoint(MbCartPoint3D(current.x, current.y, current.z));
    return true;
}

} // namespace LYR
