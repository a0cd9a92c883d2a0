/*
 * Builds the back-end tree of essences from records and keeps it linked. The functor fetches a
 * twin from the entity manager and gives it managers, handle and renderer; InitFromCreatedRecord
 * then fills its slots and hangs it below its parent, and OnModification changes links and
 * features later. Relatives are held as handles and features as keys, resolved through the
 * managers at each access, so callers must expect null. On destruction Cleanup has to come before
 * ReleaseResources, because it reaches the neighbours through the managers that ReleaseResources
 * forgets.
 */
#include "render/backend/lyr_internalessence.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/picking/lyr_objectpickermanager_p.h"

#include <algorithm>

namespace LYR {

namespace {

// A node without a meta object counts as no essence, so it is not linked as a child.
bool lyr_IsEssenceClass(const MetaObject* meta)
{
    return meta && meta->IsInherits(&Essence::GetStaticMetaObject());
}

} // namespace

InternalEssence::InternalEssence() : InternalNode(ReadOnly) {}

InternalEssence::~InternalEssence()
{
    // Once ReleaseResources or the entity manager's destructor has cleared the managers, Cleanup
    // touches no other object and only resets fields.
    try {
        Cleanup();
    } catch (...) {
        // Nothing leaves a destructor; a broken tree only leaves stale handles behind.
    }
}

void InternalEssence::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<EssenceData>>(record);
    if (!created)
        return;
    const NodeKey ownKey = GetNodeKey();
    // The slot is taken under the essence's own key, the same key Cleanup later releases it by.
    if (m_pNodeManagers)
        m_worldTransformHandle = m_pNodeManagers->GetWorldTransformManager()->GetOrCreateHandle(ownKey);
    m_localBoundingVolume = std::make_shared<Sphere>(ownKey);
    m_worldBoundingVolume = std::make_shared<Sphere>(ownKey);
    m_worldBoundingVolumeWithChildren = std::make_shared<Sphere>(ownKey);
    // Emptied before the feature list is read, so only this record's features count. If the list
    // holds two transforms, the later one wins.
    m_transformKey = NodeKey();
    m_geometryRepKey = NodeKey();
    m_objectPickerKey = NodeKey();
    for (const NodeKeyClass& feature : created->m_data.m_features)
        AddComponent(feature.first, feature.second);
    const NodeKey parentKey = created->m_data.m_parentEssenceKey;
    // SetParentHandle asserts the managers, hence the test above. A parent that is not there yet
    // can make the link from its side, when a KindPropertyNodeAdded record makes it call
    // AddChildHandle.
    if (!parentKey.IsNull() && m_pNodeManagers)
        SetParentHandle(m_pNodeManagers->GetEntityManager()->LookupHandle(parentKey));
}

void InternalEssence::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (!record)
        return;
    switch (record->GetKind()) {
    case KindPropertyNodeAdded:
        if (const auto added = lyr_RecordCast<PropNAddedModification>(record)) {
            if (lyr_IsEssenceClass(added->GetAddedMetaObject()) && m_pNodeManagers)
                AddChildHandle(m_pNodeManagers->GetEntityManager()->LookupHandle(added->GetAddedNodeKey()));
        }
        break;
    case KindPropertyNodeRemoved:
        if (const auto removed = lyr_RecordCast<PropNRemovedModification>(record)) {
            if (lyr_IsEssenceClass(removed->GetRemovedMetaObject()) && m_pNodeManagers)
                RemoveChildHandle(m_pNodeManagers->GetEntityManager()->LookupHandle(removed->GetRemovedNodeKey()));
        }
        break;
    case KindComponentAdded:
        if (const auto added = lyr_RecordCast<ComponentAddedModify>(record))
            AddComponent(added->GetComponentKey(), added->GetComponentMetaObject());
        break;
    case KindComponentRemoved:
        if (const auto removed = lyr_RecordCast<ComponentRemovedModify>(record))
            RemoveComponent(removed->GetComponentKey());
        break;
    default:
        break;
    }
    // Kinds without a case above come here too, so a change that only the base class handles still
    // marks the renderer.
    MarkDirty(kDirtyAll);
    InternalNode::OnModification(record);
}

InternalEssence* InternalEssence::GetParent() const
{
    if (!m_pNodeManagers || m_parentHandle == 0)
        return nullptr;
    return m_pNodeManagers->GetEntityManager()->GetData(m_parentHandle);
}

std::vector<InternalEssence*> InternalEssence::GetChildren() const
{
    std::vector<InternalEssence*> children;
    if (!m_pNodeManagers)
        return children;
    children.reserve(m_childHandles.size());
    EntityManager* entities = m_pNodeManagers->GetEntityManager();
    for (const Handle handle : m_childHandles) {
        if (InternalEssence* child = entities->GetData(handle))
            children.push_back(child);
    }
    return children;
}

MbMatrix3D* InternalEssence::GetWorldTransform() const
{
    if (!m_pNodeManagers || m_worldTransformHandle == 0)
        return nullptr;
    return m_pNodeManagers->GetWorldTransformManager()->GetData(m_worldTransformHandle);
}

InternalTransform* InternalEssence::GetTransform() const
{
    if (!m_pNodeManagers || m_transformKey.IsNull())
        return nullptr;
    // Only the key is stored when a feature is added, so its twin may be created later; the
    // getters find it from then on.
    return m_pNodeManagers->GetTransformManager()->LookupResource(m_transformKey);
}

InternalGeometryRep* InternalEssence::GetGeometryRep() const
{
    if (!m_pNodeManagers || m_geometryRepKey.IsNull())
        return nullptr;
    return m_pNodeManagers->GetGeometryRepManager()->LookupResource(m_geometryRepKey);
}

InternalObjectPicker* InternalEssence::GetObjectPicker() const
{
    if (!m_pNodeManagers || m_objectPickerKey.IsNull())
        return nullptr;
    return m_pNodeManagers->GetObjectPickerManager()->LookupResource(m_objectPickerKey);
}

void InternalEssence::SetParentHandle(Handle handle)
{
    LYR_ASSERT(m_pNodeManagers);
    EntityManager* entities = m_pNodeManagers->GetEntityManager();
    // Leaving comes before joining. With an unchanged handle the old list is not touched, so the
    // essence keeps its position among its siblings.
    if (m_parentHandle != 0 && m_parentHandle != handle) {
        if (InternalEssence* old = entities->GetData(m_parentHandle))
            old->RemoveChildHandle(m_handle);
    }
    m_parentHandle = handle;
    // Without a handle of its own the essence cannot be listed, so only its side of the link is
    // recorded.
    if (handle == 0 || m_handle == 0)
        return;
    if (InternalEssence* parent = entities->GetData(handle)) {
        // The list is edited directly, as AddChildHandle would only look this essence up again.
        // The search matters when AddChildHandle is the caller, since it has already listed the
        // handle.
        std::vector<Handle>& siblings = parent->m_childHandles;
        if (std::find(siblings.begin(), siblings.end(), m_handle) == siblings.end())
            siblings.push_back(m_handle);
    }
}

void InternalEssence::AddChildHandle(Handle handle)
{
    if (handle == 0 || std::find(m_childHandles.begin(), m_childHandles.end(), handle) != m_childHandles.end())
        return;
    // Listed first, so that SetParentHandle finds the entry and adds no second one. Moving child 5
    // from parent 2 to parent 3: 3 lists 5, then the child leaves 2's list, stores 3 as its parent
    // and finds itself already listed.
    m_childHandles.push_back(handle);
    if (!m_pNodeManagers)
        return;
    if (InternalEssence* child = m_pNodeManagers->GetEntityManager()->GetData(handle)) {
        // The child may still hang below an earlier parent.
        if (child->m_parentHandle != m_handle)
            child->SetParentHandle(m_handle);
    }
}

void InternalEssence::RemoveChildHandle(Handle handle)
{
    // Only this side of the link changes. The child's m_parentHandle is left alone, which lets
    // SetParentHandle call this on the old parent and then set the field itself.
    const auto it = std::find(m_childHandles.begin(), m_childHandles.end(), handle);
    if (it != m_childHandles.end())
        m_childHandles.erase(it);
}

void InternalEssence::AddComponent(NodeKey key, const MetaObject* meta)
{
    if (!meta)
        return;
    // Each slot holds one key, so a second feature of the same kind replaces the first.
    if (meta->IsInherits(&Transform::GetStaticMetaObject())) {
        m_transformKey = key;
    } else if (meta->IsInherits(&GeometryRep::GetStaticMetaObject())) {
        m_geometryRepKey = key;
        m_geometryChanged = true;
    } else if (meta->IsInherits(&ObjectPickerFeature::GetStaticMetaObject())) {
        m_objectPickerKey = key;
    }
}

void InternalEssence::RemoveComponent(NodeKey key)
{
    // A null key would match every empty slot, and an empty representation slot would then wrongly
    // report a geometry change.
    if (key.IsNull())
        return;
    // Slots are matched by key, not by type: if transform A was replaced by B, a later removal of
    // A matches nothing and B stays.
    if (m_transformKey == key)
        m_transformKey = NodeKey();
    if (m_geometryRepKey == key) {
        m_geometryRepKey = NodeKey();
        m_geometryChanged = true;
    }
    if (m_objectPickerKey == key)
        m_objectPickerKey = NodeKey();
}

void InternalEssence::Cleanup()
{
    if (m_pNodeManagers) {
        EntityManager* entities = m_pNodeManagers->GetEntityManager();
        // The neighbours are unlinked first, while the handles that lead to them still exist;
        // ResetFields wipes those at the end.
        if (InternalEssence* parent = m_parentHandle != 0 ? entities->GetData(m_parentHandle) : nullptr)
            parent->RemoveChildHandle(m_handle);
        // The child's field is cleared directly. SetParentHandle(0) would call RemoveChildHandle
        // on this essence and erase from the list this loop is walking.
        for (const Handle handle : m_childHandles) {
            if (InternalEssence* child = entities->GetData(handle)) {
                // A child that has already moved to another parent keeps it.
                if (child->m_parentHandle == m_handle)
                    child->m_parentHandle = 0;
            }
        }
        if (m_worldTransformHandle != 0)
            m_pNodeManagers->GetWorldTransformManager()->Release(GetNodeKey());
    }
    // After this a second Cleanup finds no parent, children or transform slot, so running it
    // again, as the destructor may, does no harm.
    ResetFields();
}

void InternalEssence::ReleaseResources()
{
    ResetFields();
    m_pNodeManagers = nullptr;
}

void InternalEssence::ResetFields()
{
    // m_handle and the managers are not reset here; Create sets both again when it hands out the
    // twin.
    m_parentHandle = 0;
    m_childHandles.clear();
    m_worldTransformHandle = 0;
    m_localBoundingVolume.reset();
    m_worldBoundingVolume.reset();
    m_worldBoundingVolumeWithChildren.reset();
    m_transformKey = NodeKey();
    m_geometryRepKey = NodeKey();
    m_objectPickerKey = NodeKey();
    m_geometryChanged = false;
    SetEnabled(false);
}

// ---- RenderEntityFunctor -----------------------------------------------------------------

RenderEntityFunctor::RenderEntityFunctor(AbsRenderer* renderer, NodeManagers* managers)
    : m_pRenderer(renderer), m_pNodeManagers(managers)
{
}

RenderEntityFunctor::~RenderEntityFunctor() = default;

InternalNodeBasic* RenderEntityFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    if (!record)
        return nullptr;
    EntityManager* entities = m_pNodeManagers->GetEntityManager();
    const Handle handle = entities->GetOrCreateHandle(record->GetSubjectKey());
    InternalEssence* essence = entities->GetData(handle);
    if (!essence)
        return nullptr;
    // The record's data is not applied here. Managers and handle must be in place before
    // InitFromCreatedRecord, which needs them for the transform slot and the parent link.
    essence->SetNodeManagers(m_pNodeManagers);
    essence->SetHandle(handle);
    essence->SetRenderer(m_pRenderer);
    return essence;
}

InternalNodeBasic* RenderEntityFunctor::Lookup(NodeKey key)
{
    return m_pNodeManagers->GetEntityManager()->LookupResource(key);
}

void RenderEntityFunctor::Destroy(NodeKey key)
{
    EntityManager* entities = m_pNodeManagers->GetEntityManager();
    // Cleanup needs the managers to unlink the neighbours and free the matrix. Release then clears
    // the managers and gives up the slot, so the two calls cannot be swapped.
    if (InternalEssence* essence = entities->LookupResource(key))
        essence->Cleanup();
    entities->Release(key);
}

} // namespace LYR
