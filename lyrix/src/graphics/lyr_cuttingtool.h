#pragma once

// The public face of a render container's section planes: planes are added, placed, switched
// and drawn as outlines through it. A tool does not own the planes; they belong to the
// container's CuttingUtil, which several tools may share.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "graphics/lyr_cuttingutil.h"

#include <list>
#include <memory>

namespace LYR {

class CuttingToolPrivate;
class Material;
class RenderContainer;

class LYR_API CuttingTool : public Object
{
    LYR_OBJECT(CuttingTool, Object)

public:
    LYR_SIGNAL("void ChangePlacement(SectionPlaneId id)", ChangePlacement)

public:
    // Works on the container's CuttingUtil; the container must outlive the tool.
    explicit CuttingTool(RenderContainer& container);
    CuttingTool(const CuttingTool&) = delete;
    CuttingTool& operator=(const CuttingTool&) = delete;
    ~CuttingTool() override;

    // Forwarders to the CuttingUtil (unknown ids are ignored or answer false).
    SectionPlaneId AddSectionPlane(const MbPlacement3D& placement);
    void DeleteSectionPlane(SectionPlaneId id);
    void Init(SectionPlaneId id, const MbPlacement3D& placement);
    void Enable(SectionPlaneId id, bool enabled);
    [[nodiscard]] bool IsEnabled(SectionPlaneId id) const;
    void Invert(SectionPlaneId id, bool inverted);
    [[nodiscard]] bool IsInverted(SectionPlaneId id) const;
    void CloseSectionPlane(SectionPlaneId id, bool closed);
    [[nodiscard]] bool IsClosedSectionPlane(SectionPlaneId id) const;
    [[nodiscard]] const MbPlacement3D& GetPlacement(SectionPlaneId id) const;
    [[nodiscard]] std::list<SectionPlaneId> GetSectionPlanes() const;
    void SetSurfaceMaterial(SectionPlaneId id, std::shared_ptr<Material> material);

    // The plane's outline for interactive placement (the CuttingUtil's wireframe flag).
    void EnableInteractiveMode(SectionPlaneId id, bool on);
    [[nodiscard]] bool IsEnabledInteractiveMode(SectionPlaneId id) const;

    // The container's clip mode, shared by every tool on that container.
    void Enable(bool on);
    [[nodiscard]] bool IsEnabled() const;

    // Outlines of the interactive planes over the box (a current context is needed).
    void RenderPlanes(const MbCube& box);

    // The plane by the spherical angles of its normal, in degrees, and its signed distance from
    // the world origin along that normal. Angles and distance must be finite (lyr_Assert; the
    // plane is left as it was).
    void Init(SectionPlaneId id, double angle1, double angle2, double distance);
    // The inverse of Init: for a plane made by Init(id, a, b, d) this gives back a, b and d.
    void GetParams(SectionPlaneId id, double& angle1, double& angle2, double& distance) const;

    // The tool's own container for its 3D widgets.
    [[nodiscard]] RenderContainer& GetWidgets3D();

    // Declared for listeners; nothing emits it.
    void ChangePlacement(SectionPlaneId id);

    [[nodiscard]] CuttingToolPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const CuttingToolPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<CuttingToolPrivate> m_d;
};

} // namespace LYR
