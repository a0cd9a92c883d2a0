#pragma once

// The camera process that turns the camera about the centre of the scene's box. For now it
// only holds its viewport: activation and motion leave the camera as it is.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

namespace LYR {

class Viewport;

class LYR_API PrCameraRotate : public Process
{
    LYR_OBJECT(PrCameraRotate, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned.
    explicit PrCameraRotate(Viewport* viewport);
    ~PrCameraRotate() override;

    void Activate(ProcessEvent* event) override;
    // False: the view does not change yet.
    bool Motion(ProcessEvent* event) override;
};

} // namespace LYR
