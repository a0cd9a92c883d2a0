#pragma once

// The camera process that turns the camera about the centre of the scene's box: a drag across
// the whole width turns it by 8 radians about its up vector, one across the whole height by 8
// radians about its side axis. The last point holds the previous cursor position.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

#include <zyn/values3d.h>

namespace LYR {

class Viewport;

class LYR_API PrCameraRotate : public Process
{
    LYR_OBJECT(PrCameraRotate, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned. Centre at the origin.
    explicit PrCameraRotate(Viewport* viewport);
    ~PrCameraRotate() override;

    // The centre of the event's box (the origin for an empty one) and the cursor position.
    // Nothing in a view without pixels.
    void Activate(ProcessEvent* event) override;
    // Turns by the cursor's travel since the previous event; false, with nothing changed, in a
    // view without pixels or for an event that is not a camera event.
    bool Motion(ProcessEvent* event) override;

private:
    MbCartPoint3D m_centre{0.0, 0.0, 0.0};
};

} // namespace LYR
