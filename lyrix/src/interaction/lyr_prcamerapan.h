#pragma once

// The camera process that slides the camera sideways so that the scene follows the cursor. The
// last point holds the world-space vector of the previous cursor position.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

namespace LYR {

class Viewport;

class LYR_API PrCameraPan : public Process
{
    LYR_OBJECT(PrCameraPan, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned.
    explicit PrCameraPan(Viewport* viewport);
    ~PrCameraPan() override;

    // Records the cursor's vector. Nothing in a view without pixels.
    void Activate(ProcessEvent* event) override;
    // Pans by the cursor's travel since the previous event; false, with nothing changed, in a
    // view without pixels or for an event that is not a camera event.
    bool Motion(ProcessEvent* event) override;
};

} // namespace LYR
