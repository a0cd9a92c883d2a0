#pragma once

// The facade through which a graphics scene and the application see one scene: its root
// segment, the render container of its view objects, the registry of its segments by key, the
// selection, shading groups, counts, the bounding box and an up vector. The state lives in a
// SceneDescriptor shared by the SceneContent values of one scene; the last value destroys the
// root segment, then the descriptor. Application thread only; no locks.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/box.h>
#include <zyn/values3d.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>

namespace LYR {

class Material;
class RenderContainer;
class RenderObject;
class SceneContentPrivate;
class SceneSegment;
class SceneSegmentData;
class SceneSegmentRef;
class Viewport;
enum RenderMode : std::int32_t;

class LYR_API SceneContent
{
public:
    // A new scene with an empty root segment.
    SceneContent();
    // A new scene with `root` (owned from now on) as its root.
    explicit SceneContent(SceneSegment* root);
    // Shares the other's scene.
    SceneContent(const SceneContent& other);
    // Shares the other's scene; the last user of the old scene destroys it. Refused (lyr_Assert)
    // when that would destroy a lent root.
    SceneContent& operator=(const SceneContent& other);
    // Same object or same scene.
    [[nodiscard]] bool operator==(const SceneContent& other) const;
    // The last user detaches and destroys the root, then the scene. A root that is lent out is
    // only detached: its borrower holds it.
    virtual ~SceneContent();

    // A fresh scene for this value (lyr_Assert when that would destroy a lent root).
    void Clear();

    // ---- Root -----------------------------------------------------------------------------
    [[nodiscard]] SceneSegment* GetRootSegment() const;
    // Takes the root out of the scene and hands it to the caller; a new empty root takes its
    // place. Refused while the root is lent (lyr_Assert).
    SceneSegment* DetachRootSegment();
    // Destroys the current root; `root` (owned from now on) takes its place. Refused while the
    // root is lent (lyr_Assert).
    void ReplaceRootSegment(SceneSegment* root);
    void SetRootSegmentName(const String& name);
    // The root for a borrower that shows it but does not own it (the scene engine). Until it
    // is given back, the root cannot be replaced or destroyed through this scene.
    [[nodiscard]] SceneSegment* LendRootSegment();
    void ReturnRootSegment();
    [[nodiscard]] bool IsRootSegmentLent() const;

    [[nodiscard]] std::shared_ptr<RenderContainer> GetContainer() const;

    // ---- Lookup and counts ----------------------------------------------------------------
    [[nodiscard]] SceneSegment* GetSegment(NodeKey key) const;
    [[nodiscard]] bool IsExistSegment(NodeKey key) const;
    [[nodiscard]] unsigned GetSegmentCount() const;
    [[nodiscard]] unsigned GetCount() const;
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;
    // Distinct references with a representation, each counted once.
    [[nodiscard]] unsigned GetRepCount() const;
    [[nodiscard]] unsigned GetBodyCount() const;
    [[nodiscard]] unsigned GetShadingGroupCount() const;
    [[nodiscard]] std::list<String> GetObjectNamesOfShadingGroup(unsigned group) const;

    // ---- Lists ----------------------------------------------------------------------------
    // In key order.
    [[nodiscard]] std::list<SceneSegment*> GetSegments() const;
    // Distinct, in address order.
    [[nodiscard]] std::list<SceneSegmentData*> GetSegmentsData() const;
    [[nodiscard]] std::list<SceneSegmentRef*> GetReferenceSegments() const;
    [[nodiscard]] std::list<RenderObject*> GetObjects() const;
    [[nodiscard]] std::list<RenderObject*> GetVisibleObjects() const;

    // ---- Selection ------------------------------------------------------------------------
    void SelectSegment(NodeKey key);
    void SelectSegment(const SceneSegment* segment);
    // Expects a registered key (lyr_Assert).
    void UnselectSegment(NodeKey key);
    void SelectAllSegments();
    void SelectVisibleViewObjects();
    void UnselectAllSegments();
    [[nodiscard]] bool IsSelected(NodeKey key) const;
    [[nodiscard]] bool IsSelected(const SceneSegment* segment) const;
    [[nodiscard]] std::list<SceneSegment*> GetSelectedSegments() const;
    [[nodiscard]] unsigned GetSelectionSize() const;
    // The selected segments none of whose ancestors is selected, in key order.
    [[nodiscard]] std::list<SceneSegment*> GetMinimumSelectedSegments() const;
    void ShowSelectedSegments();
    void HideSelectedSegments();
    void ReverseSelectedSegmentsState();

    // ---- Drawing (with the calling thread's current context) and box ---------------------
    void Render(unsigned pass, RenderMode mode);
    void OGLDrawShaderGroup(RenderMode mode);
    [[nodiscard]] MbCube GetBoundingBox() const;
    [[nodiscard]] bool IsEmpty() const;
    void RebuildFrustumTree();
    void ReverseNormal();
    void SetViewport(Viewport* viewport);

    [[nodiscard]] MbVector3D GetUpVector() const;
    void SetUpVector(const MbVector3D& up);

    [[nodiscard]] SceneContentPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const SceneContentPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<SceneContentPrivate> m_d;
};

} // namespace LYR
