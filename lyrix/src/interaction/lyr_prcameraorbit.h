#pragma once

// The camera process that turns the camera about its target like a trackball: each cursor
// position is lifted onto a unit hemisphere over the view, and the turn between the previous and
// the current point gives three angles, in degrees, for an orbit and a roll. The angles of the
// last turn stay until ResetAngles, so that a continuous spin can replay them.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

#include <zyn/values2d.h>
#include <zyn/values3d.h>

namespace LYR {

class Viewport;

class LYR_API PrCameraOrbit : public Process
{
    LYR_OBJECT(PrCameraOrbit, Process)

public:
    // Acts on the viewport's camera; the viewport is not owned. Angles 0.
    explicit PrCameraOrbit(Viewport* viewport);
    // The process part and the angles; the points start at 0.
    PrCameraOrbit(const PrCameraOrbit& other);
    PrCameraOrbit& operator=(const PrCameraOrbit&) = delete;
    ~PrCameraOrbit() override;

    // Records the cursor and its hemisphere point; the angles stay.
    void Activate(ProcessEvent* event) override;
    // Orbits and rolls the camera by the turn since the previous event and keeps its angles; a
    // cursor that does not move on the hemisphere leaves camera and angles alone. Always true.
    bool Motion(ProcessEvent* event) override;
    // A copy made by the copy constructor; the caller owns it.
    [[nodiscard]] virtual Process* Duplicate() const;

    // The angles of the last turn, in degrees: about the camera's up vector, about its side
    // axis, and the roll.
    void GetAngles(double& first, double& second, double& third) const;
    void ResetAngles();

private:
    MbCartPoint3D m_previousSpherePoint{0.0, 0.0, 0.0};
    MbCartPoint3D m_currentSpherePoint{0.0, 0.0, 0.0};
    MbCartPoint m_previousCursorPoint{0.0, 0.0};
    double m_firstAngle = 0.0;
    double m_secondAngle = 0.0;
    double m_thirdAngle = 0.0;
};

} // namespace LYR
