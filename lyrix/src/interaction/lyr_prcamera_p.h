#pragma once

// What the camera processes share: the camera event behind a process event, the camera and size
// of a viewport, and cursor positions as the whole pixels the viewport's conversions take.

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_export.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"

#include <zyn/values2d.h>
#include <zyn/values3d.h>

#include <cmath>
#include <limits>

namespace LYR {

// Null for anything but a camera event.
inline const CameraEvent* lyr_CameraEventOf(const ProcessEvent* event)
{
    return dynamic_cast<const CameraEvent*>(event);
}

// The viewport's camera; null without a viewport.
inline Camera* lyr_CameraOf(const Viewport* viewport)
{
    return viewport ? viewport->GetCamera() : nullptr;
}

// True when the viewport covers pixels in both directions.
inline bool lyr_HasViewArea(const Viewport& viewport)
{
    int width = 0;
    int height = 0;
    viewport.GetViewportSize(width, height);
    return width > 0 && height > 0;
}

// The position truncated towards zero; values past the int range stop at its ends (the
// conversion of such a double is undefined) and NaN counts as 0.
inline int lyr_PixelOf(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The event's position in normalised view coordinates: x and y from -1 to 1 across the view,
// y upwards.
inline MbCartPoint lyr_NormalisedPosition(const Viewport& viewport, const CameraEvent& event)
{
    const MbCartPoint position = event.GetPosition();
    return viewport.ScreenPointToOpenGLScreen(lyr_PixelOf(position.x), lyr_PixelOf(position.y));
}

inline bool lyr_IsFinitePosition(const CameraEvent& event)
{
    const MbCartPoint position = event.GetPosition();
    return std::isfinite(position.x) && std::isfinite(position.y);
}

// The orbit's lift of a normalised position onto the unit hemisphere over the view: inside the
// unit circle straight up onto it, outside onto its rim. `singleZ` rounds the height to float.
inline MbCartPoint3D lyr_OrbitLift(const MbCartPoint& g, bool singleZ)
{
    const double r = std::sqrt(g.x * g.x + g.y * g.y);
    if (r > 1.0)
        return MbCartPoint3D(g.x / r, g.y / r, 0.0);
    double z = std::sqrt(1.0 - r * r);
    if (singleZ)
        z = static_cast<double>(static_cast<float>(z));
    return MbCartPoint3D(g.x, g.y, z);
}

// The orbit's angle for a squared-sum component of its turn axis, in radians: none within the
// float bounds 0.999 and 1.001, where the axis lies almost along a coordinate axis.
inline double lyr_OrbitTurn(double v)
{
    const double magnitude = std::fabs(v);
    if (magnitude >= static_cast<double>(0.999f) && magnitude <= static_cast<double>(1.001f))
        return 0.0;
    return std::acos(v);
}

class Process;

// The pan of PrCameraPan, shared with the input-driven pan.
LYR_API void lyr_PanActivate(Process& process, ProcessEvent* event);
LYR_API bool lyr_PanMotion(Process& process, ProcessEvent* event);

} // namespace LYR
