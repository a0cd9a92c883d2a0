#pragma once

// The geometry that draws polylines, and the base of every drawable geometry: materials,
// wireframe colour and width, the transparency count that picks the render pass, and the
// draw entry DoRender. Subclasses supply GetBoundingBox and OpenGLDraw.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometry.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <set>
#include <vector>

namespace LYR {

class Material;
class RenderState;
class WireframeGeometryPrivate;

class LYR_API WireframeGeometry : public Geometry
{
    LYR_OBJECT(WireframeGeometry, Geometry)

public:
    // Destroys every material that it leaves unused.
    ~WireframeGeometry() override;

    void UpdateTransparentMaterialCount() override;

    [[nodiscard]] virtual const MbCube& GetBoundingBox() = 0;
    [[nodiscard]] virtual unsigned GetFaceCount(unsigned lod = 0);
    [[nodiscard]] virtual unsigned GetVertexCount();
    [[nodiscard]] virtual double GetVolume();
    [[nodiscard]] virtual bool IsIgnorePixelCulling() const;
    virtual void IgnorePixelCulling(bool ignore);
    // Polylines read back, transformed as float points, uploaded again.
    virtual void TransformVerticesByMatrix(const MbMatrix3D& matrix);
    // Materials (destroyed when unused), polylines and flags.
    virtual void Clear();
    // Not for a wireframe (lyr_Assert "!d.m_bIsWireframe").
    virtual void ReplaceMainMaterial(Material* material);
    virtual void InvertNormals();
    virtual void SetLevelDetail(int percent);
    virtual void CopyVertexBufferToClientSide();
    virtual void ReleaseVertexBufferClientSide(bool upload);
    virtual void SetUseVertexBufferObjects(bool on);
    // Draws with the current context (see OGLInitGeom and OpenGLDraw).
    virtual void DoRender(const RenderState& state);

    // Polylines. The points are x y z floats (lyr_Assert "(floatVector.size() % 3) == 0"),
    // added before the first draw (lyr_Assert "!m_prepared"); returns the new group id.
    unsigned AddPoligonGroup(const std::vector<float>& points);
    // Four floats per vertex; drawn only while they cover every vertex.
    void AddWireframeColors(const std::vector<float>& colours);
    [[nodiscard]] int GetPolylineCount() const;
    [[nodiscard]] int GetPolylineSize(int i) const;
    [[nodiscard]] int GetPolylineOffset(int i) const;
    [[nodiscard]] std::vector<unsigned> GetPolylineGroupIds() const;
    [[nodiscard]] std::vector<float> GetWireFrameVertexPositions() const;
    [[nodiscard]] const MbCube& GetWireBoundingBox();
    [[nodiscard]] bool IsWireframeEmpty() const;

    // Materials by key; the lowest key is the head material.
    void AddMaterial(Material* material);
    [[nodiscard]] Material* GetHeadMaterial() const;
    // std::out_of_range for an absent key.
    [[nodiscard]] Material* GetMaterialById(NodeKey key) const;
    [[nodiscard]] bool HasMaterial() const;
    [[nodiscard]] bool HasMaterialById(NodeKey key) const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::vector<NodeKey> GetMaterialIds() const;
    [[nodiscard]] std::set<Material*> GetMaterialSet() const;
    [[nodiscard]] bool IsExistTransparentMaterials() const;
    [[nodiscard]] bool IsTransparent() const;
    [[nodiscard]] int GetTransparentCount() const;

    // Counts a change between opaque and translucent towards the transparency.
    void SetWireframeColor(const Color& color);
    [[nodiscard]] Color GetWireframeColor() const;
    void SetLineWidth(double width);
    [[nodiscard]] double GetLineWidth() const;
    [[nodiscard]] bool IsWireframe() const;
    void SetColorEachVertex(bool on);
    [[nodiscard]] bool IsColorEachVertex() const;
    void SetUseGlobalIdentifier(int use);
    [[nodiscard]] bool IsUseGlobalIdentifier() const;
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] bool IsBoundingBoxValid() const;
    [[nodiscard]] bool IsUsedVertexBuffer() const;

    [[nodiscard]] WireframeGeometryPrivate& lyr_d();
    [[nodiscard]] const WireframeGeometryPrivate& lyr_d() const;

protected:
    WireframeGeometry(WireframeGeometryPrivate& d, Node* parent);

    virtual void OGLInitGeom(const RenderState& state);
    virtual void OpenGLDraw(const RenderState& state) = 0;

    void ClearWireframe();
    void SetWireframe(bool on);
    // The polylines with that OpenGL primitive mode.
    void OGLDrawWireframe(const RenderState& state, unsigned mode);
};

} // namespace LYR
