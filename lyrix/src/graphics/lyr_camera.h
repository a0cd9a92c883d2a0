#pragma once

// View camera: the eye, the point it looks at, the screen's upward direction and the world's
// upward direction for the standard views, with the view matrix derived from them. A scene
// essence; kernel vectors and matrices in the row-vector convention. Angles in radians.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_essence.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <iosfwd>

namespace LYR {

class CameraPrivate;

// The standard views.
enum Orientation {
    FrontView = 0,
    BackView = 1,
    TopView = 2,
    BottomView = 3,
    LeftView = 4,
    RightView = 5,
    IsoXYZView = 6
};

class LYR_API Camera : public Essence
{
    LYR_OBJECT(Camera, Essence)

public:
    // Eye at (0, 0, 1) looking at the origin, up and default up (0, 1, 0). Named "Camera".
    Camera();
    Camera(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up);
    // Copies the view and the default up vector, then recomputes the view matrix.
    Camera(const Camera& other);
    // Copies the object part, the view and the default up vector as they are.
    Camera& operator=(const Camera& other);
    ~Camera() override;

    // Position, target, up vector and default up vector equal by the kernel's equality.
    [[nodiscard]] bool operator==(const Camera& other) const;
    [[nodiscard]] bool operator!=(const Camera& other) const { return !(*this == other); }

    [[nodiscard]] const MbCartPoint3D& GetPosition() const;
    [[nodiscard]] const MbCartPoint3D& GetTargetPosition() const;
    [[nodiscard]] const MbVector3D& GetUpVector() const;
    [[nodiscard]] const MbVector3D& GetDefaultUpVector() const;
    // Rotation from world to camera axes: a direction w maps to (w·side, w·up, -w·forward).
    [[nodiscard]] const MbMatrix3D& GetViewMatrix() const;
    // target - position, not normalised.
    [[nodiscard]] MbVector3D GetForward() const;
    [[nodiscard]] MbVector3D GetSideVector() const;
    [[nodiscard]] double DistanceCameraToTarget() const;
    // Translation by -position, then the view matrix: the camera looks down its -z axis.
    [[nodiscard]] MbMatrix3D GetModelViewMatrix() const;
    // Rows side, up, forward (unit, not negated) and the position.
    [[nodiscard]] MbMatrix3D GetWordTransform() const;
    // Multiplies the model-view matrix into the current context's current matrix (nothing
    // without a current context).
    void oglMultMatrix();

    // Copies position, target, up vector and view matrix; the default up vector stays.
    void Init(const Camera& other);
    // Sets the position only.
    void Init(const MbCartPoint3D& position);
    // Sets position and up vector as given (not normalised, not made perpendicular).
    void Init(const MbCartPoint3D& position, const MbVector3D& up);
    // Sets all three; the up vector is normalised and, unless it is within 0.01 rad of
    // perpendicular to the viewing direction, replaced by the perpendicular unit vector on its
    // side (some perpendicular unit vector when it lies along the viewing line or is zero).
    void Init(const MbCartPoint3D& position, const MbCartPoint3D& target, const MbVector3D& up);
    // Sets the target only.
    void InitTarget(const MbCartPoint3D& target);

    // Move the eye (or the target) and turn the up vector with the viewing direction; a move below
    // Math::metricEpsilon on every axis does nothing.
    void SetPosition(const MbCartPoint3D& position);
    void SetPositionTarget(const MbCartPoint3D& target);
    // Ignored when equal to the current up vector or along the viewing direction (either way).
    void SetUpVector(const MbVector3D& up);
    void SetDefaultUpVector(const MbVector3D& up);

    // The eye moves (or the target) to the given distance along the viewing line. A distance not
    // above Math::lengthEpsilon or not finite, or eye and target together, change nothing.
    void SetDistanceCameraToTarget(double distance);
    void SetDistanceTargetToCamera(double distance);
    // Divides the distance by k (k > 1 comes nearer); k not above 0, not finite, or a resulting
    // distance the rule above refuses, change nothing.
    void SetZoom(double k);

    // Moves position and target together; the view matrix stays.
    void Translate(const MbVector3D& v);
    // Position and target as points through m (with the projective divide), the up vector
    // through m's rotation part.
    void Transform(const MbMatrix3D& m);
    void RotateAbout(const MbVector3D& axis, double angle, const MbCartPoint3D& centre);
    void RotateAboutTarget(const MbVector3D& axis, double angle);
    // About the up vector, then about the side axis, through the target.
    void Orbit(double horizontal, double vertical);
    void Roll(double angle);
    // v in camera axes (x right, y up, z towards the viewer).
    void Pan(const MbVector3D& v);
    // Turns the eye about the target so that `from` goes to `to` (camera axes, unit vectors);
    // parallel directions change nothing.
    void RotateSpherical(const MbVector3D& from, const MbVector3D& to);
    // One of the seven standard views about the same target at the same distance, relative to
    // the default up vector; other values change nothing.
    void SetViewOrientation(Orientation orientation);

    [[nodiscard]] CameraPrivate& lyr_d();
    [[nodiscard]] const CameraPrivate& lyr_d() const;

private:
    Camera(CameraPrivate& d);
};

LYR_API void PrintTo(const Camera& camera, std::ostream* os);

} // namespace LYR
