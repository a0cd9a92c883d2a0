#pragma once

// The camera process that moves the camera's target along the line of sight with a vertical
// drag: the target slides from the camera position to the start distance times (1 - dy), with dy
// the drag since activation in normalised view coordinates (upwards positive). The camera
// position stays, so moving the cursor back restores the target.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

#include <zyn/values2d.h>
#include <zyn/values3d.h>

namespace LYR {

class Viewport;

class LYR_API PrCameraZoom : public Process
{
    LYR_OBJECT(PrCameraZoom, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned. Maximum zoom factor 1e-6.
    explicit PrCameraZoom(Viewport* viewport);
    // The process part, the line of sight, the start distance and the maximum zoom factor; the
    // cursor points start at 0.
    PrCameraZoom(const PrCameraZoom& other);
    PrCameraZoom& operator=(const PrCameraZoom&) = delete;
    ~PrCameraZoom() override;

    // Fixes the start point, the camera position, the line of sight and the distance.
    void Activate(ProcessEvent* event) override;
    // Places the target for the drag since activation. Only while the view's aspect ratio is
    // above the maximum zoom factor or the drag goes down, the camera is off its target, and dy
    // stays below 0.99; always true.
    bool Motion(ProcessEvent* event) override;
    // A copy made by the copy constructor; the caller owns it.
    [[nodiscard]] virtual Process* Duplicate() const;

    [[nodiscard]] double GetMaxZoomFactor() const;
    void SetMaxZoomFactor(double factor);

private:
    MbCartPoint m_startPoint{0.0, 0.0};
    MbCartPoint m_currentPoint{0.0, 0.0};
    MbVector3D m_direction{0.0, 0.0, 0.0};
    MbCartPoint3D m_startPosition{0.0, 0.0, 0.0};
    double m_startDistance = 0.0;
    double m_maxZoomFactor = 1e-6;
};

} // namespace LYR
