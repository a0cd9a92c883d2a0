/*
 * Keeps a geometry's polylines, its materials and the flags that decide how both are drawn. The
 * polyline methods forward to the Wireframe object in the private part, while materials sit in a
 * map ordered by key, with a running count of transparent ones that also includes a translucent
 * wireframe colour. DoRender ties them together: it picks the pass, supplies a default material if
 * needed, lets OGLInitGeom set the GL state and then calls OpenGLDraw. Code that adds, removes or
 * recolours must keep the transparent count in step, because the choice of pass depends on it.
 */
#include "render/geometry/lyr_wireframegeometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_wireframegeometry_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/values3d.h>

#include <stdexcept>

namespace LYR {

namespace {

// Only full alpha counts as opaque; 254 already makes the colour translucent.
bool lyr_IsOpaque(const Color& c)
{
    return c.GetAlpha() == 255;
}

} // namespace

LYR_OBJECT_IMPL(WireframeGeometry)

WireframeGeometry::WireframeGeometry(WireframeGeometryPrivate& d, Node* parent) : Geometry(d, parent) {}

// Detaching also deletes the materials that no other geometry uses any more.
WireframeGeometry::~WireframeGeometry()
{
    try {
        lyr_d().DetachAllMaterials();
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

WireframeGeometryPrivate& WireframeGeometry::lyr_d()
{
    // The cast holds because the constructor takes a WireframeGeometryPrivate and passes that same
    // object to Geometry.
    return static_cast<WireframeGeometryPrivate&>(Geometry::lyr_d());
}

const WireframeGeometryPrivate& WireframeGeometry::lyr_d() const
{
    return static_cast<const WireframeGeometryPrivate&>(Geometry::lyr_d());
}

// ---- Private part -------------------------------------------------------------------

void WireframeGeometryPrivate::RemoveMaterialById(NodeKey key)
{
    // Undoes AddMaterial: the material forgets this geometry, the transparent count drops if it
    // was counted, and the entry goes. The deletion comes last, since the material is still asked
    // for its transparency and its remaining users before that. The key must be present.
    WireframeGeometry& p = lyr_p();
    LYR_ASSERT(p.HasMaterialById(key));
    auto it = m_materialHash.find(key);
    Material* material = it->second;
    material->DetachGeomObject(p.GetUniqueKey());
    if (material->IsTransparent())
        --m_transparentCount;
    m_materialHash.erase(it);
    if (material->IsMaterialUnused())
        delete material;
}

void WireframeGeometryPrivate::DetachAllMaterials()
{
    const NodeKey self = GetUniqueKey();
    std::map<NodeKey, Material*> materials;
    // The map is emptied before any material is detached or deleted, so the member holds no
    // dangling pointers during the loop. The transparent count is not touched here; Clear resets
    // it separately.
    materials.swap(m_materialHash);
    for (auto& entry : materials) {
        entry.second->DetachGeomObject(self);
        if (entry.second->IsMaterialUnused())
            delete entry.second;
    }
}

// Drops what was derived or built for drawing but keeps materials, colour and line width. The
// ready flag is lowered only for geometry built elsewhere; other geometry keeps it as it was.
void WireframeGeometryPrivate::ResetDrawingState()
{
    m_pBoundingBox.reset();
    m_wireframe.Reset();
    m_bIsGeomValid = false;
    if (m_builtElsewhere)
        m_readyToDraw.store(false, std::memory_order_relaxed);
}

// ---- Polylines ----------------------------------------------------------------------

unsigned WireframeGeometry::AddPoligonGroup(const std::vector<float>& points)
{
    // The points are a flat x, y, z list, so 6 floats make a two-point polyline and 7 fail the
    // assertion. Polylines can be added only until the wireframe is prepared; ClearWireframe or
    // Clear starts it afresh.
    WireframeGeometryPrivate& d = lyr_d();
    if (!((points.size() % 3) == 0))
        lyr_Assert("(floatVector.size() % 3) == 0", __FILE__, __LINE__);
    if (d.m_wireframe.IsPrepared())
        lyr_Assert("!m_prepared", __FILE__, __LINE__);
    // The id comes from a shared generator and is returned so that the caller can recognise this
    // polyline later.
    const unsigned id = static_cast<unsigned>(lyr_NextPolygonGroupId());
    d.m_wireframe.AddPolyline(points, id);
    return id;
}

void WireframeGeometry::AddWireframeColors(const std::vector<float>& colours)
{
    lyr_d().m_wireframe.AddColors(colours);
}

int WireframeGeometry::GetPolylineCount() const
{
    return lyr_d().m_wireframe.GetPolylineCount();
}

int WireframeGeometry::GetPolylineSize(int i) const
{
    return lyr_d().m_wireframe.GetPolylineSize(i);
}

int WireframeGeometry::GetPolylineOffset(int i) const
{
    return lyr_d().m_wireframe.GetPolylineOffset(i);
}

std::vector<unsigned> WireframeGeometry::GetPolylineGroupIds() const
{
    return lyr_d().m_wireframe.GetGroupIds();
}

std::vector<float> WireframeGeometry::GetWireFrameVertexPositions() const
{
    return lyr_d().m_wireframe.GetPositions();
}

const MbCube& WireframeGeometry::GetWireBoundingBox()
{
    return lyr_d().m_wireframe.GetBoundingBox();
}

bool WireframeGeometry::IsWireframeEmpty() const
{
    return lyr_d().m_wireframe.IsEmpty();
}

void WireframeGeometry::ClearWireframe()
{
    lyr_d().m_wireframe.Reset();
}

// ---- Materials ----------------------------------------------------------------------

void WireframeGeometry::AddMaterial(Material* material)
{
    // Null is ignored, which also lets ReplaceMainMaterial(nullptr) simply remove the current main
    // material.
    if (!material)
        return;
    WireframeGeometryPrivate& d = lyr_d();
    // A material may be attached once only. The link is kept on both sides: the material records
    // this geometry, and the map records the material.
    const auto iMaterial = d.m_materialHash.find(material->GetUniqueKey());
    if (!(iMaterial == d.m_materialHash.end()))
        lyr_Assert("iMaterial == d.m_materialHash.end()", __FILE__, __LINE__);
    material->AddGeomObject(this);
    d.m_materialHash.emplace(material->GetUniqueKey(), material);
    if (material->IsTransparent())
        ++d.m_transparentCount;
}

void WireframeGeometry::ReplaceMainMaterial(Material* material)
{
    WireframeGeometryPrivate& d = lyr_d();
    LYR_ASSERT(!d.m_bIsWireframe);
    // This early return is needed: removing the material first could delete it as unused, and the
    // same pointer would then be added again.
    if (!d.m_materialHash.empty() && d.m_materialHash.begin()->second == material)
        return;
    // Only the entry with the lowest key is replaced; further materials stay attached.
    if (!d.m_materialHash.empty())
        d.RemoveMaterialById(d.m_materialHash.begin()->first);
    AddMaterial(material);
}

// The head is the material with the lowest key, not necessarily the one added first. Null if there
// are none.
Material* WireframeGeometry::GetHeadMaterial() const
{
    const auto& hash = lyr_d().m_materialHash;
    return hash.empty() ? nullptr : hash.begin()->second;
}

// Unlike GetHeadMaterial, this throws for an unknown key instead of returning null;
// HasMaterialById tells beforehand.
Material* WireframeGeometry::GetMaterialById(NodeKey key) const
{
    const auto& hash = lyr_d().m_materialHash;
    auto it = hash.find(key);
    if (it == hash.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

bool WireframeGeometry::HasMaterial() const
{
    return !lyr_d().m_materialHash.empty();
}

bool WireframeGeometry::HasMaterialById(NodeKey key) const
{
    return lyr_d().m_materialHash.count(key) > 0;
}

unsigned WireframeGeometry::GetMaterialCount() const
{
    return static_cast<unsigned>(lyr_d().m_materialHash.size());
}

std::vector<NodeKey> WireframeGeometry::GetMaterialIds() const
{
    std::vector<NodeKey> keys;
    for (const auto& entry : lyr_d().m_materialHash)
        keys.push_back(entry.first);
    return keys;
}

std::set<Material*> WireframeGeometry::GetMaterialSet() const
{
    std::set<Material*> set;
    for (const auto& entry : lyr_d().m_materialHash)
        set.insert(entry.second);
    return set;
}

// Recounts from scratch, for when a material's transparency has changed since it was added. With
// two materials, one of them transparent, and a wireframe alpha of 128, the result is 1 + 1 = 2.
void WireframeGeometry::UpdateTransparentMaterialCount()
{
    WireframeGeometryPrivate& d = lyr_d();
    int count = 0;
    for (const auto& entry : d.m_materialHash)
        if (entry.second->IsTransparent())
            ++count;
    if (!lyr_IsOpaque(d.m_wireframeColor))
        ++count;
    d.m_transparentCount = count;
}

bool WireframeGeometry::IsExistTransparentMaterials() const
{
    return lyr_d().m_transparentCount > 0;
}

bool WireframeGeometry::IsTransparent() const
{
    const WireframeGeometryPrivate& d = lyr_d();
    // The first test keeps a geometry without materials and with an opaque colour from passing as
    // transparent, since 0 >= 0 would hold. With three materials of which two are transparent, and
    // an opaque colour, 2 >= 3 fails and the geometry counts as opaque.
    return d.m_transparentCount >= 1 && d.m_transparentCount >= static_cast<int>(d.m_materialHash.size());
}

int WireframeGeometry::GetTransparentCount() const
{
    return lyr_d().m_transparentCount;
}

// ---- Appearance ---------------------------------------------------------------------

void WireframeGeometry::SetWireframeColor(const Color& color)
{
    WireframeGeometryPrivate& d = lyr_d();
    const bool wasOpaque = lyr_IsOpaque(d.m_wireframeColor);
    const bool opaque = lyr_IsOpaque(color);
    // The count moves only when the colour crosses between opaque and translucent: alpha 255 to
    // 128 adds one, 128 to 64 changes nothing, 64 to 255 takes one off.
    if (wasOpaque && !opaque)
        ++d.m_transparentCount;
    else if (!wasOpaque && opaque)
        --d.m_transparentCount;
    d.m_wireframeColor = color;
}

Color WireframeGeometry::GetWireframeColor() const
{
    return lyr_d().m_wireframeColor;
}

void WireframeGeometry::SetLineWidth(double width)
{
    lyr_d().m_lineWidth = width;
}

double WireframeGeometry::GetLineWidth() const
{
    return lyr_d().m_lineWidth;
}

void WireframeGeometry::SetWireframe(bool on)
{
    lyr_d().m_bIsWireframe = on;
}

bool WireframeGeometry::IsWireframe() const
{
    return lyr_d().m_bIsWireframe;
}

void WireframeGeometry::SetColorEachVertex(bool on)
{
    WireframeGeometryPrivate& d = lyr_d();
    // Setting the same value again keeps the geometry valid; a real change invalidates it.
    if (d.m_bColorEachVertex == on)
        return;
    d.m_bColorEachVertex = on;
    d.m_bIsGeomValid = false;
}

bool WireframeGeometry::IsColorEachVertex() const
{
    return lyr_d().m_bColorEachVertex;
}

void WireframeGeometry::SetUseGlobalIdentifier(int use)
{
    lyr_d().m_bUseGlobalIdentifier = use != 0;
}

bool WireframeGeometry::IsUseGlobalIdentifier() const
{
    return lyr_d().m_bUseGlobalIdentifier;
}

bool WireframeGeometry::IsValid() const
{
    return lyr_d().m_bIsGeomValid;
}

bool WireframeGeometry::IsBoundingBoxValid() const
{
    const MbCube* box = lyr_d().m_pBoundingBox.get();
    // The comparisons allow equality, so a flat or single-point box is valid; a missing box or one
    // with any minimum above its maximum is not.
    return box && box->pmin.x <= box->pmax.x && box->pmin.y <= box->pmax.y && box->pmin.z <= box->pmax.z;
}

bool WireframeGeometry::IsIgnorePixelCulling() const
{
    return lyr_d().m_bIgnorePixelCulling;
}

void WireframeGeometry::IgnorePixelCulling(bool ignore)
{
    lyr_d().m_bIgnorePixelCulling = ignore;
}

// Polylines alone have no faces, so this and the next few methods answer zero or do nothing.
unsigned WireframeGeometry::GetFaceCount(unsigned)
{
    return 0;
}

unsigned WireframeGeometry::GetVertexCount()
{
    return 0;
}

double WireframeGeometry::GetVolume()
{
    return 0.0;
}

void WireframeGeometry::InvertNormals() {}

void WireframeGeometry::SetLevelDetail(int) {}

// ---- Buffers ------------------------------------------------------------------------

void WireframeGeometry::SetUseVertexBufferObjects(bool on)
{
    WireframeGeometryPrivate& d = lyr_d();
    // The wish is remembered even without buffer support, so IsUsedVertexBuffer reports the
    // request and not what the wireframe does. Switching off is always passed on, switching on
    // only where buffers are available.
    d.m_bUseVertexBufferObjects = on;
    if (!on || GlobalFlags::HasVertexBufferObject())
        d.m_wireframe.SetUseBufferObjects(on);
}

bool WireframeGeometry::IsUsedVertexBuffer() const
{
    return lyr_d().m_bUseVertexBufferObjects;
}

void WireframeGeometry::CopyVertexBufferToClientSide()
{
    lyr_d().m_wireframe.CopyToClientSide();
}

void WireframeGeometry::ReleaseVertexBufferClientSide(bool upload)
{
    lyr_d().m_wireframe.ReleaseClientSide(upload);
}

// The positions must be on the client side before they are edited, and are released with an upload
// afterwards so that the buffer gets the moved points. Both cached boxes are dropped because they
// describe the old positions.
void WireframeGeometry::TransformVerticesByMatrix(const MbMatrix3D& matrix)
{
    WireframeGeometryPrivate& d = lyr_d();
    d.m_pBoundingBox.reset();
    d.m_wireframe.DropBoundingBox();
    d.m_wireframe.CopyToClientSide();
    std::vector<float>& positions = d.m_wireframe.GetPositionsData();
    // Testing i + 2 avoids subtracting from an unsigned size, so an empty vector just skips the
    // loop. With 6 floats it runs for i = 0 and 3.
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        MbFloatPoint3D p(positions[i], positions[i + 1], positions[i + 2]);
        p.Transform(matrix);
        positions[i] = p.x;
        positions[i + 1] = p.y;
        positions[i + 2] = p.z;
    }
    d.m_wireframe.ReleaseClientSide(true);
}

// ---- Clearing -----------------------------------------------------------------------

void WireframeGeometry::Clear()
{
    WireframeGeometryPrivate& d = lyr_d();
    d.m_bIsGeomValid = false;
    d.m_pBoundingBox.reset();
    d.DetachAllMaterials();
    d.m_bColorEachVertex = false;
    d.m_bSelected = false;
    d.m_wireframe.Reset();
    d.m_bIsWireframe = false;
    d.m_transparentCount = 0;
    d.m_bUseGlobalIdentifier = false;
}

// ---- Drawing ------------------------------------------------------------------------

void WireframeGeometry::DoRender(const RenderState& state)
{
    WireframeGeometryPrivate& d = lyr_d();
    // A mesh still being built on a worker draws as an empty one, and is not touched.
    if (!d.IsReadyToDraw())
        return;
    // Wireframe mode is drawn in a plain colour, so it must not be combined with attached
    // materials.
    if (!(!d.m_bIsWireframe || (d.m_bIsWireframe && d.m_materialHash.empty())))
        lyr_Assert("!d.m_bIsWireframe || (d.m_bIsWireframe && d.m_materialHash.empty())", __FILE__, __LINE__);
    if (d.m_bIsWireframe) {
        const int materials = static_cast<int>(d.m_materialHash.size());
        // The map is empty here, so the colour's share of the count decides. A translucent
        // wireframe is drawn only in the transparent pass and an opaque one only outside it.
        // Geometry with materials is not filtered by pass at this point.
        const bool translucent = d.m_transparentCount > 0 && d.m_transparentCount >= materials;
        const bool transparentPass = state.GetRenderingMode() == ModeTransparent;
        if (transparentPass != translucent)
            return;
    } else if (d.m_materialHash.empty()) {
        // Gives a geometry without materials a default one named after it. It stays attached for
        // later frames and is deleted on detaching once nothing uses it.
        auto* material = new Material;
        material->SetObjectName(GetObjectName());
        AddMaterial(material);
    }
    // The selected flag holds only for this draw: OGLInitGeom reads it, and it is cleared after
    // OpenGLDraw.
    d.m_bSelected = state.IsSelected();
    // In selection mode colour, lighting and line width are not set here, so material colours do
    // not overwrite those that the selection passes use.
    if (!GlobalFlags::IsSelectionMode())
        OGLInitGeom(state);
    OpenGLDraw(state);
    d.m_bSelected = false;
    d.m_bIsGeomValid = true;
}

void WireframeGeometry::OGLInitGeom(const RenderState&)
{
    WireframeGeometryPrivate& d = lyr_d();
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!(ctx != nullptr))
        lyr_Assert("OpenGLContext::GetCurrentContext() != nullptr", __FILE__, __LINE__);
    if (OpenGLFunctionListInterface* func = ctx->GetFunctionList())
        func->glLineWidth(static_cast<float>(d.m_lineWidth));
    if (d.m_bIsWireframe) {
        ctx->oglAllowLighting(false);
        if (!d.m_bSelected) {
            const float rgba[4] = {static_cast<float>(d.m_wireframeColor.GetRedF()),
                                   static_cast<float>(d.m_wireframeColor.GetGreenF()),
                                   static_cast<float>(d.m_wireframeColor.GetBlueF()),
                                   static_cast<float>(d.m_wireframeColor.GetAlphaF())};
            ::glColor4fv(rgba);
        } else {
            SelectionMaterial::glPerform();
        }
        // Wireframe mode is finished here; the material part below switches lighting back on.
        return;
    }
    // Only a single material can be applied for the whole geometry at once. With several, neither
    // material nor lighting is set here.
    if (d.m_materialHash.size() != 1)
        return;
    ctx->oglAllowLighting(true);
    Material* material = d.m_materialHash.begin()->second;
    // A textured material is applied even when selected, with the selection material on top of it.
    // An untextured one is replaced by the selection material altogether.
    if (material->IsMaterialPresentedTexture()) {
        material->glPerform();
        if (d.m_bSelected)
            SelectionMaterial::glPerform();
    } else if (d.m_bSelected) {
        SelectionMaterial::glPerform();
    } else {
        material->glPerform();
    }
}

void WireframeGeometry::OGLDrawWireframe(const RenderState& state, unsigned mode)
{
    lyr_d().m_wireframe.Draw(state, mode);
}

} // namespace LYR
