#pragma once

// The view area of one graphic view: the camera, the pixel size of the drawing surface, the
// projection (orthographic or perspective, angle, near and far) loaded into the current context's
// matrix emulation, and the background colour. Used on the thread that owns the view's context.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <zyn/matrix.h>

namespace LYR {

class Camera;
class ViewportPrivate;

class LYR_API Viewport : public Object
{
    LYR_OBJECT(Viewport, Object)

public:
    LYR_SIGNAL("void ViewportSizeModified(const Size& size)", ViewportSizeModified)
    LYR_SIGNAL("void RenderSelection()", RenderSelection)

public:
    // Orthographic, angle 35 degrees, near 0.1, far 500, size 0 x 0, its own default camera.
    Viewport();
    ~Viewport() override;
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    void ViewportSizeModified(const Size& size);
    void RenderSelection();

    [[nodiscard]] Camera* GetCamera() const;

    // Nothing when the size is the stored one; otherwise stores it (a height of 0 as 1) and, with
    // `apply` and a current context, sets glViewport and reloads the projection; then emits
    // ViewportSizeModified. With `apply`, a current context without a function list fails
    // lyr_Assert ("func != nullptr").
    void SetSizeViewport(int width, int height, bool apply);
    [[nodiscard]] Size GetViewportSize() const;
    void GetViewportSize(int& width, int& height) const;
    [[nodiscard]] double GetAspectRatio() const;

    [[nodiscard]] bool IsOrthographicProjection() const;
    void SetOrthographicProjection(bool orthographic);
    [[nodiscard]] double GetCameraAngle() const;
    void SetCameraAngle(double degrees);
    [[nodiscard]] double GetTangentCamera() const;
    [[nodiscard]] double GetDistanceToNearClippingPlane() const;
    [[nodiscard]] double GetDistanceToFarClippingPlane() const;
    // Loads the projection into the current context's emulation (nothing without a context).
    void UpdateProjectionMatrix();
    // The projection of the last UpdateProjectionMatrix that ran with a context.
    [[nodiscard]] MbMatrix3D GetProjectionMatrix() const;
    // Device pixels per world unit at the camera's target distance.
    [[nodiscard]] double GetScale() const;

    // An invalid colour changes nothing. Otherwise stores it and sets the current context's clear
    // colour; fails lyr_Assert ("func != nullptr") after storing when no context (or no function
    // list) is current.
    void SetBackgroundColour(const Color& colour);
    [[nodiscard]] Color GetBackgroundColour() const;

    // The fixed drawing state of the current context: clear colour and depth, depth test with
    // less-or-equal, smooth shading, alpha blending. Fails lyr_Assert ("ctx != nullptr") without a
    // current context and ("func != nullptr") without its function list.
    void InitOpenGl();

private:
    ViewportPrivate* lyr_d() { return m_d; }
    const ViewportPrivate* lyr_d() const { return m_d; }

    ViewportPrivate* m_d;
};

} // namespace LYR
