#pragma once

// The camera process that moves the camera's target along the line of sight with a vertical drag. For now it
// only holds its viewport: activation and motion leave the camera as it is.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

namespace LYR {

class Viewport;

class LYR_API PrCameraZoom : public Process
{
    LYR_OBJECT(PrCameraZoom, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned.
    explicit PrCameraZoom(Viewport* viewport);
    ~PrCameraZoom() override;

    void Activate(ProcessEvent* event) override;
    // False: the view does not change yet.
    bool Motion(ProcessEvent* event) override;
};

} // namespace LYR
