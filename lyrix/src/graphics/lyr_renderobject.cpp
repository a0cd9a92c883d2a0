/*
 * Draws a placed set of geometries through OpenGL and keeps what the draw needs: placement matrix,
 * render state, per-geometry flags, level of detail and a cached box. Changing the placement only
 * marks the box stale; GetBoundingBox rebuilds it on demand. A normal draw fills the render state
 * from the viewport, pushes the matrix, applies polygon mode and placement, then puts each
 * geometry through section planes, flag and projected size before rendering it. The two picking
 * draws share the placement step but expect global selection mode and swap the rendering state for
 * their duration. The default level and the flag mutex are common to all objects; the other data
 * is per object and has no lock here.
 */
#include "graphics/lyr_renderobject.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_renderobject_p.h"
#include "graphics/lyr_viewmath.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_material.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace LYR {

namespace detail {

// The level every new object starts with; written under its mutex, read without it.
std::atomic<int> g_renderObjectDefaultLevel{20};
std::mutex g_renderObjectDefaultLevelMutex;
// Held while the culling resizes an object's geometry flags.
std::mutex g_renderObjectFlagsMutex;

// Dynamic levels computed from size end at 100, so a value above that can mean "do not draw";
// OGLDrawGivenMode tests for > 100.
constexpr int kCulledLevel = 110;

// Used by the two per-geometry flag accessors, because operator[] of vector<bool> does not check
// its index.
[[noreturn]] void lyr_ThrowInvalidFlagIndex()
{
    throw std::out_of_range("invalid vector<bool> subscript");
}

} // namespace detail

// ---- RenderObjectPrivate -------------------------------------------------------------------

RenderObjectPrivate::RenderObjectPrivate()
    : m_levelOfDetail(detail::g_renderObjectDefaultLevel.load(std::memory_order_relaxed))
{
    // The geometries belong to whoever handed them in.
    m_rep.lyr_d().m_referenceMode = true;
}

// Leaves out the key, the colour id, the full matrix and its switch. The copy constructor sets the
// key itself, while assignment keeps the target's own key, so assigning never changes an object's
// identity.
void RenderObjectPrivate::CopyFrom(const RenderObjectPrivate& other)
{
    m_rep = other.m_rep;
    m_boundingBox = other.m_boundingBox;
    m_matrix = other.m_matrix;
    m_boundingBoxValid = other.m_boundingBoxValid;
    m_renderState = other.m_renderState;
    m_visible = other.m_visible;
    m_levelOfDetail = other.m_levelOfDetail;
    m_visibleState = other.m_visibleState;
    m_geomVisible = other.m_geomVisible;
    m_name = other.m_name;
}

// Key and colour id must change together, since picking draws with the colour id. It holds the low
// 32 bits of the key, lowest byte first: key 0x01020304 gives {4, 3, 2, 1}.
void RenderObjectPrivate::SetKey(NodeKey key)
{
    m_key = key;
    const unsigned long long low = key.GetKey() & 0xFFFFFFFFull;
    m_colorId = {static_cast<std::uint8_t>(low & 0xFF), static_cast<std::uint8_t>((low >> 8) & 0xFF),
                 static_cast<std::uint8_t>((low >> 16) & 0xFF), static_cast<std::uint8_t>(low >> 24)};
}

// A changed geometry count sets every flag back to true, so individually hidden geometries become
// visible again after an add or a removal. With an equal count the flags stay as they are, by
// position.
void RenderObjectPrivate::SyncGeometryFlags()
{
    const std::size_t count = m_rep.GetGeometryCount();
    if (m_geomVisible.size() != count)
        m_geomVisible.assign(count, true);
}

// The union is built in the geometries' own coordinates and placed once at the end, so the result
// encloses the transformed common box and can be larger than the union of separately placed boxes.
// Null entries and empty boxes do not contribute. Setting the valid flag is left to the caller.
void RenderObjectPrivate::CalcBoundingBox()
{
    MbCube box;
    for (WireframeGeometry* geometry : *m_rep.GetGeometryList()) {
        if (!geometry)
            continue;
        const MbCube& own = geometry->GetBoundingBox();
        if (!own.IsEmpty())
            box |= own;
    }
    box.Transform(m_matrix);
    m_boundingBox = box;
}

// Rates the apparent size against the view extent at the object's distance; the smaller it looks,
// the higher the level. With size 10, tangent 0.5 and distance 100, percent is 20 and e is 80. A
// dynamic call then yields (80 - 50) / 50 * 100 = 60, or the object's own level if that is higher.
// The viewport must not be null; both callers check it.
int RenderObjectPrivate::ChooseLevel(double size, const MbCube& box, const Viewport* viewport, bool dynamic,
                                     bool cull) const
{
    const double ratio = dynamic ? viewport->GetDynamicPixelCullingRatio() : viewport->GetStaticPixelCullingRatio();
    const MbVector3D centre = TransformingGivenVector(m_matrix, MbVector3D(box.GetCenter()));
    const Camera* camera = viewport->GetCamera();
    const MbCartPoint3D eye = camera ? camera->GetPosition() : MbCartPoint3D();
    const double distance = MbCartPoint3D(centre.x, centre.y, centre.z).DistanceToPoint(eye);
    const double percent = size / (viewport->GetTangentCamera() * distance) * 100.0;
    // The clamp keeps e at 0 or above for objects larger than the view extent. An eye exactly at
    // the centre gives an infinite percent for a positive size, which also ends as e = 0, so the
    // object keeps its own level.
    const double e = 100.0 - std::min(100.0, percent);
    // Equivalent to percent < ratio for ratios up to 100: with a ratio of 5, an object at 2
    // percent has e = 98 > 95 and is culled. This comes before the dynamic choice, so culling wins
    // over a coarser level.
    if (cull && e > 100.0 - ratio)
        return detail::kCulledLevel;
    // Up to e = 50, that is from 50 percent of the extent upwards, the object's own level holds;
    // beyond it the range 50 to 100 is stretched to 0 to 100.
    if (dynamic && e > 50.0)
        return std::max(m_levelOfDetail, static_cast<int>((e - 50.0) / 50.0 * 100.0));
    return m_levelOfDetail;
}

// Uses the box diagonal as size, which does not depend on the viewing direction. Only the x scale
// of the placement enters, so it stands for the scale along every axis.
int RenderObjectPrivate::CalcChoseLevelOfDetail(const MbCube& box, const Viewport* viewport, bool dynamic,
                                                bool cull) const
{
    if (!viewport)
        return 0;
    return ChooseLevel(m_matrix.GetScaleX() * box.GetDiagonal(), box, viewport, dynamic, cull);
}

// Measures the box as the camera sees it: the larger of its x and y extents in view coordinates,
// with depth left out. A box seen as 10 by 2 with depth 50 counts as 10, where the diagonal would
// give about 51, so long objects seen end-on are culled sooner.
int RenderObjectPrivate::CalcChoseLevelOfDetailOrientedBoundBox(const MbCube& box, const Viewport* viewport,
                                                                bool dynamic, bool cull) const
{
    if (!viewport)
        return 0;
    MbCube seen = box;
    if (const Camera* camera = viewport->GetCamera())
        seen.Transform(camera->GetModelViewMatrix());
    const double size = m_matrix.GetScaleX() * std::max(seen.GetLengthX(), seen.GetLengthY());
    // Passes the untransformed box, because ChooseLevel places its centre with the object's matrix
    // and compares it with the camera position.
    return ChooseLevel(size, box, viewport, dynamic, cull);
}

// Multiplies onto the current matrix, so callers push before and pop after. Without a context it
// returns before the first OpenGL call.
void RenderObjectPrivate::SetVisualisationMode(OpenGLContextInterface* context)
{
    if (!context)
        return;
    ::glPolygonMode(m_renderState.GetPolyFaceMode(), m_renderState.GetPolygonMode());
    // An identity full matrix falls through to the object's own matrix, so switching the full
    // matrix on before it has been computed does not lose the placement.
    if (m_useFullMatrix && !m_fullMatrix.IsSingle())
        context->oglMultMatrix(m_fullMatrix);
    else if (!m_matrix.IsSingle())
        context->oglMultMatrix(m_matrix);
}

// ---- Construction ----------------------------------------------------------------------------

RenderObject::RenderObject() : m_d(std::make_unique<RenderObjectPrivate>())
{
    m_d->SetKey(NodeKey::GenerationKey());
}

RenderObject::RenderObject(const GeometryRep& rep) : RenderObject(rep, NodeKey::GenerationKey()) {}

RenderObject::RenderObject(const GeometryRep& rep, NodeKey key) : m_d(std::make_unique<RenderObjectPrivate>())
{
    m_d->SetKey(key);
    m_d->m_rep = rep;
    m_d->m_name = rep.GetNameRep();
}

RenderObject::RenderObject(WireframeGeometry* geometry) : RenderObject(geometry, NodeKey::GenerationKey()) {}

RenderObject::RenderObject(WireframeGeometry* geometry, NodeKey key) : m_d(std::make_unique<RenderObjectPrivate>())
{
    m_d->SetKey(key);
    m_d->m_rep.AddGeometry(geometry);
    m_d->m_name = m_d->m_rep.GetNameRep();
}

RenderObject::RenderObject(const RenderObject& other) : m_d(std::make_unique<RenderObjectPrivate>())
{
    // The full matrix and its switch are not taken over; the copy starts with the defaults of a
    // new private part.
    m_d->CopyFrom(*other.m_d);
    m_d->SetKey(other.m_d->m_key);
}

// Copies into the existing private part instead of replacing it, so pointers handed out by
// GetRenderState stay valid across an assignment.
RenderObject& RenderObject::operator=(const RenderObject& other)
{
    if (this != &other)
        m_d->CopyFrom(*other.m_d);
    return *this;
}

RenderObject::~RenderObject() = default;

// ---- Geometry --------------------------------------------------------------------------------

bool RenderObject::AddGeometry(WireframeGeometry* geometry)
{
    // Null and repeated geometries are refused, so AddGeometry cannot list the same geometry
    // twice.
    if (!geometry || m_d->m_rep.IsGeometryInRep(geometry))
        return false;
    m_d->m_rep.AddGeometry(geometry);
    return true;
}

void RenderObject::DeleteEmptyGeometry()
{
    m_d->m_rep.DeleteEmptyGeometry();
}

unsigned RenderObject::GetGeometryCount() const
{
    return m_d->m_rep.GetGeometryCount();
}

WireframeGeometry* RenderObject::GetGeometryByIndex(unsigned index) const
{
    // Only the empty representation is answered here; otherwise the index goes on to GetGeomAt
    // unchecked.
    if (m_d->m_rep.IsEmpty())
        return nullptr;
    return m_d->m_rep.GetGeomAt(index);
}

unsigned RenderObject::GetFaceCount() const
{
    return m_d->m_rep.GetFaceCount();
}

unsigned RenderObject::GetVertexCount() const
{
    return m_d->m_rep.GetVertexCount();
}

unsigned RenderObject::GetMaterialCount() const
{
    return m_d->m_rep.GetMaterialCount();
}

std::set<Material*> RenderObject::GetMaterials() const
{
    return m_d->m_rep.GetMaterials();
}

bool RenderObject::IsEmpty() const
{
    return m_d->m_rep.IsEmpty();
}

const GeometryRep& RenderObject::GetRepresentation() const
{
    return m_d->m_rep;
}

std::unique_ptr<GeometryRep> RenderObject::GetRepObject() const
{
    auto rep = std::make_unique<GeometryRep>();
    // Set before the assignment, as the private constructor does for m_rep: the geometries belong
    // to whoever handed them in, not to the returned representation.
    rep->lyr_d().m_referenceMode = true;
    *rep = m_d->m_rep;
    return rep;
}

void RenderObject::ReverseNormalsOfGeometry()
{
    m_d->m_rep.ReverseNormals();
}

void RenderObject::SetUseVertexBufferObjects(bool on)
{
    m_d->m_rep.SetUseVertexBufferObjects(on);
}

// ---- Placement -------------------------------------------------------------------------------

const MbMatrix3D& RenderObject::GetMatrix() const
{
    return m_d->m_matrix;
}

RenderObject& RenderObject::SetMatrix(const MbMatrix3D& matrix)
{
    // The cached box is in placed coordinates, so each change of the matrix has to invalidate it.
    m_d->m_matrix = matrix;
    m_d->m_boundingBoxValid = false;
    return *this;
}

RenderObject& RenderObject::MultMatrix(const MbMatrix3D& m)
{
    // The new matrix goes on the left of the present placement, whereas SetFullMatrix puts the
    // view on the right. Matrix products do not commute, so swapping the factors would change the
    // placement. Translate goes through here too.
    m_d->m_matrix = m * m_d->m_matrix;
    m_d->m_boundingBoxValid = false;
    return *this;
}

RenderObject& RenderObject::Translate(double x, double y, double z)
{
    MbMatrix3D translation;
    translation.Move(x, y, z);
    return MultMatrix(translation);
}

RenderObject& RenderObject::Translate(const MbVector3D& v)
{
    return Translate(v.x, v.y, v.z);
}

RenderObject& RenderObject::ResetMatrixToIdentityMatrix()
{
    m_d->m_matrix = MbMatrix3D();
    m_d->m_boundingBoxValid = false;
    return *this;
}

// Only stores the product; it takes effect in SetVisualisationMode while the switch is on. Later
// changes to the object's matrix do not reach it until it is computed again.
void RenderObject::SetFullMatrix(const MbMatrix3D& view)
{
    m_d->m_fullMatrix = m_d->m_matrix * view;
}

void RenderObject::ResetFullMatrixToIdentityMatrix()
{
    m_d->m_fullMatrix = MbMatrix3D();
    m_d->m_boundingBoxValid = false;
}

const MbMatrix3D& RenderObject::GetFullMatrix() const
{
    return m_d->m_fullMatrix;
}

// Switching off resets the full matrix, so an old view cannot return when it is switched on again.
// Switching on computes nothing; OGLDrawGivenMode does that for each draw with a viewport.
void RenderObject::SetUseFullMatrix(bool use)
{
    if (m_d->m_useFullMatrix == use)
        return;
    m_d->m_useFullMatrix = use;
    if (!use)
        ResetFullMatrixToIdentityMatrix();
}

bool RenderObject::IsUseFullMatrix() const
{
    return m_d->m_useFullMatrix;
}

// ---- Box -------------------------------------------------------------------------------------

MbCube RenderObject::GetBoundingBox() const
{
    // Although const, this writes the cache through the private pointer, so simultaneous calls on
    // one object need outside serialisation.
    RenderObjectPrivate& d = *m_d;
    // The cache counts only if neither the placement nor the representation's own box has become
    // stale. An empty cached box is not accepted and is computed anew on each call.
    if (d.m_boundingBoxValid && d.m_rep.IsBoundingBoxValid() && !d.m_boundingBox.IsEmpty())
        return d.m_boundingBox;
    if (d.m_rep.IsEmpty())
        return MbCube();
    d.CalcBoundingBox();
    d.m_boundingBoxValid = true;
    return d.m_boundingBox;
}

bool RenderObject::IsBoundingBoxValid() const
{
    return m_d->m_boundingBoxValid && m_d->m_rep.IsBoundingBoxValid();
}

// ---- State and appearance --------------------------------------------------------------------

RenderState* RenderObject::GetRenderState()
{
    return &m_d->m_renderState;
}

const RenderState* RenderObject::GetRenderState() const
{
    return &m_d->m_renderState;
}

void RenderObject::SetStateRender(const RenderState& state)
{
    m_d->m_renderState = state;
}

void RenderObject::SetPolygonMode(unsigned face, unsigned mode)
{
    m_d->m_renderState.SetPolygonMode(face, mode);
}

unsigned RenderObject::GetPolygonMode() const
{
    return m_d->m_renderState.GetPolygonMode();
}

void RenderObject::SetSelect(bool select)
{
    m_d->m_renderState.SetSelected(select);
}

bool RenderObject::IsSelected() const
{
    return m_d->m_renderState.IsSelected();
}

void RenderObject::Unselect()
{
    m_d->m_renderState.Unselect();
}

// The rendering state decides first: special transparency is always transparent, and a special
// material decides by itself, with a missing one counting as opaque. Otherwise every geometry must
// be transparent and the state must require transparency too. A null entry makes the answer false.
bool RenderObject::IsTransparent() const
{
    const RenderObjectPrivate& d = *m_d;
    if (d.m_rep.IsEmpty())
        return false;
    switch (d.m_renderState.GetRenderingState()) {
    case StateSpecialTransparency:
        return true;
    case StateSpecialMaterial: {
        const Material* special = d.m_renderState.GetSpecialMaterial();
        return special && special->IsTransparent();
    }
    default:
        break;
    }
    const auto& list = *d.m_rep.GetGeometryList();
    const bool all =
        std::all_of(list.begin(), list.end(), [](const WireframeGeometry* g) { return g && g->IsTransparent(); });
    return all && d.m_renderState.IsTransparencyRequired();
}

// The weaker question: one transparent geometry or the state's requirement alone is enough. With
// one transparent geometry out of two and no special state, this is true while IsTransparent is
// false.
bool RenderObject::IsExistTransparentMaterials() const
{
    const RenderObjectPrivate& d = *m_d;
    if (d.m_rep.IsEmpty())
        return false;
    if (d.m_renderState.IsTransparencyRequired())
        return true;
    const auto& list = *d.m_rep.GetGeometryList();
    return std::any_of(list.begin(), list.end(),
                       [](const WireframeGeometry* g) { return g && g->IsTransparent(); });
}

// The draw methods here do not test this flag. The container compares it with its show state, so
// an object with false is the one shown while that state is false.
void RenderObject::SetVisible(bool visible)
{
    m_d->m_visible = visible;
}

bool RenderObject::IsVisible() const
{
    return m_d->m_visible;
}

// Returns true only when the state changes, so a repeated call leaves flags set one by one
// untouched, provided the geometry count is unchanged.
bool RenderObject::SetStateVisible(VisibleState state)
{
    RenderObjectPrivate& d = *m_d;
    if (d.m_geomVisible.size() != d.m_rep.GetGeometryCount()) {
        const std::lock_guard<std::mutex> lock(detail::g_renderObjectFlagsMutex);
        d.SyncGeometryFlags();
    }
    if (state == d.m_visibleState)
        return false;
    d.m_visibleState = state;
    // Full visibility sets every flag and the other states clear them, except PartVisible, which
    // keeps the present flags for SetVisibleGeomByIndex to adjust one at a time.
    if (state == FullVisible)
        std::fill(d.m_geomVisible.begin(), d.m_geomVisible.end(), true);
    else if (state != PartVisible)
        std::fill(d.m_geomVisible.begin(), d.m_geomVisible.end(), false);
    return true;
}

RenderObject::VisibleState RenderObject::GetVisibleState() const
{
    return m_d->m_visibleState;
}

void RenderObject::SetVisibleGeomByIndex(unsigned index, bool visible)
{
    // Sized first so that a geometry added since the last draw can be addressed; it also makes the
    // other flags true if the count has changed.
    m_d->SyncGeometryFlags();
    if (index >= m_d->m_geomVisible.size())
        detail::lyr_ThrowInvalidFlagIndex();
    m_d->m_geomVisible[index] = visible;
}

// Does not resize the flags, unlike the setter, so the index of a newly added geometry throws
// until a draw or a setter has synchronised them.
bool RenderObject::IsGeomVisibleByIndex(unsigned index) const
{
    if (index >= m_d->m_geomVisible.size())
        detail::lyr_ThrowInvalidFlagIndex();
    return m_d->m_geomVisible[index];
}

// Stored unchecked. Keep it at 100 or below: OGLDrawGivenMode takes a higher result of the level
// choice as culled.
void RenderObject::SetDefaultLevelOfDetail(int level)
{
    m_d->m_levelOfDetail = level;
}

int RenderObject::GetDefaultLevelOfDetail() const
{
    return m_d->m_levelOfDetail;
}

// Affects objects constructed afterwards; existing ones keep their level, and a copy takes the
// level of its source.
void RenderObject::SetGlobalDefaultLevelOfDetail(int level)
{
    const std::lock_guard<std::mutex> lock(detail::g_renderObjectDefaultLevelMutex);
    detail::g_renderObjectDefaultLevel.store(level, std::memory_order_relaxed);
}

int RenderObject::GetGlobalDefaultLevelOfDetail()
{
    return detail::g_renderObjectDefaultLevel.load(std::memory_order_relaxed);
}

NodeKey RenderObject::GetUniqueKey() const
{
    return m_d->m_key;
}

// Renews the colour id as well. A container files its copy under the key it had when added, so
// changing the key of a stored copy would part it from its entry.
void RenderObject::SetUniqueKey(NodeKey key)
{
    m_d->SetKey(key);
}

const std::array<std::uint8_t, 4>& RenderObject::GetColorId() const
{
    return m_d->m_colorId;
}

const String& RenderObject::GetObjectName() const
{
    return m_d->m_name;
}

void RenderObject::SetObjectName(const String& name)
{
    m_d->m_name = name;
}

// ---- Drawing ---------------------------------------------------------------------------------

void RenderObject::OGLDrawGivenMode(RenderMode mode, bool levelOfDetail, Viewport* viewport, CuttingUtil* cutting)
{
    RenderObjectPrivate& d = *m_d;
    const std::vector<WireframeGeometry*>& geometries = *d.m_rep.GetGeometryList();
    if (geometries.empty())
        return;
    // Must run before the loop, which is bounded by the flag count: flags not yet sized would
    // leave geometries undrawn.
    d.SyncGeometryFlags();

    const Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    const MbMatrix3D modelView = camera ? camera->GetModelViewMatrix() : MbMatrix3D();
    RenderState& state = d.m_renderState;
    // The state carries these values to each geometry's DoRender, so they are set before the loop.
    // They stay in the state afterwards and are overwritten by the next draw. Without a viewport
    // the model-view matrix is identity and the scale 1.
    state.SetRenderingMode(mode);
    state.SetCuttingTool(cutting);
    state.SetModelViewMatrix(modelView);
    state.SetScale(viewport ? viewport->GetScale() : 1.0);

    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (context)
        context->oglPushMatrix();
    // Renewed on every draw because the camera may have moved, and before SetVisualisationMode,
    // which applies the result.
    if (viewport && d.m_useFullMatrix)
        SetFullMatrix(modelView);
    d.SetVisualisationMode(context);
    // glColor3ubv reads three bytes, so the colour carries the low 24 bits of the key; the fourth
    // byte of the colour id is not drawn.
    if (context && GlobalFlags::IsSelectionMode())
        ::glColor3ubv(d.m_colorId.data());

    const bool pixelCulling = GlobalFlags::IsPixelCulling();
    const bool oriented = GlobalFlags::IsPixelCullingOrientedBoundBox();
    // Bounded by the flags too: a draw that changed the list must not read past them.
    for (std::size_t i = 0; i < geometries.size() && i < d.m_geomVisible.size(); ++i) {
        WireframeGeometry* geometry = geometries[i];
        if (!geometry)
            continue;
        if (cutting) {
            // Works on a copy, since the geometry's box is in its own coordinates and has to be
            // placed before it is compared with the section planes. A false answer skips the
            // geometry.
            MbCube placed = geometry->GetBoundingBox();
            placed.Transform(d.m_matrix);
            if (!cutting->PreparePlanesStates(placed))
                continue;
        }
        if (!d.m_geomVisible[i])
            continue;
        const bool ignoresCulling = geometry->IsIgnorePixelCulling();
        int level = d.m_levelOfDetail;
        // Two independent reasons lead to the size test. With only pixel culling on, the result
        // serves to skip geometries and the drawn level stays the object's own, say 20. With level
        // of detail on, the computed value, say 60, is also the drawn level; without a viewport
        // that is 0.
        if (levelOfDetail || (pixelCulling && !ignoresCulling)) {
            int computed = 0;
            if (viewport) {
                // A geometry that ignores pixel culling keeps its level choice but is never culled.
                const bool cull = pixelCulling && !ignoresCulling;
                const MbCube& box = geometry->GetBoundingBox();
                computed = oriented ? d.CalcChoseLevelOfDetailOrientedBoundBox(box, viewport, levelOfDetail, cull)
                                    : d.CalcChoseLevelOfDetail(box, viewport, levelOfDetail, cull);
                if (computed > 100)
                    continue;
            }
            if (levelOfDetail)
                level = computed;
        }
        geometry->SetLevelDetail(level);
        // The position in the list, null entries included, so it matches the index used by
        // GetGeometryByIndex and the flags.
        state.SetCurrentBodyIndex(static_cast<int>(i));
        geometry->DoRender(state);
    }

    // Balances the push above. The loop leaves geometries out with continue and never returns, so
    // no path skips the pop.
    if (context)
        context->oglPopMatrix();
}

// Draws every non-null geometry in a colour made from its own key, so that a pixel identifies the
// body. The per-geometry flags, pixel culling and the level choice are not applied in this loop.
void RenderObject::OGLDrawBodySelectionMode()
{
    LYR_ASSERT(GlobalFlags::IsSelectionMode());
    RenderObjectPrivate& d = *m_d;
    const std::vector<WireframeGeometry*>& geometries = *d.m_rep.GetGeometryList();
    if (geometries.empty())
        return;
    RenderState& state = d.m_renderState;
    // Saved here and put back after the loop, so picking does not alter how the object looks in
    // later normal draws.
    const RenderingState saved = state.GetRenderingState();
    state.SetRenderingState(StateBodySelection);
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (context)
        context->oglPushMatrix();
    // Picking draws in the object's own placement; the full matrix is in use afterwards.
    SetUseFullMatrix(false);
    d.SetVisualisationMode(context);
    // Written directly after the placement has been applied, since this draw must not use the full
    // matrix. If SetUseFullMatrix has just reset it, it stays identity and later placement falls
    // back to the object's own matrix until SetFullMatrix runs.
    d.m_useFullMatrix = true;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        WireframeGeometry* geometry = geometries[i];
        if (!geometry)
            continue;
        if (context) {
            const unsigned long long key = geometry->GetUniqueKey().GetKey();
            // Low 24 bits of the geometry's key, lowest byte as red: key 0x030201 gives (1, 2, 3).
            const GLubyte colour[3] = {static_cast<GLubyte>(key & 0xFF), static_cast<GLubyte>((key >> 8) & 0xFF),
                                       static_cast<GLubyte>((key >> 16) & 0xFF)};
            ::glColor3ubv(colour);
        }
        geometry->SetLevelDetail(d.m_levelOfDetail);
        state.SetCurrentBodyIndex(static_cast<int>(i));
        geometry->DoRender(state);
    }
    state.SetRenderingState(saved);
    if (context)
        context->oglPopMatrix();
}

// Draws only the first geometry whose low 32 key bits equal the argument and returns its index. If
// none matches, the result is the geometry count; for an empty object it is the largest unsigned
// value. Callers have to tell both from a real index.
unsigned RenderObject::OGLDrawPrimitiveSelectionMode(unsigned geometryKey)
{
    LYR_ASSERT(GlobalFlags::IsSelectionMode());
    RenderObjectPrivate& d = *m_d;
    const std::vector<WireframeGeometry*>& geometries = *d.m_rep.GetGeometryList();
    if (geometries.empty())
        return std::numeric_limits<unsigned>::max();
    RenderState& state = d.m_renderState;
    const RenderingState saved = state.GetRenderingState();
    state.SetRenderingState(StatePrimitiveSelection);
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (context)
        context->oglPushMatrix();
    // Uses the full matrix if it is switched on and not identity, unlike body picking, which turns
    // it off first.
    d.SetVisualisationMode(context);
    unsigned index = 0;
    for (; index < geometries.size(); ++index) {
        WireframeGeometry* geometry = geometries[index];
        if (!geometry || (geometry->GetUniqueKey().GetKey() & 0xFFFFFFFFull) != geometryKey)
            continue;
        // Level 0 whatever the object's own level is, whereas body picking uses that level.
        geometry->SetLevelDetail(0);
        state.SetCurrentBodyIndex(static_cast<int>(index));
        geometry->DoRender(state);
        break;
    }
    state.SetRenderingState(saved);
    if (context)
        context->oglPopMatrix();
    return index;
}

} // namespace LYR
