#pragma once

// The camera process that turns the camera about its target like a trackball. For now it
// only holds its viewport: activation and motion leave the camera as it is.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

namespace LYR {

class Viewport;

class LYR_API PrCameraOrbit : public Process
{
    LYR_OBJECT(PrCameraOrbit, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned.
    explicit PrCameraOrbit(Viewport* viewport);
    ~PrCameraOrbit() override;

    void Activate(ProcessEvent* event) override;
    // False: the view does not change yet.
    bool Motion(ProcessEvent* event) override;
};

} // namespace LYR
