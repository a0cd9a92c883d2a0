#pragma once

// The view area of one graphic view: the camera, the pixel size of the drawing surface, the
// projection (orthographic or perspective, angle, near and far) loaded into the current context's
// matrix emulation, the background and the overlay widgets. Used on the thread that owns the view's
// context.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "graphics/lyr_frustum.h"

#include <zyn/box.h>
#include <zyn/matrix.h>
#include <zyn/values2d.h>
#include <zyn/values3d.h>

#include <vector>

namespace LYR {

class AbsBackgroundView;
class Camera;
class Image;
class RenderContainer;
class RenderObject;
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
    // Holds the given camera; the viewport's own default camera is deleted, a camera handed in
    // is neither deleted nor made a child. Null, or the held camera, changes nothing.
    void SetCamera(Camera* camera);

    [[nodiscard]] const Frustum& GetFrustum() const;
    // Rebuilds the frustum from the given matrix, or from GetMultipleMatrix when null; false when
    // it is the matrix the frustum was last built from.
    bool UpdateFrustumPlanes(MbMatrix3D* matrix);

    // Nothing when width and the requested height equal the stored ones; otherwise stores them
    // (a height of 0 as 1), the aspect ratio and the culling ratios and, with `apply` and a
    // current context, sets glViewport and reloads the projection; then emits
    // ViewportSizeModified. With `apply`, a current context without a function list fails
    // lyr_Assert ("func != nullptr").
    void SetSizeViewport(int width, int height, bool apply);
    [[nodiscard]] Size GetViewportSize() const;
    void GetViewportSize(int& width, int& height) const;
    [[nodiscard]] double GetAspectRatio() const;
    void SetAspectRatio(double ratio);
    // width / height, without a projection update.
    void UpdateAspectRatio();

    [[nodiscard]] bool IsOrthographicProjection() const;
    void SetOrthographicProjection(bool orthographic);
    [[nodiscard]] double GetCameraAngle() const;
    void SetCameraAngle(double degrees);
    [[nodiscard]] double GetTangentCamera() const;
    [[nodiscard]] double GetDistanceToNearClippingPlane() const;
    [[nodiscard]] double GetDistanceToFarClippingPlane() const;
    // |distance|, taken only while it stays below far (above near): otherwise false, nothing
    // changed.
    bool SetDistanceToNearClippingPlane(double distance);
    bool SetDistanceToFarClippingPlane(double distance);
    // Near and far around the box as the camera sees it (an empty box: half the camera distance
    // and the distance), then the projection.
    void SetDistanceClippingPlane(const MbCube& box);
    // Loads the projection into the current context's emulation (nothing without a context, and
    // nothing for a projection of no extent, which has no finite matrix).
    void UpdateProjectionMatrix();
    // The projection of the last UpdateProjectionMatrix that ran with a context.
    [[nodiscard]] MbMatrix3D GetProjectionMatrix() const;
    // Narrows later projections to the window of `width` x `height` pixels whose lower left
    // corner is (left, bottom) in window coordinates (origin bottom left): that window then fills
    // the GL viewport, so a pick draws and culls only what lies under it. Clear restores the
    // whole view; neither reloads the projection.
    void SetPickWindow(int left, int bottom, int width, int height);
    void ClearPickWindow();
    // The camera's model-view matrix times the stored projection.
    [[nodiscard]] MbMatrix3D GetMultipleMatrix() const;
    void glMultMatrixCamera();
    // Device pixels per world unit at the camera's target distance.
    [[nodiscard]] double GetScale() const;
    // Centres the camera's target on the box and, with factor > 0, sets the camera distance so that
    // the box's bounding sphere, its radius times factor, just fits the narrower side of the view
    // in the current projection and aspect ratio: with factor >= 1 the whole box is in the frame,
    // and a larger factor leaves a wider margin. An empty box, or one with a non-finite corner,
    // changes nothing.
    void ZoomToFit(const MbCube& box, double factor);

    [[nodiscard]] int GetPixelCullingSize() const;
    void SetPixelCullingSize(int size);
    // The culling size in percent of the larger side (+infinity before the first size).
    [[nodiscard]] double GetStaticPixelCullingRatio() const;
    [[nodiscard]] double GetDynamicPixelCullingRatio() const;
    [[nodiscard]] int GetSelectionAreaSize() const;
    void SetSelectionAreaSize(int size);

    // Device pixels per logical pixel of the surface drawn on (2 on a screen scaled by 2). Sizes
    // and positions stay logical; what reads or places pixels of the picture scales by it. A ratio
    // that is not finite and positive is refused.
    [[nodiscard]] double GetDevicePixelRatio() const;
    void SetDevicePixelRatio(double ratio);
    // The view frustum with its four side planes through the picking square around the pixel
    // (x, y), whose depths are read from GL_FRONT.
    [[nodiscard]] Frustum SelectionFrustum(int x, int y) const;

    // Pixel coordinates with the origin at the top left.
    [[nodiscard]] MbCartPoint NormalizedMousePosition(int x, int y) const;
    [[nodiscard]] static MbCartPoint ScreenNormalizedToOpenGLScreen(double x, double y);
    [[nodiscard]] MbCartPoint ScreenPointToOpenGLScreen(int x, int y) const;
    // A pixel's offset from the centre in world units along the camera's side and up axes.
    [[nodiscard]] MbVector3D PositionMouseToVector(double x, double y) const;
    [[nodiscard]] MbVector3D NormalizedPositionMouseToVector(double x, double y) const;
    // screen: top-left origin with a depth in 0..1. A conversion with w = 0 writes (0, 0, 0).
    void ScreenPointToWorldPoint(const MbCartPoint3D& screen, MbCartPoint3D& world) const;
    // To window coordinates (origin at the bottom left) and a depth in 0..1.
    void WorldPointToScreenPoint(const MbCartPoint3D& world, MbCartPoint3D& screen) const;
    // The point under `screen` at the depth of `world`.
    void ConvertScreenPointToParallelScreenPlane(const MbCartPoint& screen, const MbCartPoint3D& world,
                                                 MbCartPoint3D& result) const;
    // The world point under the pixel (x, y) at the depth read from the current context's depth
    // buffer; `buffer` is the read buffer for the default framebuffer. (0, 0, 0) when it cannot
    // be unprojected.
    [[nodiscard]] MbCartPoint3D UnProject(int x, int y, unsigned buffer) const;
    // x, y pairs; an odd count fails lyr_Assert ("(size % 2) == 0").
    [[nodiscard]] std::vector<MbCartPoint3D> UnProject(const std::vector<int>& coordinates, unsigned buffer) const;

    // The background: none, a clear colour, an image or a gradient; every change replaces the
    // previous one.
    //
    // An invalid colour changes nothing. Otherwise the colour becomes the background and, when a
    // context with a function list is current, its clear colour (alpha 1); without one the
    // colour is only stored, for the next frame.
    void SetBackgroundColour(const Color& colour);
    // Invalid while there is no colour background.
    [[nodiscard]] const Color& GetBackgroundColour() const;
    void SetGradientBackgroundColour(const Color& top, const Color& bottom);
    // The image stretched over the whole view. False, with the background as it was, for a file
    // that cannot be read as an RGB(A) image, or an image larger than the current context's
    // largest texture.
    bool LoadBackgroundImage(const String& path);
    bool LoadBackgroundImage(const Image& image);
    // No background: the context keeps its last clear colour until the next SetBackgroundColour.
    void DeleteBackgroundImage();
    // The image or gradient view, null with a colour or no background.
    [[nodiscard]] AbsBackgroundView* GetBackgroundView() const;
    // Before each frame's colour clear: the colour background's clear colour (alpha 1). Nothing in
    // selection mode, without a colour background or without a current context; fails lyr_Assert
    // ("func != nullptr") when the current context has no function list.
    void ClearColor();
    // After the lights, before the scene, with an identity model-view: the image or gradient.
    // Nothing in selection mode.
    void OGLDrawBackground();

    // The overlay objects that 3D widgets add; drawn on request, after the scene.
    [[nodiscard]] RenderContainer* GetWidgetsContainer() const;
    // A copy of the object joins the widgets (no shader group); false when its key is there already.
    bool AddWidget(RenderObject& object);
    // The widgets' ordinary list in ShadedWithEdges, then in Transparent, with no viewport. An
    // empty container touches no OpenGL state.
    void OGLDrawWidgets();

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
