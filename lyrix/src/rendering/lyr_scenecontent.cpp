/*
 * Hands out one shared scene through light value objects: copying a SceneContent copies a pointer
 * and raises the share count in the descriptor, so a change made through one copy shows in the
 * others. Most methods forward to one of three sources: the descriptor's segment map, its render
 * container or the root segment. Selection calls go through the descriptor, which keeps the group
 * selection and the container's selection together. Root changes are refused while the root is
 * lent, and a root taken out or replaced is followed by a new one from MakeRoot.
 */
#include "rendering/lyr_scenecontent.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "graphics/lyr_bvhtree.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "rendering/lyr_scenecontentprivate.h"

#include <set>

namespace LYR {

namespace {

// The distinct references of the registered segments.
std::set<SceneSegmentRef*> lyr_SceneReferences(const SceneDescriptor& descriptor)
{
    // Several segments can share one reference, so a set keeps it once: three segments that show
    // the same reference give one entry. Segments without data, or whose data has no reference,
    // are passed over.
    std::set<SceneSegmentRef*> refs;
    for (const auto& entry : descriptor.m_segmentMap)
        if (SceneSegmentData* data = entry.second->GetSegmentData())
            if (SceneSegmentRef* ref = data->GetDataReference())
                refs.insert(ref);
    return refs;
}

} // namespace

// The null root makes MakeRoot create an empty segment.
SceneContent::SceneContent() : SceneContent(nullptr) {}

SceneContent::SceneContent(SceneSegment* root) : m_d(new SceneContentPrivate)
{
    // The descriptor starts with a share count of 1, which stands for this value, so nothing is
    // added here. It must exist before MakeRoot, which stores the root in it.
    m_d->m_pSceneDescriptor = new SceneDescriptor;
    m_d->MakeRoot(root);
}

SceneContent::SceneContent(const SceneContent& other) : m_d(new SceneContentPrivate)
{
    // Root, selection and container are shared, not duplicated: after copying a lone value the
    // count is 2.
    m_d->m_pSceneDescriptor = other.m_d->m_pSceneDescriptor;
    ++m_d->m_pSceneDescriptor->m_shareCount;
}

SceneContent& SceneContent::operator=(const SceneContent& other)
{
    // Values of the same scene have nothing to exchange. For self-assignment the early return is
    // vital: Release would null the very pointer that is read next.
    if (this == &other || m_d->m_pSceneDescriptor == other.m_d->m_pSceneDescriptor)
        return *this;
    const SceneContentPrivate& d = *m_d;
    // The last user would destroy a root its borrower still shows.
    LYR_ASSERT(!(d.m_pSceneDescriptor->m_shareCount == 1 && d.m_pSceneDescriptor->m_rootLent));
    // The old scene is left only after the assertion above, so a refused assignment changes
    // neither scene nor count.
    m_d->Release();
    m_d->m_pSceneDescriptor = other.m_d->m_pSceneDescriptor;
    ++m_d->m_pSceneDescriptor->m_shareCount;
    return *this;
}

bool SceneContent::operator==(const SceneContent& other) const
{
    // Compares the identity of the scene, not its content: two separately built empty scenes are
    // unequal.
    return this == &other || m_d->m_pSceneDescriptor == other.m_d->m_pSceneDescriptor;
}

SceneContent::~SceneContent()
{
    m_d->Release();
}

void SceneContent::Clear()
{
    *this = SceneContent();
}

// ---- Root -------------------------------------------------------------------------------------

SceneSegment* SceneContent::GetRootSegment() const
{
    // May be null, since the descriptor's pointer is cleared when the root is destroyed from
    // outside; the callers in this class test for it.
    return m_d->m_pSceneDescriptor->m_pRootSegment;
}

SceneSegment* SceneContent::DetachRootSegment()
{
    const SceneContentPrivate& d = *m_d;
    LYR_ASSERT(!d.m_pSceneDescriptor->m_rootLent);
    SceneSegment* old = d.m_pSceneDescriptor->m_pRootSegment;
    // The scene stops naming the segment before it is detached, so nothing reached during
    // DoSegmentAlone finds it as the root.
    d.m_pSceneDescriptor->m_pRootSegment = nullptr;
    if (old)
        old->DoSegmentAlone();
    // The scene gets an empty root at once. The caller now owns the old one, which may be null.
    m_d->MakeRoot(nullptr);
    return old;
}

void SceneContent::ReplaceRootSegment(SceneSegment* root)
{
    const SceneContentPrivate& d = *m_d;
    LYR_ASSERT(!d.m_pSceneDescriptor->m_rootLent);
    SceneSegment* old = d.m_pSceneDescriptor->m_pRootSegment;
    // Putting the current root in again must do nothing, or it would be deleted and then
    // installed. With no current root, a null argument still goes on, and MakeRoot supplies an
    // empty segment.
    if (old && old == root)
        return;
    // Cleared before the delete, so that the descriptor does not name a segment under destruction.
    d.m_pSceneDescriptor->m_pRootSegment = nullptr;
    delete old;
    m_d->MakeRoot(root);
}

void SceneContent::SetRootSegmentName(const String& name)
{
    if (SceneSegment* root = GetRootSegment())
        root->SetDataName(name);
}

SceneSegment* SceneContent::LendRootSegment()
{
    // A flag on the shared descriptor, so the loan holds for every value of the scene. It does not
    // count: after two loans a single ReturnRootSegment ends both.
    m_d->m_pSceneDescriptor->m_rootLent = true;
    return GetRootSegment();
}

void SceneContent::ReturnRootSegment()
{
    m_d->m_pSceneDescriptor->m_rootLent = false;
}

bool SceneContent::IsRootSegmentLent() const
{
    return m_d->m_pSceneDescriptor->m_rootLent;
}

std::shared_ptr<RenderContainer> SceneContent::GetContainer() const
{
    return m_d->m_pSceneDescriptor->GetContainer();
}

// ---- Lookup and counts ------------------------------------------------------------------------

SceneSegment* SceneContent::GetSegment(NodeKey key) const
{
    const auto& map = m_d->m_pSceneDescriptor->m_segmentMap;
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

bool SceneContent::IsExistSegment(NodeKey key) const
{
    return m_d->m_pSceneDescriptor->IsExistEntranceNode(key);
}

unsigned SceneContent::GetSegmentCount() const
{
    return static_cast<unsigned>(m_d->m_pSceneDescriptor->m_segmentMap.size());
}

unsigned SceneContent::GetCount() const
{
    // Counts the container's view objects, not segments. The number can be below GetSegmentCount,
    // because registering a segment creates a view object only under certain conditions.
    return GetContainer()->GetSize();
}

unsigned SceneContent::GetFaceCount() const
{
    // Face, vertex and material figures are asked of the root segment; a scene without a root
    // answers 0, or an empty set.
    const SceneSegment* root = GetRootSegment();
    return root ? root->GetFaceCount() : 0;
}

unsigned SceneContent::GetVertexCount() const
{
    const SceneSegment* root = GetRootSegment();
    return root ? root->GetVertexCount() : 0;
}

unsigned SceneContent::GetMaterialCount() const
{
    const SceneSegment* root = GetRootSegment();
    return root ? root->GetMaterialCount() : 0;
}

std::set<Material*> SceneContent::GetMaterials() const
{
    const SceneSegment* root = GetRootSegment();
    return root ? root->GetMaterials() : std::set<Material*>();
}

unsigned SceneContent::GetRepCount() const
{
    unsigned count = 0;
    for (SceneSegmentRef* ref : lyr_SceneReferences(*m_d->m_pSceneDescriptor))
        if (ref->IsHasRep())
            ++count;
    return count;
}

unsigned SceneContent::GetBodyCount() const
{
    unsigned count = 0;
    // Sums over distinct references, not over segments: a reference with 3 geometries used by four
    // segments and another with 2 used once give 5, not 14.
    for (SceneSegmentRef* ref : lyr_SceneReferences(*m_d->m_pSceneDescriptor))
        if (ref->IsHasRep())
            count += ref->GetGeometryCount();
    return count;
}

unsigned SceneContent::GetShadingGroupCount() const
{
    return GetContainer()->GetShaderGroupCount();
}

std::list<String> SceneContent::GetObjectNamesOfShadingGroup(unsigned group) const
{
    return GetContainer()->GetObjectNamesOfShaderGroup(group);
}

// ---- Lists ------------------------------------------------------------------------------------

std::list<SceneSegment*> SceneContent::GetSegments() const
{
    std::list<SceneSegment*> segments;
    for (const auto& entry : m_d->m_pSceneDescriptor->m_segmentMap)
        segments.push_back(entry.second);
    return segments;
}

std::list<SceneSegmentData*> SceneContent::GetSegmentsData() const
{
    // Segments may share instance data; the set drops the repeats before the list is made.
    std::set<SceneSegmentData*> data;
    for (const auto& entry : m_d->m_pSceneDescriptor->m_segmentMap)
        if (SceneSegmentData* d = entry.second->GetSegmentData())
            data.insert(d);
    return {data.begin(), data.end()};
}

std::list<SceneSegmentRef*> SceneContent::GetReferenceSegments() const
{
    const std::set<SceneSegmentRef*> refs = lyr_SceneReferences(*m_d->m_pSceneDescriptor);
    return {refs.begin(), refs.end()};
}

std::list<RenderObject*> SceneContent::GetObjects() const
{
    return GetContainer()->GetObjects();
}

std::list<RenderObject*> SceneContent::GetVisibleObjects() const
{
    return GetContainer()->GetVisibleObjects();
}

// ---- Selection --------------------------------------------------------------------------------

void SceneContent::SelectSegment(NodeKey key)
{
    m_d->m_pSceneDescriptor->SelectSegment(key);
}

void SceneContent::SelectSegment(const SceneSegment* segment)
{
    if (segment)
        m_d->m_pSceneDescriptor->SelectSegment(segment->GetUniqueKey());
}

void SceneContent::UnselectSegment(NodeKey key)
{
    // Descendants are included because SelectSegment marks them in the container as well.
    m_d->m_pSceneDescriptor->UnselectSegment(key, true);
}

void SceneContent::SelectAllSegments()
{
    m_d->m_pSceneDescriptor->SelectAll(true);
}

void SceneContent::SelectVisibleViewObjects()
{
    m_d->m_pSceneDescriptor->SelectAll(false);
}

void SceneContent::UnselectAllSegments()
{
    m_d->m_pSceneDescriptor->UnselectAll();
}

bool SceneContent::IsSelected(NodeKey key) const
{
    return m_d->m_pSceneDescriptor->GetGroupSelection().IsSelected(key);
}

bool SceneContent::IsSelected(const SceneSegment* segment) const
{
    return m_d->m_pSceneDescriptor->GetGroupSelection().IsSelected(segment);
}

std::list<SceneSegment*> SceneContent::GetSelectedSegments() const
{
    return m_d->m_pSceneDescriptor->GetGroupSelection().GetSegments();
}

unsigned SceneContent::GetSelectionSize() const
{
    return m_d->m_pSceneDescriptor->GetGroupSelection().GetCount();
}

std::list<SceneSegment*> SceneContent::GetMinimumSelectedSegments() const
{
    // Reduces the selection to its topmost segments, so that an operation on whole subtrees meets
    // no segment twice. If A, its child B and an unrelated C are selected, the result is A and C.
    const GroupSelection& selection = m_d->m_pSceneDescriptor->GetGroupSelection();
    std::list<SceneSegment*> result;
    for (SceneSegment* segment : selection.GetSegments()) {
        bool underSelected = false;
        for (SceneSegment* ancestor : segment->GetAncestorsSegment())
            if (selection.IsSelected(ancestor)) {
                // One selected ancestor at any height is enough, so the search stops here.
                underSelected = true;
                break;
            }
        if (!underSelected)
            result.push_back(segment);
    }
    return result;
}

void SceneContent::ShowSelectedSegments()
{
    m_d->m_pSceneDescriptor->SetSelectedVisible(true);
}

void SceneContent::HideSelectedSegments()
{
    m_d->m_pSceneDescriptor->SetSelectedVisible(false);
}

void SceneContent::ReverseSelectedSegmentsState()
{
    // Walks the container's selection, which also holds descendants drawn as selected. Each object
    // is flipped by itself: one shown and one hidden object change places rather than becoming
    // alike.
    for (const auto& entry : *GetContainer()->GetSelection())
        entry.second->SetVisible(!entry.second->IsVisible());
}

// ---- Drawing and box --------------------------------------------------------------------------

void SceneContent::Render(unsigned pass, RenderMode mode)
{
    GetContainer()->DoRender(pass, mode, nullptr);
}

void SceneContent::OGLDrawShaderGroup(RenderMode mode)
{
    GetContainer()->DoRenderShaderGroup(mode, nullptr);
}

MbCube SceneContent::GetBoundingBox() const
{
    return GetContainer()->GetBoundingBox(false);
}

bool SceneContent::IsEmpty() const
{
    const SceneSegment* root = GetRootSegment();
    // A scene whose root has child segments is not empty, even if none of them has a view object
    // yet.
    return GetContainer()->IsEmpty() && (!root || !root->HasSegments());
}

void SceneContent::RebuildFrustumTree()
{
    const std::shared_ptr<RenderContainer> container = GetContainer();
    // The old tree goes first and in either case, so with frustum culling switched off the
    // container is left without one.
    container->UnlinkSpacePartitioning();
    if (!GlobalFlags::IsFrustumCulling())
        return;
    auto tree = std::make_shared<BVHTree>(container);
    tree->SetTreeDepth(0);
    // The tree is built completely before it is linked and its use switched on, so the container
    // is not given an unfinished tree.
    tree->BuildSpatialSplit();
    container->SetLinkSpatialSplit(tree);
    container->SetSpatialSplitUsage(true);
}

void SceneContent::ReverseNormal()
{
    if (SceneSegment* root = GetRootSegment())
        root->ReverseNormalsOfSegment();
}

void SceneContent::SetViewport(Viewport* viewport)
{
    GetContainer()->SetViewport(viewport);
}

MbVector3D SceneContent::GetUpVector() const
{
    return m_d->m_pSceneDescriptor->GetUpVector();
}

void SceneContent::SetUpVector(const MbVector3D& up)
{
    m_d->m_pSceneDescriptor->SetUpVector(up);
}

} // namespace LYR
