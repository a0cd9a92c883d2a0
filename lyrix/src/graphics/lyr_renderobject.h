#pragma once

// One drawable of a render container: a list of geometries it does not own, its placement, a
// cached world box, a render state, visibility (a flag, the frustum state and one flag per
// geometry), a default level of detail, and the key whose low bytes are its picking colour.
// Render objects are values: containers keep their own copies. An object is used by one thread
// at a time; only the class-wide default level of detail is locked.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/box.h>
#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>

namespace LYR {

class CuttingUtil;
class GeometryRep;
class Material;
class RenderObjectPrivate;
class Viewport;
class WireframeGeometry;

class LYR_API RenderObject
{
public:
    // Result of frustum culling. Other values are possible and clear every geometry flag.
    enum VisibleState : std::int32_t {
        FullVisible = 300,
        PartVisible = 301,
        Invisible = 302,
    };

    // A new key, no geometry, no name.
    RenderObject();
    // The geometries of `rep` (shared with it, not owned) and its name; a new key.
    explicit RenderObject(const GeometryRep& rep);
    RenderObject(const GeometryRep& rep, NodeKey key);
    // The one geometry (not owned; null gives an empty object); a new key.
    explicit RenderObject(WireframeGeometry* geometry);
    RenderObject(WireframeGeometry* geometry, NodeKey key);
    // Everything, the key included, except the full matrix (identity, in use).
    RenderObject(const RenderObject& other);
    // Everything except the key, the picking colour and the full matrix (kept as they are).
    RenderObject& operator=(const RenderObject& other);
    virtual ~RenderObject();

    // ---- Geometry -------------------------------------------------------------------------
    // False for a geometry that is listed already (or null).
    bool AddGeometry(WireframeGeometry* geometry);
    void DeleteEmptyGeometry();
    [[nodiscard]] unsigned GetGeometryCount() const;
    // Null when there is no geometry; otherwise expects index < GetGeometryCount (lyr_Assert).
    [[nodiscard]] WireframeGeometry* GetGeometryByIndex(unsigned index) const;
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] const GeometryRep& GetRepresentation() const;
    // A new representation (owned by the caller) sharing this object's geometries and name.
    [[nodiscard]] std::unique_ptr<GeometryRep> GetRepObject() const;
    void ReverseNormalsOfGeometry();
    void SetUseVertexBufferObjects(bool on);

    // ---- Placement (kernel row-vector convention) ------------------------------------------
    [[nodiscard]] const MbMatrix3D& GetMatrix() const;
    RenderObject& SetMatrix(const MbMatrix3D& matrix);
    // m acts first, in the object's own frame: matrix := m · matrix.
    RenderObject& MultMatrix(const MbMatrix3D& m);
    RenderObject& Translate(double x, double y, double z);
    RenderObject& Translate(const MbVector3D& v);
    RenderObject& ResetMatrixToIdentityMatrix();
    // full := matrix · view.
    void SetFullMatrix(const MbMatrix3D& view);
    void ResetFullMatrixToIdentityMatrix();
    [[nodiscard]] const MbMatrix3D& GetFullMatrix() const;
    // Switching off also resets the full matrix to the identity.
    void SetUseFullMatrix(bool use);
    [[nodiscard]] bool IsUseFullMatrix() const;

    // ---- Box ------------------------------------------------------------------------------
    // The world box of the geometries with valid boxes, cached until the placement changes;
    // empty without geometry.
    [[nodiscard]] MbCube GetBoundingBox() const;
    [[nodiscard]] bool IsBoundingBoxValid() const;

    // ---- State and appearance -------------------------------------------------------------
    [[nodiscard]] RenderState* GetRenderState();
    [[nodiscard]] const RenderState* GetRenderState() const;
    void SetStateRender(const RenderState& state);
    void SetPolygonMode(unsigned face, unsigned mode);
    [[nodiscard]] unsigned GetPolygonMode() const;
    // The render state's selection (RenderState::SetSelected, IsSelected, Unselect).
    void SetSelect(bool select);
    [[nodiscard]] bool IsSelected() const;
    void Unselect();
    [[nodiscard]] bool IsTransparent() const;
    [[nodiscard]] bool IsExistTransparentMaterials() const;
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const;
    // False, with nothing changed, for the current state.
    bool SetStateVisible(VisibleState state);
    [[nodiscard]] VisibleState GetVisibleState() const;
    // std::out_of_range "invalid vector<bool> subscript" for an index not below the geometry
    // count.
    void SetVisibleGeomByIndex(unsigned index, bool visible);
    // std::out_of_range "invalid vector<bool> subscript" for an index not below the flag count.
    [[nodiscard]] bool IsGeomVisibleByIndex(unsigned index) const;
    void SetDefaultLevelOfDetail(int level);
    [[nodiscard]] int GetDefaultLevelOfDetail() const;
    // The level new objects start with (20 unless changed); existing objects keep theirs.
    static void SetGlobalDefaultLevelOfDetail(int level);
    [[nodiscard]] static int GetGlobalDefaultLevelOfDetail();
    [[nodiscard]] NodeKey GetUniqueKey() const;
    // Also derives the picking colour from the new key.
    void SetUniqueKey(NodeKey key);
    // The key's low 32 bits, little-endian: red, green, blue of the picking colour, then the
    // top byte.
    [[nodiscard]] const std::array<std::uint8_t, 4>& GetColorId() const;
    [[nodiscard]] const String& GetObjectName() const;
    void SetObjectName(const String& name);

    // ---- Drawing (with the calling thread's current context) -------------------------------
    // The visible geometries in `mode`: pixel culling and, with `levelOfDetail`, a level per
    // geometry from the viewport (either may be null); the planes of `cutting` skip geometries
    // they remove entirely.
    void OGLDrawGivenMode(RenderMode mode, bool levelOfDetail, Viewport* viewport, CuttingUtil* cutting);
    // Every geometry in the picking colour of its own key. Selection mode only (lyr_Assert
    // "GlobalFlags::IsSelectionMode()"); the full matrix is in use afterwards.
    void OGLDrawBodySelectionMode();
    // The first geometry whose key's low 32 bits equal `geometryKey`; returns its index, the
    // geometry count when none matches, all bits set without geometry. Selection mode only
    // (lyr_Assert "GlobalFlags::IsSelectionMode()").
    unsigned OGLDrawPrimitiveSelectionMode(unsigned geometryKey);

    [[nodiscard]] RenderObjectPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const RenderObjectPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<RenderObjectPrivate> m_d;
};

} // namespace LYR
