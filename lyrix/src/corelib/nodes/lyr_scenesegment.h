#pragma once

// A node of the renderable segment tree. Beside its Object parent a segment keeps a tree of its
// own: an ordered list of sub-segments it owns and a parent segment. It shows its instance
// data's shared representation; while it belongs to a scene it is registered with the scene's
// descriptor under its key and, once the representation is loaded, has a view object in the
// scene's render container, onto which it mirrors placement, visibility, render state and
// selection. Application thread only; no locks.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_essence.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <cstddef>
#include <list>
#include <set>
#include <vector>

namespace LYR {

class Color;
class GeometryRep;
class Material;
class RenderState;
class SceneDescriptor;
class SceneSegmentData;
class SceneSegmentPrivate;
class SceneSegmentRef;

class LYR_API SceneSegment : public Essence
{
    LYR_OBJECT(SceneSegment, Essence)

public:
    // New instance data with an empty, unnamed reference. A parent that is a segment takes the
    // new segment with AddSegment.
    explicit SceneSegment(Node* parent = nullptr);
    // Keeps SceneSegment(nullptr) unambiguous beside the representation form.
    explicit SceneSegment(std::nullptr_t);
    SceneSegment(NodeKey key, Node* parent);
    // New instance data with a reference holding `rep`, which becomes a feature of the segment.
    // A representation alone is never taken for a parent node.
    explicit SceneSegment(GeometryRep* rep);
    SceneSegment(GeometryRep* rep, Node* parent);
    SceneSegment(GeometryRep* rep, NodeKey key, Node* parent);
    // Uses `data`, which must have a reference (lyr_Assert). With a descriptor the segment is
    // registered at once, selected when `select` is not 0.
    SceneSegment(SceneSegmentData* data, Node* parent, SceneDescriptor* descriptor, unsigned select);
    SceneSegment(SceneSegmentData* data, NodeKey key, SceneDescriptor* descriptor, unsigned select);
    SceneSegment(const SceneSegment&) = delete;
    SceneSegment& operator=(const SceneSegment&) = delete;
    // Destroys the sub-segments, leaves the parent or the scene, releases the instance data.
    ~SceneSegment() override;

    // The sub-segments in order (hides Object::GetChildren for callers holding a segment).
    [[nodiscard]] virtual std::list<Node*> GetChildren() const;

    // ---- Tree -----------------------------------------------------------------------------
    // Ignored for a child that has a parent segment. Expects a child outside any scene or in
    // this one (lyr_Assert).
    void AddSegment(SceneSegment* child);
    SceneSegment* AddSegment(SceneSegmentData* data);
    // Expects a child without parent segment, outside any scene or in this one, and
    // 0 <= index <= count (lyr_Assert, nothing changed). Keeps the child's Object parent.
    void InsertSegment(int index, SceneSegment* child);
    // Expects a sub-segment of this one (lyr_Assert); the child survives, out of the scene.
    bool RemoveSegment(SceneSegment* child);
    void RemoveEmptySubSegment();
    void DoSegmentAlone();
    [[nodiscard]] bool ExistSegment(const SceneSegment* segment) const;
    // Both true for a segment that has a parent segment.
    [[nodiscard]] bool HasParent() const;
    [[nodiscard]] bool IsRootSegment() const;
    [[nodiscard]] SceneSegment* GetParentSegment() const;
    [[nodiscard]] bool HasSegments() const;
    [[nodiscard]] int GetCountOfSegment() const;
    // Expects index < GetCountOfSegment (lyr_Assert).
    [[nodiscard]] SceneSegment* GetSegmentAt(unsigned index) const;
    [[nodiscard]] int GetIndexOf(const SceneSegment* segment) const;
    [[nodiscard]] std::list<SceneSegment*> GetSegmets() const;
    // Every descendant in pre-order.
    [[nodiscard]] std::list<SceneSegment*> GetSubSegmets() const;
    // Nearest first.
    [[nodiscard]] std::list<SceneSegment*> GetAncestorsSegment() const;
    [[nodiscard]] int GetCountSegmentsOfLine() const;
    // Numbers the sub-tree in pre-order from n; answers the next free number.
    unsigned UpdateSegmentCount(unsigned n);
    [[nodiscard]] unsigned GetSegmentCount() const;
    void SetSegmentCount(unsigned n);
    // Not available: always fails its assertion.
    void SwapSegment(unsigned i, unsigned j);
    // False when the candidate shows this segment's reference or an ancestor's (it would
    // contain itself); true otherwise.
    [[nodiscard]] bool CanInsertToSegment(SceneSegment* candidate) const;
    [[nodiscard]] std::set<SceneSegmentRef*> GetChildrenReferences() const;
    [[nodiscard]] static std::set<SceneSegmentRef*> GetSegmentReferences(const SceneSegment* segment);

    // ---- Instance data and representation -------------------------------------------------
    [[nodiscard]] SceneSegmentData* GetSegmentData() const;
    [[nodiscard]] SceneSegmentRef* GetSegmentRef() const;
    [[nodiscard]] bool HasRep() const;
    [[nodiscard]] String GetDataName() const;
    void SetDataName(const String& name);
    void SetRepresentation(GeometryRep* rep);
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    void SetColorPresentationMaterial(const Color& color);

    // ---- Placement ------------------------------------------------------------------------
    [[nodiscard]] const MbMatrix3D& GetAbsoluteMatrix() const;
    SceneSegment* RefreshAbsoluteMatrix();
    SceneSegment* RefreshSubSegmentAbsoluteMatrix();
    // A floating matrix replacing the instance data's, with a Transform feature carrying it.
    void CreateRelativeMatrix(const MbMatrix3D& matrix);
    void RemoveRelativeMatrix();
    [[nodiscard]] bool IsFloating() const;
    // The floating matrix, or the identity.
    [[nodiscard]] MbMatrix3D GetRelativeMatrix() const;

    // ---- Scene and view object ------------------------------------------------------------
    void SetSceneDescriptor(SceneDescriptor* descriptor);
    [[nodiscard]] SceneDescriptor* GetSceneDescriptor() const;
    [[nodiscard]] bool HasViewObject3D() const;
    bool CreateViewObject3D(unsigned shaderId);
    bool RemoveViewObject();
    void SetIndependentCreateViewObject(bool on);
    [[nodiscard]] bool IsIndependentCreationObject3D() const;
    [[nodiscard]] RenderState* GetRenderState() const;
    void SetRenderStates(const RenderState& state);
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const;
    void ReverseNormalsOfSegment();
    [[nodiscard]] MbCube GetBoundingBox() const;

    [[nodiscard]] SceneSegmentPrivate& lyr_d();
    [[nodiscard]] const SceneSegmentPrivate& lyr_d() const;

private:
    SceneSegment(SceneSegmentPrivate& d, Node* parent);
};

} // namespace LYR
