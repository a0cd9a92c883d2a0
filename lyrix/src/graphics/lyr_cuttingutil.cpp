/*
 * Keeps a small set of section planes and turns them into OpenGL clip planes, stencil-built caps
 * and outlines. PrepareClipMode starts a pass: it stores the model-view matrix and lists the
 * enabled planes with their clip plane numbers. For each geometry, PreparePlanesStates then
 * records how its box lies to those planes, and EnableClipMode and the cap calls act on that
 * record. The states and cap rectangles are overwritten by the next geometry, so one geometry's
 * caps must be drawn before the next is classified.
 */
#include "graphics/lyr_cuttingutil.h"

#include "corelib/global/lyr_uniqueid.h"
#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_cuttingutil_p.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "rendering/lyr_material.h"

#include <utility>

namespace LYR {

namespace {

// The tolerance of the plane's side of the world origin.
constexpr double kSectionOriginTolerance = 1.2566370614359173e-6;
// PreparePlanesStates tests for a cut with this coarser tolerance first; only boxes that do not
// meet the plane go on to the side test with the finer one below.
constexpr double kSectionCutTolerance = 1e-4;
constexpr double kSectionLocationTolerance = 1e-8;
// Texture coordinates of a cap: one repeat per 20 model units.
constexpr double kSectionCapTextureScale = 0.05;

// The plane's placement carried into the eye frame of the stored model-view matrix.
MbMatrix3D lyr_SectionPlaneToEye(const MbPlacement3D& placement, const MbMatrix3D& modelView)
{
    // With row vectors the left factor applies first: plane coordinates go to world, then to eye.
    // Swapping the factors would apply the camera before the placement.
    return placement.GetMatrixFrom() * modelView;
}

// The faint red film of the interactive outlines; made once, used by every view.
Material& lyr_SectionOutlineMaterial()
{
    // The pointer is never deleted, so the material stays usable until the process ends, whatever
    // the order in which static objects are destroyed.
    static Material* const material = new Material(Color::FromRgbF(0.9, 0.0, 0.0, 0.05));
    return *material;
}

} // namespace

// ---- SectionPlane ------------------------------------------------------------------

SectionPlane::SectionPlane(const MbPlacement3D& placement)
{
    Init(placement);
}

SectionPlane::~SectionPlane() = default;

// The equation's last term is the signed distance of the world origin from the plane, positive on
// the normal's side. For a plane at z = 5 with normal +Z the origin lies behind, so the equation
// is (0, 0, 1, -5) and points with z >= 5 are kept.
void SectionPlane::Init(const MbPlacement3D& placement)
{
    m_placement = placement;
    MbVector3D n = placement.GetAxisZ();
    // The last coefficient is a length, so it matches the first three only when they form a unit
    // vector.
    n.Normalize();
    const MbCartPoint3D origin(0.0, 0.0, 0.0);
    double dist = placement.DistanceToPoint(origin);
    if (placement.PointRelative(origin, kSectionOriginTolerance) == -1)
        dist = -dist;
    m_equation[0] = n.x;
    m_equation[1] = n.y;
    m_equation[2] = n.z;
    m_equation[3] = dist;
    // The flag outlives a new placement, so the fresh equation has to be negated again to agree
    // with it.
    if (m_inverted)
        for (double& c : m_equation)
            c = -c;
}

void SectionPlane::Invert(bool inverted)
{
    // Without this test a second Invert(true) would negate the equation back while the flag still
    // said inverted.
    if (inverted == m_inverted)
        return;
    for (double& c : m_equation)
        c = -c;
    m_inverted = inverted;
}

// ---- CuttingUtil -------------------------------------------------------------------

SectionPlane* CuttingUtilPrivate::Find(SectionPlaneId id)
{
    const auto it = m_planes.find(id);
    return it == m_planes.end() ? nullptr : &it->second;
}

const SectionPlane* CuttingUtilPrivate::Find(SectionPlaneId id) const
{
    const auto it = m_planes.find(id);
    return it == m_planes.end() ? nullptr : &it->second;
}

CuttingUtil::CuttingUtil() : m_d(std::make_unique<CuttingUtilPrivate>()) {}

CuttingUtil::~CuttingUtil() = default;

SectionPlaneId CuttingUtil::AddSectionPlane(const MbPlacement3D& placement)
{
    // The limit also keeps the clip plane numbers within GL_CLIP_PLANE0 to GL_CLIP_PLANE3 and
    // bounds the switchedOff array in PrepareRenderCapPlanes.
    if (m_d->m_planes.size() >= maxCountPlanes)
        return 0;
    const SectionPlaneId id = lyr_GenerateUniqueKey();
    m_d->m_planes.emplace(id, SectionPlane(placement));
    return id;
}

void CuttingUtil::DeleteSectionPlane(SectionPlaneId id)
{
    // An unknown id erases nothing. A plane deleted after PrepareClipMode stays in the active list
    // until the next pass, which is why the drawing calls look each id up again.
    m_d->m_planes.erase(id);
}

void CuttingUtil::Init(SectionPlaneId id, const MbPlacement3D& placement)
{
    if (SectionPlane* p = m_d->Find(id))
        p->Init(placement);
}

void CuttingUtil::Enable(SectionPlaneId id, bool enabled)
{
    if (SectionPlane* p = m_d->Find(id))
        p->Enable(enabled);
}

bool CuttingUtil::IsEnabled(SectionPlaneId id) const
{
    const SectionPlane* p = m_d->Find(id);
    return p && p->IsEnable();
}

void CuttingUtil::Invert(SectionPlaneId id, bool inverted)
{
    if (SectionPlane* p = m_d->Find(id))
        p->Invert(inverted);
}

bool CuttingUtil::IsInverted(SectionPlaneId id) const
{
    const SectionPlane* p = m_d->Find(id);
    return p && p->IsInvert();
}

void CuttingUtil::CloseSectionPlane(SectionPlaneId id, bool closed)
{
    if (SectionPlane* p = m_d->Find(id))
        p->CloseSectionPlane(closed);
}

bool CuttingUtil::IsClosedSectionPlane(SectionPlaneId id) const
{
    const SectionPlane* p = m_d->Find(id);
    return p && p->IsClosedSectionPlane();
}

void CuttingUtil::EnableWireframe(SectionPlaneId id, bool on)
{
    if (SectionPlane* p = m_d->Find(id))
        p->EnableWireframe(on);
}

bool CuttingUtil::IsEnabledWireframe(SectionPlaneId id) const
{
    const SectionPlane* p = m_d->Find(id);
    return p && p->IsEnabledWireframe();
}

void CuttingUtil::SetSurfaceMaterial(SectionPlaneId id, std::shared_ptr<Material> material)
{
    // If the caller's pointer was the last owner, the material expires when the call ends. A null
    // pointer removes the plane's material.
    if (SectionPlane* p = m_d->Find(id))
        p->SetSurfaceMaterial(std::weak_ptr<Material>(material));
}

const MbPlacement3D& CuttingUtil::GetPlacement(SectionPlaneId id) const
{
    static const MbPlacement3D defaultPlacement;
    const SectionPlane* p = m_d->Find(id);
    return p ? p->GetPlacement() : defaultPlacement;
}

std::list<SectionPlaneId> CuttingUtil::GetSectionPlanes() const
{
    std::list<SectionPlaneId> ids;
    for (const auto& entry : m_d->m_planes)
        ids.push_back(entry.first);
    return ids;
}

void CuttingUtil::Enable(bool on)
{
    // Takes effect at the next PrepareClipMode; the active list of the current pass stays as it
    // is.
    m_d->m_clipMode = on;
}

bool CuttingUtil::IsEnabled() const
{
    return m_d->m_clipMode;
}

void CuttingUtil::PrepareClipMode(const MbMatrix3D& modelView)
{
    // The old numbers must be switched off before the list is cleared, since afterwards nothing
    // records which ones were in use.
    for (const ActiveClipPlane& entry : m_d->m_activeClipPlanes)
        ::glDisable(entry.m_clipPlane);
    m_d->m_activeClipPlanes.clear();
    if (!m_d->m_clipMode)
        return;

    // RenderPlane and RenderWireframes build their matrices from this copy, not from OpenGL's
    // current matrix.
    m_d->m_modelView = modelView;
    // glClipPlane takes the equation through the current matrix, so the world equations need
    // the camera on top of OpenGL's own stack.
    ::glPushMatrix();
    ::glMultMatrixd(modelView.GetData());
    unsigned n = 0;
    for (auto& [id, plane] : m_d->m_planes) {
        if (!plane.IsEnable())
            continue;
        // The direction into the removed side, in eye coordinates: it points at the viewer
        // (positive z) when the cut opens towards the eye.
        MbVector3D removed(0.0, 0.0, plane.IsInvert() ? 1.0 : -1.0);
        removed.Transform(lyr_SectionPlaneToEye(plane.GetPlacement(), modelView));
        plane.SetEyeVisible(removed.z > 0.0);
        // Numbers follow the enabled planes, not the ids: with three planes and the middle one
        // disabled, the first and third get GL_CLIP_PLANE0 and GL_CLIP_PLANE1. The list entry is
        // what ties a number to its plane.
        const unsigned clipPlane = GL_CLIP_PLANE0 + n++;
        ::glClipPlane(clipPlane, plane.GetParams());
        // Unclassified keeps EnableClipMode from switching the plane on until PreparePlanesStates
        // has seen a box.
        m_d->m_activeClipPlanes.push_back({PlaneBoxState::Unclassified, id, clipPlane});
    }
    ::glPopMatrix();
}

bool CuttingUtil::PreparePlanesStates(const MbCube& box)
{
    // With no active planes nothing can be removed, so the geometry has to be drawn.
    bool result = m_d->m_activeClipPlanes.empty();
    for (ActiveClipPlane& entry : m_d->m_activeClipPlanes) {
        SectionPlane* plane = m_d->Find(entry.m_id);
        if (!plane) {
            // Deleted since the pass was prepared: it removes nothing and stays off.
            entry.m_state = PlaneBoxState::Unclassified;
            result = true;
            continue;
        }
        const MbPlacement3D& placement = plane->GetPlacement();
        MbRect rect;
        PlaneBoxState state;
        // The rectangle is filled only for a cut; otherwise the default one is stored, replacing
        // that of the previous geometry.
        if (box.Intersect(placement, kSectionCutTolerance)) {
            box.ProjectionRect(placement, rect);
            state = PlaneBoxState::Cut;
        } else if (box.GetLocation(placement, kSectionLocationTolerance) == 1) {
            // A location of 1 puts the box on the normal's side, which is the kept side unless the
            // plane is inverted.
            state = plane->IsInvert() ? PlaneBoxState::Removed : PlaneBoxState::Kept;
        } else {
            state = plane->IsInvert() ? PlaneBoxState::Kept : PlaneBoxState::Removed;
        }
        plane->SetRect(rect);
        entry.m_state = state;
        // One plane that does not remove the box is enough for true. With one Kept and one Removed
        // plane the geometry is still submitted, and OpenGL clips it away because EnableClipMode
        // turns on planes in the Removed state as well.
        if (state != PlaneBoxState::Removed)
            result = true;
    }
    return result;
}

void CuttingUtil::EnableClipMode(bool on)
{
    for (const ActiveClipPlane& entry : m_d->m_activeClipPlanes) {
        if (on && entry.m_state != PlaneBoxState::Unclassified)
            ::glEnable(entry.m_clipPlane);
        else
            ::glDisable(entry.m_clipPlane);
    }
}

// Picks the planes that need a cap and counts the geometry's faces in the stencil with just those
// planes clipping. It relies on EnableClipMode(true) having run, and the planes it turns off are
// turned on again before it returns. RenderCapPlanes then uses the list left in m_cappedPlanes.
void CuttingUtil::PrepareRenderCapPlanes(const std::function<void()>& drawScene)
{
    m_d->m_cappedPlanes.clear();
    // Planes without a cap stay off while the stencil counts, so they cannot open the solid.
    unsigned switchedOff[maxCountPlanes];
    std::size_t offCount = 0;
    for (const ActiveClipPlane& entry : m_d->m_activeClipPlanes) {
        // A cap is needed only where the plane cuts the box and the cut opens towards the eye;
        // seen from the other side, the kept part of the solid hides it.
        const SectionPlane* plane = m_d->Find(entry.m_id);
        if (plane && plane->IsClosedSectionPlane() && plane->IsEyeVisible() &&
            entry.m_state == PlaneBoxState::Cut) {
            m_d->m_cappedPlanes.push_back({entry.m_id, entry.m_clipPlane});
        } else {
            ::glDisable(entry.m_clipPlane);
            if (offCount < maxCountPlanes)
                switchedOff[offCount++] = entry.m_clipPlane;
        }
    }
    if (!m_d->m_cappedPlanes.empty())
        PrepareRenderPlane(drawScene);
    for (std::size_t i = 0; i < offCount; ++i)
        ::glEnable(switchedOff[i]);
}

// Draws the scene into the stencil alone, with colour and depth writes off. The depth test is off
// as well, so faces hidden behind others are counted too; otherwise front and back faces would not
// balance.
void CuttingUtil::PrepareRenderPlane(const std::function<void()>& drawScene)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    LYR_ASSERT(func != nullptr);

    ::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    ::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ::glDisable(GL_LIGHTING);
    ::glDisable(GL_BLEND);
    ::glDisable(GL_ALPHA_TEST);
    ::glDisable(GL_DEPTH_TEST);
    ::glDisable(GL_CULL_FACE);
    ::glEnable(GL_STENCIL_TEST);
    ::glDepthMask(GL_FALSE);
    // Front faces count up, back faces down: where the eye looks into a cut solid they do not
    // cancel.
    func->glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, ~0u);
    // Wrapping makes the drawing order irrelevant. In an 8-bit stencil a back face drawn first
    // takes 0 to 255 and its front face brings it back to 0; a clamping decrement would stay at 0
    // and the front face would leave a false 1.
    func->glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    func->glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, ~0u);
    func->glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    if (drawScene)
        drawScene();
    ::glPopAttrib();
}

// Draws the caps chosen by PrepareRenderCapPlanes, each with its own clip plane off, because the
// cap lies exactly on that plane and rounding could clip it away. The other capped planes stay on
// and trim it.
void CuttingUtil::RenderCapPlanes()
{
    struct WithMaterial {
        const SectionPlane* m_plane;
        std::shared_ptr<Material> m_material;
        unsigned m_clipPlane;
    };
    // Caps with a material wait until the others are drawn, since glPerform changes the state that
    // caps without a material are drawn with. The entry shares ownership, so the material lives
    // until its cap is done.
    std::vector<WithMaterial> later;
    for (const CappedPlane& capped : m_d->m_cappedPlanes) {
        const SectionPlane* plane = m_d->Find(capped.m_id);
        if (!plane)
            continue;
        std::shared_ptr<Material> material = plane->GetSurfaceMaterial().lock();
        if (!material) {
            ::glDisable(capped.m_clipPlane);
            RenderPlane(plane->GetPlacement(), plane->GetRect(), !plane->IsInvert());
            ::glEnable(capped.m_clipPlane);
        } else {
            later.push_back({plane, std::move(material), capped.m_clipPlane});
        }
    }
    for (const WithMaterial& entry : later) {
        ::glDisable(entry.m_clipPlane);
        entry.m_material->glPerform();
        RenderPlane(entry.m_plane->GetPlacement(), entry.m_plane->GetRect(), !entry.m_plane->IsInvert());
        ::glEnable(entry.m_clipPlane);
    }
    // Counts can remain where no cap covered them, and the next geometry must start from a cleared
    // stencil.
    if (!m_d->m_cappedPlanes.empty())
        ::glClear(GL_STENCIL_BUFFER_BIT);
    m_d->m_cappedPlanes.clear();
}

// Fills the rectangle on the plane wherever the stencil is not zero. The flag is true for a plane
// that is not inverted: its removed side is -Z, so the cap must face that way.
void CuttingUtil::RenderPlane(const MbPlacement3D& placement, const MbRect& rect, bool flag)
{
    // A rectangle with crossed sides is empty and has no area to fill.
    if (rect.left > rect.right || rect.bottom > rect.top)
        return;

    ::glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    // Each covered pixel is drawn once and zeroed, so overlapping caps of one geometry do not
    // blend twice.
    ::glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    ::glStencilOp(GL_KEEP, GL_ZERO, GL_ZERO);
    ::glEnable(GL_STENCIL_TEST);
    ::glEnable(GL_CULL_FACE);
    ::glCullFace(GL_BACK);
    double normalZ = 1.0;
    // The corners run counter-clockwise seen from +Z and so clockwise from -Z. The winding must
    // change together with the normal, or culling would drop the cap on the side the viewer sees.
    if (flag) {
        ::glFrontFace(GL_CW);
        normalZ = -1.0;
    } else {
        ::glFrontFace(GL_CCW);
    }

    // A copy, because the vertices below still need the rectangle in model units.
    MbRect texture = rect;
    double ox = 0.0;
    double oy = 0.0;
    placement.PointProjection(MbCartPoint3D(0.0, 0.0, 0.0), ox, oy);
    texture.Move(ox, oy);
    texture.Scale(kSectionCapTextureScale);

    ::glPushMatrix();
    ::glLoadIdentity();
    ::glMultMatrixd(lyr_SectionPlaneToEye(placement, m_d->m_modelView).GetData());
    ::glBegin(GL_QUADS);
    ::glNormal3d(0.0, 0.0, normalZ);
    ::glTexCoord2d(texture.right, texture.top);
    ::glVertex3d(rect.right, rect.top, 0.0);
    ::glNormal3d(0.0, 0.0, normalZ);
    ::glTexCoord2d(texture.left, texture.top);
    ::glVertex3d(rect.left, rect.top, 0.0);
    ::glNormal3d(0.0, 0.0, normalZ);
    ::glTexCoord2d(texture.left, texture.bottom);
    ::glVertex3d(rect.left, rect.bottom, 0.0);
    ::glNormal3d(0.0, 0.0, normalZ);
    ::glTexCoord2d(texture.right, texture.bottom);
    ::glVertex3d(rect.right, rect.bottom, 0.0);
    ::glEnd();
    ::glPopMatrix();
    ::glPopAttrib();
    ::glDisable(GL_STENCIL_TEST);
}

// Draws a thin film and a border for each plane with the wireframe flag, whether or not the plane
// is enabled for clipping. The matrix comes from the last stored model-view matrix, so
// PrepareClipMode has to come first.
void CuttingUtil::RenderWireframes(const MbCube& box)
{
    // The line width is saved with the rest: left at 2 it would widen every later line.
    ::glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    ::glDisable(GL_LIGHTING);
    ::glEnable(GL_DEPTH_TEST);
    ::glDisable(GL_CULL_FACE);
    ::glDisable(GL_STENCIL_TEST);
    ::glPushMatrix();
    ::glLineWidth(2.0f);

    lyr_SectionOutlineMaterial().glPerform();

    // The offsets are read before they are replaced below, so that the end of the method can put
    // the caller's values back.
    GLfloat offsetFactor = 0.0f;
    GLfloat offsetUnits = 0.0f;
    ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offsetFactor);
    ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offsetUnits);
    const bool offsetLineWasOn = ::glIsEnabled(GL_POLYGON_OFFSET_LINE) == GL_TRUE;
    ::glPolygonOffset(2.0f, -1.5f);
    ::glEnable(GL_POLYGON_OFFSET_LINE);
    // Stays in force after the call: the next frame's outline effect blends with it.
    ::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ::glDepthMask(GL_FALSE);

    for (const auto& [id, plane] : m_d->m_planes) {
        (void)id;
        if (!plane.IsEnabledWireframe())
            continue;
        const MbPlacement3D& placement = plane.GetPlacement();
        ::glLoadIdentity();
        ::glMultMatrixd(lyr_SectionPlaneToEye(placement, m_d->m_modelView).GetData());
        MbRect rect;
        // The rectangle spans the projection of the whole box onto the plane, so the outline shows
        // even where the plane passes outside the box.
        box.ProjectionRect(placement, rect);
        // An empty scene box has no outline (its sentinel corners are no coordinates).
        if (rect.IsEmpty())
            continue;
        ::glEnable(GL_ALPHA_TEST);
        ::glEnable(GL_BLEND);
        ::glBegin(GL_QUADS);
        ::glVertex3d(rect.right, rect.top, 0.0);
        ::glVertex3d(rect.left, rect.top, 0.0);
        ::glVertex3d(rect.left, rect.bottom, 0.0);
        ::glVertex3d(rect.right, rect.bottom, 0.0);
        ::glEnd();
        ::glDisable(GL_ALPHA_TEST);
        ::glDisable(GL_BLEND);
        ::glBegin(GL_LINE_STRIP);
        ::glVertex3d(rect.right, rect.top, 0.0);
        ::glVertex3d(rect.left, rect.top, 0.0);
        ::glVertex3d(rect.left, rect.bottom, 0.0);
        ::glVertex3d(rect.right, rect.bottom, 0.0);
        ::glVertex3d(rect.right, rect.top, 0.0);
        ::glEnd();
    }

    ::glDepthMask(GL_TRUE);
    ::glPopMatrix();
    ::glPopAttrib();
    ::glPolygonOffset(offsetFactor, offsetUnits);
    // Turned off only if it was off on entry, so a caller that had it on keeps it.
    if (!offsetLineWasOn)
        ::glDisable(GL_POLYGON_OFFSET_LINE);
}

} // namespace LYR
