/*
 * Calls on one render container's section planes pass through here to the container's CuttingUtil,
 * whose pointer the constructor stores. Planes and clip mode are therefore shared state, and a
 * change made through another tool on the same container shows here too. The tool's own work is
 * converting between a placement and two angles in degrees with a signed distance, done by the
 * angle form of Init and undone by GetParams.
 */
#include "graphics/lyr_cuttingtool.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_rendercontainer.h"

#include <zyn/constants.h>

#include <cmath>

namespace LYR {

LYR_OBJECT_IMPL(CuttingTool)

namespace {

constexpr double kCuttingToolDegToRad = 0.017453292519943295;
constexpr double kCuttingToolRadToDeg = 57.29577951308232;
// The tolerance of the plane's side of the world origin.
constexpr double kCuttingToolOriginTolerance = 1.2566370614359173e-6;

} // namespace

class CuttingToolPrivate
{
public:
    explicit CuttingToolPrivate(CuttingTool* q) : m_q(q) {}

    void SetUtil(RenderContainer& container) { m_pUtil = &container.GetCuttingUtil(); }

    CuttingTool* m_q;
    // Null until the constructor calls SetUtil; with no util the forwarders do nothing or return
    // 0, false, an empty list or a default placement.
    CuttingUtil* m_pUtil = nullptr;
    RenderContainer m_widgets;
};

CuttingTool::CuttingTool(RenderContainer& container)
    : Object(String()), m_d(std::make_unique<CuttingToolPrivate>(this))
{
    m_d->SetUtil(container);
}

CuttingTool::~CuttingTool() = default;

SectionPlaneId CuttingTool::AddSectionPlane(const MbPlacement3D& placement)
{
    return m_d->m_pUtil ? m_d->m_pUtil->AddSectionPlane(placement) : 0;
}

void CuttingTool::DeleteSectionPlane(SectionPlaneId id)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->DeleteSectionPlane(id);
}

void CuttingTool::Init(SectionPlaneId id, const MbPlacement3D& placement)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->Init(id, placement);
}

void CuttingTool::Enable(SectionPlaneId id, bool enabled)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->Enable(id, enabled);
}

bool CuttingTool::IsEnabled(SectionPlaneId id) const
{
    return m_d->m_pUtil && m_d->m_pUtil->IsEnabled(id);
}

void CuttingTool::Invert(SectionPlaneId id, bool inverted)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->Invert(id, inverted);
}

bool CuttingTool::IsInverted(SectionPlaneId id) const
{
    return m_d->m_pUtil && m_d->m_pUtil->IsInverted(id);
}

void CuttingTool::CloseSectionPlane(SectionPlaneId id, bool closed)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->CloseSectionPlane(id, closed);
}

bool CuttingTool::IsClosedSectionPlane(SectionPlaneId id) const
{
    return m_d->m_pUtil && m_d->m_pUtil->IsClosedSectionPlane(id);
}

// The reference follows the stored plane: a later Init changes what it shows, and deleting the
// plane leaves it dangling. Copy the placement to keep it.
const MbPlacement3D& CuttingTool::GetPlacement(SectionPlaneId id) const
{
    if (m_d->m_pUtil)
        return m_d->m_pUtil->GetPlacement(id);
    static const MbPlacement3D noPlacement;
    return noPlacement;
}

std::list<SectionPlaneId> CuttingTool::GetSectionPlanes() const
{
    return m_d->m_pUtil ? m_d->m_pUtil->GetSectionPlanes() : std::list<SectionPlaneId>();
}

void CuttingTool::SetSurfaceMaterial(SectionPlaneId id, std::shared_ptr<Material> material)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->SetSurfaceMaterial(id, std::move(material));
}

void CuttingTool::EnableInteractiveMode(SectionPlaneId id, bool on)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->EnableWireframe(id, on);
}

bool CuttingTool::IsEnabledInteractiveMode(SectionPlaneId id) const
{
    return m_d->m_pUtil && m_d->m_pUtil->IsEnabledWireframe(id);
}

// Not to be confused with the overload that takes an id: a plane clips only when both this mode
// and its own switch are on.
void CuttingTool::Enable(bool on)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->Enable(on);
}

bool CuttingTool::IsEnabled() const
{
    return m_d->m_pUtil && m_d->m_pUtil->IsEnabled();
}

void CuttingTool::RenderPlanes(const MbCube& box)
{
    if (m_d->m_pUtil)
        m_d->m_pUtil->RenderWireframes(box);
}

void CuttingTool::Init(SectionPlaneId id, double angle1, double angle2, double distance)
{
    // A non-finite value would leave a placement without axes.
    LYR_ASSERT(std::isfinite(angle1) && std::isfinite(angle2) && std::isfinite(distance));
    // The components are radius, first angle and second angle until SphericalToCartesian turns
    // them into a unit normal in place.
    MbVector3D direction(1.0, angle1 * kCuttingToolDegToRad, angle2 * kCuttingToolDegToRad);
    SphericalToCartesian(direction);
    MbPlacement3D placement(MbCartPoint3D(0.0, 0.0, 0.0), direction);
    // The plane starts through the world origin and slides along its normal. With distance 5 the
    // origin ends up 5 behind it, with -5 it ends up 5 in front.
    placement.Move(placement.GetAxisZ() * distance);
    Init(id, placement);
}

// Reads the placement only, so inverting the plane does not change the results. An unknown id
// yields the figures of the default placement, not an error.
void CuttingTool::GetParams(SectionPlaneId id, double& angle1, double& angle2, double& distance) const
{
    const MbPlacement3D& placement = GetPlacement(id);
    MbVector3D direction(0.0, 0.0, 1.0);
    direction.Transform(placement.GetMatrixFrom());
    const MbCartPoint3D origin(0.0, 0.0, 0.0);
    distance = placement.DistanceToPoint(origin);
    // The origin on the normal's side: the plane lies against its normal, a negative distance.
    if (placement.PointRelative(origin, kCuttingToolOriginTolerance) == 1)
        distance = -distance;
    // From here on y and z hold angles in radians, no longer Cartesian components.
    CartesianToSpherical(direction);
    angle1 = direction.y * kCuttingToolRadToDeg;
    angle2 = direction.z * kCuttingToolRadToDeg;
}

RenderContainer& CuttingTool::GetWidgets3D()
{
    return m_d->m_widgets;
}

void CuttingTool::ChangePlacement(SectionPlaneId id)
{
    lyr_Emit(&CuttingTool::ChangePlacement, id);
}

} // namespace LYR
