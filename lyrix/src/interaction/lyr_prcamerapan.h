#pragma once

// The camera process that slides the camera sideways with the cursor. For now it
// only holds its viewport: activation and motion leave the camera as it is.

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

    void Activate(ProcessEvent* event) override;
    // False: the view does not change yet.
    bool Motion(ProcessEvent* event) override;
};

} // namespace LYR
