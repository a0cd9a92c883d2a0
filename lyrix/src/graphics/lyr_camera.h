#pragma once

// View camera: the eye, the point it looks at and the screen's upward direction, with the view
// matrix derived from them. Kernel vectors and matrices, row-vector convention.

#include "corelib/lyr_export.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <iosfwd>
#include <memory>

namespace LYR {

class CameraPrivate;

class LYR_API Camera
{
public:
    // Eye at (0, 0, 1) looking at the origin, up (0, 1, 0).
    Camera();
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    ~Camera();

    // Position, target and up vector equal by the kernel's equality.
    [[nodiscard]] bool operator==(const Camera& other) const;
    [[nodiscard]] bool operator!=(const Camera& other) const { return !(*this == other); }

    [[nodiscard]] const MbCartPoint3D& GetPosition() const;
    [[nodiscard]] const MbCartPoint3D& GetTargetPosition() const;
    [[nodiscard]] const MbVector3D& GetUpVector() const;
    // Rotation from world to camera axes: a direction w maps to (w·side, w·up, -w·forward).
    [[nodiscard]] const MbMatrix3D& GetViewMatrix() const;

    // Sets the position only.
    void Init(const MbCartPoint3D& position);
    // Sets position and up vector as given (not normalised, not made perpendicular).
    void Init(const MbCartPoint3D& position, const MbVector3D& up);
    // Sets all three; the up vector is normalised and, unless it is already perpendicular to the
    // viewing direction, replaced by the perpendicular unit vector on its side (a quarter turn
    // from the viewing line when it lies along it).
    void Init(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up);
    // Sets the target only.
    void InitTarget(const MbCartPoint3D& target);

    // Move the eye (or the target) and turn the up vector with the viewing direction; a move below
    // Math::metricEpsilon on every axis does nothing.
    void SetPosition(const MbCartPoint3D& position);
    void SetPositionTarget(const MbCartPoint3D& target);
    // Ignored when equal to the current up vector or pointing along the viewing direction.
    void SetUpVector(const MbVector3D& up);

private:
    CameraPrivate* lyr_d() { return m_d.get(); }
    const CameraPrivate* lyr_d() const { return m_d.get(); }

    std::unique_ptr<CameraPrivate> m_d;
};

LYR_API void PrintTo(const Camera& camera, std::ostream* os);

} // namespace LYR
