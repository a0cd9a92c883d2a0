#pragma once

// Section planes: up to four planes that clip the drawing with OpenGL user clip planes, cap the
// cuts of closed solids through the stencil buffer and draw their outlines for interactive
// placement. One CuttingUtil lives in every render container; render states carry a pointer to
// it while geometries draw.
//
// The drawing calls need a current compatibility-profile context with the model-view matrix
// mode selected: they push and multiply OpenGL's own matrix stack, not the context's emulated
// one. Capping needs a stencil buffer (8 bits).

#include "corelib/lyr_export.h"

#include <zyn/box.h>
#include <zyn/matrix.h>
#include <zyn/placement.h>
#include <zyn/values2d.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace LYR {

class CuttingUtilPrivate;
class Material;

// Drawn from the process-wide unique-key counter, so never 0 and never a node key.
using SectionPlaneId = std::uint64_t;

// One plane: its placement (the plane is the placement's XY plane, the Z axis its normal), the
// equation passed to glClipPlane (keeps a·x + b·y + c·z + d >= 0, the side Z points to unless
// inverted), its switches and the rectangle its cap covers in the current draw.
class LYR_API SectionPlane
{
public:
    explicit SectionPlane(const MbPlacement3D& placement);
    SectionPlane(const SectionPlane&) = default;
    SectionPlane& operator=(const SectionPlane&) = default;
    virtual ~SectionPlane();

    // Stores the placement and recomputes the equation (inverted when the plane is).
    void Init(const MbPlacement3D& placement);

    // Negates the equation only when the flag changes.
    void Invert(bool inverted);
    [[nodiscard]] bool IsInvert() const { return m_inverted; }
    void Enable(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool IsEnable() const { return m_enabled; }
    void CloseSectionPlane(bool closed) { m_closed = closed; }
    [[nodiscard]] bool IsClosedSectionPlane() const { return m_closed; }
    void EnableWireframe(bool on) { m_wireframe = on; }
    [[nodiscard]] bool IsEnabledWireframe() const { return m_wireframe; }
    void SetEyeVisible(bool visible) { m_eyeVisible = visible; }
    [[nodiscard]] bool IsEyeVisible() const { return m_eyeVisible; }

    [[nodiscard]] const MbPlacement3D& GetPlacement() const { return m_placement; }
    // The four coefficients a, b, c, d.
    [[nodiscard]] const double* GetParams() const { return m_equation; }
    [[nodiscard]] const MbRect& GetRect() const { return m_rect; }
    void SetRect(const MbRect& rect) { m_rect = rect; }

    [[nodiscard]] std::weak_ptr<Material> GetSurfaceMaterial() const { return m_surfaceMaterial; }
    void SetSurfaceMaterial(std::weak_ptr<Material> material) { m_surfaceMaterial = std::move(material); }

private:
    bool m_eyeVisible = true;
    bool m_inverted = false;
    bool m_closed = true;
    bool m_enabled = true;
    bool m_wireframe = false;
    double m_equation[4] = {0.0, 0.0, 1.0, 0.0};
    MbPlacement3D m_placement;
    MbRect m_rect;
    std::weak_ptr<Material> m_surfaceMaterial;
};

class LYR_API CuttingUtil
{
public:
    static constexpr std::uint8_t maxCountPlanes = 4;

    CuttingUtil();
    CuttingUtil(const CuttingUtil&) = delete;
    CuttingUtil& operator=(const CuttingUtil&) = delete;
    virtual ~CuttingUtil();

    // A new plane with the default switches (enabled, closed, not inverted, no outline); 0 when
    // maxCountPlanes planes exist already.
    SectionPlaneId AddSectionPlane(const MbPlacement3D& placement);
    void DeleteSectionPlane(SectionPlaneId id);
    void Init(SectionPlaneId id, const MbPlacement3D& placement);

    // Unknown ids: the setters do nothing, the queries answer false.
    void Enable(SectionPlaneId id, bool enabled);
    [[nodiscard]] bool IsEnabled(SectionPlaneId id) const;
    void Invert(SectionPlaneId id, bool inverted);
    [[nodiscard]] bool IsInverted(SectionPlaneId id) const;
    void CloseSectionPlane(SectionPlaneId id, bool closed);
    [[nodiscard]] bool IsClosedSectionPlane(SectionPlaneId id) const;
    void EnableWireframe(SectionPlaneId id, bool on);
    [[nodiscard]] bool IsEnabledWireframe(SectionPlaneId id) const;
    // Keeps only a weak reference: the caller keeps the material alive. An expired material
    // counts as none.
    void SetSurfaceMaterial(SectionPlaneId id, std::shared_ptr<Material> material);
    // For an unknown id, one process-wide default placement (the same object every time).
    [[nodiscard]] const MbPlacement3D& GetPlacement(SectionPlaneId id) const;
    // Ascending ids.
    [[nodiscard]] std::list<SectionPlaneId> GetSectionPlanes() const;

    // The clip mode: whether planes apply at all (on at start).
    void Enable(bool on);
    [[nodiscard]] bool IsEnabled() const;

    // Drawing, in this order within one frame:
    // - the container, before it draws a list: PrepareClipMode with the camera's model-view
    //   matrix (identity without a viewport); loads one clip plane per enabled plane, numbered
    //   densely from GL_CLIP_PLANE0, without enabling them;
    // - the render object, per geometry: PreparePlanesStates with the geometry's world box;
    //   false when every plane removes the box entirely (the geometry is skipped);
    // - the geometry: EnableClipMode(true), its triangles, in the shaded modes
    //   PrepareRenderCapPlanes(draw the triangles again) then RenderCapPlanes(), its edges,
    //   EnableClipMode(false);
    // - after the scene: RenderWireframes with the scene box (outlines of the planes with the
    //   wireframe flag; it also leaves the blend function at SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    void PrepareClipMode(const MbMatrix3D& modelView);
    [[nodiscard]] bool PreparePlanesStates(const MbCube& box);
    void EnableClipMode(bool on);
    void PrepareRenderCapPlanes(const std::function<void()>& drawScene);
    void RenderCapPlanes();
    void RenderWireframes(const MbCube& box);

    [[nodiscard]] CuttingUtilPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const CuttingUtilPrivate& lyr_d() const { return *m_d; }

private:
    void PrepareRenderPlane(const std::function<void()>& drawScene);
    void RenderPlane(const MbPlacement3D& placement, const MbRect& rect, bool flag);

    std::unique_ptr<CuttingUtilPrivate> m_d;
};

} // namespace LYR
