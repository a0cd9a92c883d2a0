#pragma once

// The triangle mesh of one kernel item: rebuilt on the application thread from a kernel mesh
// tessellated elsewhere (the representation's builder or, after a sag change, the data
// generator of its buffer), with maps between its primitive ids and the kernel's.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshprimitiveinfo.h"

#include <memory>
#include <vector>

class MbItem;

namespace LYR {

class GeometryBuffer;
class GeometryHash;
class GeometryTraits;
class MathGeometryPrivate;
class PendingMeshSlot;
class VertexsData;

class LYR_API MathGeometry : public MeshGeometry
{
    LYR_OBJECT(MathGeometry, MeshGeometry)
    LYR_PROPERTY("visualSag", GetVisualSag, SetVisualSag, VisualSagModified)

public:
    LYR_SLOT("void SetVisualSag(double sag)", SetVisualSag)
    LYR_SIGNAL("void VisualSagModified(double sag)", VisualSagModified)
    LYR_SIGNAL("void BuildCompleted()", BuildCompleted)

public:
    // Kinds: 1 apex point, 2 polyline, 3 triangle group; a failed query gives kind 0 and
    // MeshPrimitiveInfo::kNoPrimitive.
    using InfoPrimitive = MeshPrimitiveInfo;

    // Empty: no item, the kernel's default sag, a placeholder material, a vertex buffer and
    // its "vertexPosition" attribute as children.
    explicit MathGeometry(Node* parent = nullptr);
    // Leaves the current build as done when it is still pending there.
    ~MathGeometry() override;

    // Takes a kernel reference on a new item (null allowed) and stores item and sag; builds
    // nothing. The current item again changes nothing; a new non-null item is registered with
    // the scene generator's current build.
    void SetMathItem(const MbItem* item, double sag);
    [[nodiscard]] const MbItem* GetMathItem() const;
    [[nodiscard]] double GetVisualSag() const;
    // Without an item, or within 1e-5 of the current sag, nothing. Otherwise stores the sag,
    // registers with the current build, hands the buffer a new generator and emits
    // VisualSagModified.
    void SetVisualSag(double sag);

    // Replaces the pending mesh (one reference taken); the next UpdateGeometry converts it.
    // Nothing is kept once the geometry is being destroyed.
    void SetPendingMesh(const MbItem* mesh);
    [[nodiscard]] bool HasPendingMesh() const;
    // The slot that pool threads write the pending mesh into.
    [[nodiscard]] std::shared_ptr<PendingMeshSlot> GetPendingMeshSlot() const;

    // Without a pending mesh, nothing. Otherwise clears, converts the mesh (equal colours taking
    // the walk's shared materials while a hash is held), closes it, releases the hash, reports
    // to the current build and emits BuildCompleted (also for an empty mesh).
    void UpdateGeometry() override;

    // The sharing table of the walk that made the geometry, held until the first fill.
    void SetGeometryHash(std::shared_ptr<GeometryHash> hash);
    [[nodiscard]] std::shared_ptr<GeometryHash> GetGeometryHash() const;
    // Maps, mesh part, materials, polylines and points.
    void Clear() override;
    // The polylines' box when there are no triangles.
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    void SetUseVertexBufferObjects(bool use) override;

    [[nodiscard]] InfoPrimitive QueryGeomByMath(unsigned kernelId) const;
    [[nodiscard]] InfoPrimitive QueryMathByGeometry(unsigned geometryId) const;

    [[nodiscard]] const VertexsData& GetPoints() const;
    [[nodiscard]] GeometryBuffer* GetDataBuffer() const;
    [[nodiscard]] GeometryTraits* GetPositionAttribute() const;

    void VisualSagModified(double sag);
    void BuildCompleted();

    [[nodiscard]] MathGeometryPrivate& lyr_d();
    [[nodiscard]] const MathGeometryPrivate& lyr_d() const;

protected:
    // The mesh part when it has triangles, else the polylines with lighting off; then the
    // apex points, also unlit.
    void OpenGLDraw(const RenderState& state) override;

private:
    // The buffer's "data" reply: the generator has left its mesh in the slot. Connected by
    // member, not reflected: the class publishes one slot.
    void slotDataModified(const std::vector<float>& data);
};

} // namespace LYR
