#pragma once

// The state of one scene, shared by its SceneContent values and pointed to by its segments.
// Internal to the library and its tests.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "rendering/lyr_scenecontent.h"

#include <zyn/values3d.h>

#include <list>
#include <map>
#include <memory>

namespace LYR {

class RenderContainer;
class SceneDescriptor;
class SceneSegment;

// The segments selected as such (descendants drawn selected are only in the container's
// selection). Only registered keys.
class LYR_API GroupSelection
{
public:
    // Expects a container without selection (lyr_Assert).
    explicit GroupSelection(SceneDescriptor* descriptor);
    GroupSelection(const GroupSelection&) = delete;
    GroupSelection& operator=(const GroupSelection&) = delete;
    virtual ~GroupSelection();

    // Expects a registered key (lyr_Assert); false when it was selected already.
    bool Select(NodeKey nodeId);
    // Expects a registered key (lyr_Assert); true when it was selected.
    bool Unselect(NodeKey nodeId);
    [[nodiscard]] bool IsSelected(NodeKey nodeId) const;
    [[nodiscard]] bool IsSelected(const SceneSegment* segment) const;
    void Clear();
    [[nodiscard]] std::list<SceneSegment*> GetSegments() const;
    [[nodiscard]] unsigned GetCount() const;
    // Drops a key without the registration check (a segment leaving the scene).
    void Forget(NodeKey nodeId);

private:
    SceneDescriptor* m_pSceneDescriptor;
    std::map<NodeKey, SceneSegment*> m_selected;
};

class LYR_API SceneDescriptor
{
public:
    SceneDescriptor();
    SceneDescriptor(const SceneDescriptor&) = delete;
    SceneDescriptor& operator=(const SceneDescriptor&) = delete;
    // Segments still registered lose their pointer to it; the container lives on while others
    // hold it.
    ~SceneDescriptor();

    [[nodiscard]] std::shared_ptr<RenderContainer> GetContainer() const;
    [[nodiscard]] bool IsExistEntranceNode(NodeKey key) const;
    // Expects an unregistered key and a segment whose instance data has a reference
    // (lyr_Assert, nothing changed).
    void AddEntranceNode(SceneSegment* pSegment, bool select, unsigned shaderId);
    // Expects a registered key (lyr_Assert); answers the container's removal.
    bool RemoveEntranceNode(SceneSegment* pSegment);
    void SelectSegment(NodeKey key);
    // Expects a registered key (lyr_Assert).
    void UnselectSegment(NodeKey key, bool withDescendants);
    void SelectAll(bool everything);
    void UnselectAll();
    void SetSelectedVisible(bool visible);
    [[nodiscard]] const MbVector3D& GetUpVector() const { return m_upVector; }
    void SetUpVector(const MbVector3D& up) { m_upVector = up; }

    [[nodiscard]] const std::map<NodeKey, SceneSegment*>& GetSegmentMap() const { return m_segmentMap; }
    [[nodiscard]] GroupSelection& GetGroupSelection() { return *m_pSelection; }
    [[nodiscard]] const GroupSelection& GetGroupSelection() const { return *m_pSelection; }

    std::shared_ptr<RenderContainer> m_container;
    int m_shareCount = 1;
    std::map<NodeKey, SceneSegment*> m_segmentMap;
    MbVector3D m_upVector{0.0, 0.0, 1.0};
    std::unique_ptr<GroupSelection> m_pSelection;
    // Shared by every SceneContent of the scene, so that a root replaced through one value is
    // seen by all of them. Cleared when the root is destroyed from outside.
    SceneSegment* m_pRootSegment = nullptr;
    // The root is lent to a borrower that shows it (see SceneContent::LendRootSegment).
    bool m_rootLent = false;
};

class LYR_API SceneContentPrivate
{
public:
    // Leaves the scene; its last user detaches and destroys the root (unless lent), then the
    // descriptor.
    void Release() noexcept;
    // Makes a new, empty root registered with the descriptor.
    void MakeRoot(SceneSegment* root);

    SceneDescriptor* m_pSceneDescriptor = nullptr;
};

} // namespace LYR
