/*
 * Keeps the registry of a scene's segments and two selections in step, and manages the lifetime of
 * the shared scene. The group selection holds the segments picked as such, while the container's
 * selection also holds their descendants for drawing; the descriptor's methods update both. A
 * segment must be registered before it can be selected, and leaves the selection when it is
 * removed. The last Release detaches the root while the descriptor is still alive and deletes the
 * descriptor at the end.
 */
#include "rendering/lyr_scenecontentprivate.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scenesegment_p.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"

// The kernel's null, kept in the registration check so that its failure reads as documented.
#define V_NULL nullptr

namespace LYR {

// ---- GroupSelection ---------------------------------------------------------------------------

GroupSelection::GroupSelection(SceneDescriptor* descriptor) : m_pSceneDescriptor(descriptor)
{
    // The group selection starts empty, so the container must too, or the two would disagree from
    // the start.
    LYR_ASSERT(m_pSceneDescriptor->GetContainer()->GetSelectionCount() == 0);
}

GroupSelection::~GroupSelection() = default;

bool GroupSelection::Select(NodeKey nodeId)
{
    LYR_ASSERT(m_pSceneDescriptor->IsExistEntranceNode(nodeId));
    // The assertion makes the lookup with at() sure to succeed. An entry already present is kept,
    // and the result is then false.
    return m_selected.emplace(nodeId, m_pSceneDescriptor->m_segmentMap.at(nodeId)).second;
}

bool GroupSelection::Unselect(NodeKey nodeId)
{
    LYR_ASSERT(m_pSceneDescriptor->IsExistEntranceNode(nodeId));
    return m_selected.erase(nodeId) != 0;
}

bool GroupSelection::IsSelected(NodeKey nodeId) const
{
    return m_selected.count(nodeId) != 0;
}

bool GroupSelection::IsSelected(const SceneSegment* segment) const
{
    return segment && IsSelected(segment->GetUniqueKey());
}

void GroupSelection::Clear()
{
    m_selected.clear();
}

std::list<SceneSegment*> GroupSelection::GetSegments() const
{
    std::list<SceneSegment*> segments;
    for (const auto& entry : m_selected)
        segments.push_back(entry.second);
    return segments;
}

unsigned GroupSelection::GetCount() const
{
    return static_cast<unsigned>(m_selected.size());
}

void GroupSelection::Forget(NodeKey nodeId)
{
    m_selected.erase(nodeId);
}

// ---- SceneDescriptor --------------------------------------------------------------------------

SceneDescriptor::SceneDescriptor() : m_container(std::make_shared<RenderContainer>())
{
    // Made in the constructor body because GroupSelection asks this descriptor for its container,
    // which must already be there.
    m_pSelection = std::make_unique<GroupSelection>(this);
}

SceneDescriptor::~SceneDescriptor()
{
    // Segments registered outside the root's tree must not reach this descriptor again.
    for (const auto& entry : m_segmentMap)
        entry.second->lyr_d().m_pSceneDescriptor = nullptr;
}

std::shared_ptr<RenderContainer> SceneDescriptor::GetContainer() const
{
    return m_container;
}

bool SceneDescriptor::IsExistEntranceNode(NodeKey key) const
{
    return m_segmentMap.count(key) != 0;
}

void SceneDescriptor::AddEntranceNode(SceneSegment* pSegment, bool select, unsigned shaderId)
{
    LYR_ASSERT(!IsExistEntranceNode(pSegment->GetUniqueKey()));
    SceneSegmentData* pData = pSegment->GetSegmentData();
    SceneSegmentRef* pRef = pData ? pData->GetDataReference() : nullptr;
    LYR_ASSERT(pRef != V_NULL);
    // Registration comes before the view object and the selection: SelectSegment ignores a key
    // that is not in the map.
    m_segmentMap.emplace(pSegment->GetUniqueKey(), pSegment);
    // Without a loaded representation the segment is only registered; the select flag then has no
    // effect.
    if (pSegment->IsIndependentCreationObject3D() && pRef->IsLoadedRep()) {
        pSegment->CreateViewObject3D(shaderId);
        if (select)
            SelectSegment(pSegment->GetUniqueKey());
    }
}

bool SceneDescriptor::RemoveEntranceNode(SceneSegment* pSegment)
{
    const NodeKey key = pSegment->GetUniqueKey();
    auto it = m_segmentMap.find(key);
    LYR_ASSERT(it != m_segmentMap.end());
    // The selection holds raw segment pointers, so the key is dropped there before the segment
    // leaves the registry.
    m_pSelection->Forget(key);
    m_segmentMap.erase(it);
    return m_container->RemoveViewObject(key);
}

void SceneDescriptor::SelectSegment(NodeKey key)
{
    auto it = m_segmentMap.find(key);
    if (it == m_segmentMap.end())
        return;
    // Only the segment itself enters the group selection. For a segment with three descendants
    // that have view objects, the group count rises by 1 while the container is asked to select
    // four keys. An unknown key has been ignored above, whereas UnselectSegment asserts.
    m_pSelection->Select(key);
    m_container->SetSelectObject(key, false);
    SceneSegment* segment = it->second;
    if (!segment->HasSegments())
        return;
    for (SceneSegment* descendant : segment->GetSubSegmets())
        if (descendant->HasViewObject3D())
            m_container->SetSelectObject(descendant->GetUniqueKey(), false);
}

void SceneDescriptor::UnselectSegment(NodeKey key, bool withDescendants)
{
    auto iEntrance = m_segmentMap.find(key);
    LYR_ASSERT(iEntrance != m_segmentMap.end());
    m_pSelection->Unselect(key);
    m_container->UnselectObject(key);
    SceneSegment* segment = iEntrance->second;
    if (!withDescendants || !segment->HasSegments())
        return;
    for (SceneSegment* descendant : segment->GetSubSegmets())
        m_container->UnselectObject(descendant->GetUniqueKey());
}

void SceneDescriptor::SelectAll(bool everything)
{
    // The container decides what gets selected; the group selection is then emptied and rebuilt
    // from that result, so this call must come first.
    m_container->SelectAll(everything);
    m_pSelection->Clear();
    // Objects that someone put into the container directly are not segments of this scene.
    for (const auto& entry : *m_container->GetSelection())
        if (IsExistEntranceNode(entry.first))
            m_pSelection->Select(entry.first);
}

void SceneDescriptor::UnselectAll()
{
    m_pSelection->Clear();
    m_container->UnselectAll();
}

void SceneDescriptor::SetSelectedVisible(bool visible)
{
    // Uses the container's selection, so descendants of a selected segment are shown or hidden
    // with it.
    for (const auto& entry : *m_container->GetSelection())
        entry.second->SetVisible(visible);
}

// ---- SceneContentPrivate ----------------------------------------------------------------------

void SceneContentPrivate::Release() noexcept
{
    SceneDescriptor* descriptor = m_pSceneDescriptor;
    // Cleared at once, so a second Release on the same object finds null and does nothing.
    m_pSceneDescriptor = nullptr;
    // With two users the count falls to 1 and the scene stays; only the fall to 0 goes on to
    // destroy it.
    if (!descriptor || --descriptor->m_shareCount > 0)
        return;
    SceneSegment* root = descriptor->m_pRootSegment;
    descriptor->m_pRootSegment = nullptr;
    try {
        if (root) {
            // The root is detached in both cases, lent or not, and before the descriptor it points
            // to is deleted.
            root->DoSegmentAlone();
            // A lent root belongs to its borrower's tree now; out of the scene it no longer
            // reaches the descriptor.
            if (!descriptor->m_rootLent)
                delete root;
        }
    } catch (...) {
        // Nothing leaves a destructor.
    }
    // Reached after a caught exception too; the destructor then clears the back pointers of
    // segments still registered.
    delete descriptor;
}

void SceneContentPrivate::MakeRoot(SceneSegment* root)
{
    // The cast picks the constructor that takes a parent node; a bare nullptr could fit other
    // pointer overloads.
    if (!root)
        root = new SceneSegment(static_cast<Node*>(nullptr));
    // Overwrites the pointer without deleting a former root, so callers must have dealt with that
    // one. It is set before the segment receives the descriptor, so the scene already names its
    // root at that moment.
    m_pSceneDescriptor->m_pRootSegment = root;
    root->SetSceneDescriptor(m_pSceneDescriptor);
}

} // namespace LYR

#undef V_NULL
