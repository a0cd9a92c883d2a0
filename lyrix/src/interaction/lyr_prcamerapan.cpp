#include "interaction/lyr_prcamerapan.h"

#include "interaction/lyr_prcamera_p.h"
#include "interaction/lyr_processmanager.h"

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

void lyr_PanActivate(Process& process, ProcessEvent* event)
{
    MbVector3D vector;
    if (lyr_PanVectorOf(process.GetViewport(), event, vector))
        process.SetLastPoint(MbCartPoint3D(vector.x, vector.y, vector.z));
}

bool lyr_PanMotion(Process& process, ProcessEvent* event)
{
    MbVector3D current;
    if (!lyr_PanVectorOf(process.GetViewport(), event, current))
        return false;
    const MbCartPoint3D& last = process.GetLastPoint();
    process.GetViewport()->GetCamera()->Pan(MbVector3D(last.x - current.x, last.y - current.y, last.z - current.z));
    process.SetLastPoint(MbCartPoint3D(current.x, current.y, current.z));
    return true;
}

LYR_OBJECT_IMPL(PrCameraPan)

PrCameraPan::PrCameraPan(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraPan::~PrCameraPan() = default;

void PrCameraPan::Activate(ProcessEvent* event)
{
    lyr_PanActivate(*this, event);
}

bool PrCameraPan::Motion(ProcessEvent* event)
{
    return lyr_PanMotion(*this, event);
}

} // namespace LYR
