/*
 * Keeps a component's back-end twins in step with the front-end nodes. Creation records arrive
 * through OnNodeCreated or SetRoot and destruction records through OnNodeDestroyed; the node's
 * class selects the maps, which make, look up or destroy the twin by its key. With an arbiter set,
 * a new twin is also made an observer, and a read-write twin is entered in the scene tables. The
 * public class adds no state of its own: maps, root key and manager live in the private part
 * behind lyr_d().
 */
#include "corelib/engine/lyr_abslyrixcomponent.h"

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_modificationmaster.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/visual/lyr_lyrixmanager.h"

#include <exception>
#include <string>

namespace LYR {

// In these three interfaces the destructor is the only virtual function that is not pure, so
// compilers that follow the key-function rule emit the vtables here.
InternalNodeMaps::~InternalNodeMaps() = default;
QBackendNodeFactory::~QBackendNodeFactory() = default;
LyrixWorkProviderInterface::~LyrixWorkProviderInterface() = default;

// ---- AbsLyrixComponentPrivate ----------------------------------------------------------

AbsLyrixComponentPrivate::AbsLyrixComponentPrivate() = default;
AbsLyrixComponentPrivate::~AbsLyrixComponentPrivate() = default;
void AbsLyrixComponentPrivate::SimulationStopped() {}

InternalNodeMaps* AbsLyrixComponentPrivate::FindMaps(const MetaObject* meta) const
{
    for (; meta; meta = meta->GetSuperClass()) {
        const auto it = m_nodeMaps.find(meta);
        if (it != m_nodeMaps.end())
            return it->second.get();
    }
    return nullptr;
}

InternalNodeBasic* AbsLyrixComponentPrivate::CreateBackendNode(const std::shared_ptr<SceneModification>& record)
{
    const std::shared_ptr<NCreatedModificationBasic> created = lyr_RecordCast<NCreatedModificationBasic>(record);
    if (!created)
        return nullptr;
    InternalNodeMaps* maps = FindMaps(created->GetNodeMetaObject());
    if (!maps)
        return nullptr;
    const NodeKey key = record->GetSubjectKey();
    // If a key comes twice, say from SetRoot and then OnNodeCreated, the first twin is returned
    // unchanged and is not registered again.
    if (InternalNodeBasic* existing = maps->Lookup(key))
        return existing;
    InternalNodeBasic* node = maps->Create(record);
    if (!node)
        return nullptr;
    // Key and enabled state are set first so that the twin's own initialisation can rely on them;
    // it is registered as an observer only after that, when it is complete.
    node->SetNodeKey(key);
    node->SetEnabled(created->IsNodeEnabled());
    node->InitFromCreatedRecord(record);
    if (m_pArbiter) {
        m_pArbiter->AddObserver(&node->lyr_d(), key, KindAll);
        if (node->lyr_d().m_mode == InternalNodeBasic::ReadWrite)
            if (SceneNodeTables* tables = m_pArbiter->GetSceneTables())
                tables->RegisterBackEnd(&node->lyr_d(), key);
    }
    return node;
}

void AbsLyrixComponentPrivate::OnNodeCreated(const std::shared_ptr<SceneModification>& record)
{
    CreateBackendNode(record);
}

void AbsLyrixComponentPrivate::OnNodeDestroyed(const std::shared_ptr<SceneModification>& record)
{
    const std::shared_ptr<NDestroyedModification> destroyed = lyr_RecordCast<NDestroyedModification>(record);
    if (!destroyed)
        return;
    // An entry carries the class beside the key, so the maps are found without touching the
    // front-end node.
    for (const NodeKeyClass& entry : destroyed->GetDestroyedNodes()) {
        InternalNodeMaps* maps = FindMaps(entry.second);
        if (!maps)
            continue;
        InternalNodeBasic* node = maps->Lookup(entry.first);
        if (!node)
            continue;
        if (m_pArbiter) {
            // Both registrations are undone before Destroy, since they are matched by the address
            // of the twin's private part. The mode must still be what it was at creation, or the
            // table entry is not removed.
            m_pArbiter->RemoveObserver(&node->lyr_d(), entry.first);
            if (node->lyr_d().m_mode == InternalNodeBasic::ReadWrite)
                if (SceneNodeTables* tables = m_pArbiter->GetSceneTables())
                    tables->UnregisterBackEnd(&node->lyr_d(), entry.first);
        }
        maps->Destroy(entry.first);
    }
}

std::vector<std::shared_ptr<LyrixWork>> AbsLyrixComponentPrivate::CollectWorks(std::int64_t time)
{
    // Forwards to the public virtual, so a component contributes works by overriding
    // WorksToExecute alone.
    return lyr_p().WorksToExecute(time);
}

void AbsLyrixComponentPrivate::SetRoot(Node* root,
                                       const std::vector<std::shared_ptr<NCreatedModificationBasic>>& records)
{
    if (root == m_pRootNode)
        return;
    // Root and key are stored before the twins are made, so GetTopEssenceKey already answers for
    // the new root during their initialisation. A null root gives a default key.
    m_pRootNode = root;
    m_rootKey = root ? root->GetUniqueKey() : NodeKey();
    for (const std::shared_ptr<NCreatedModificationBasic>& record : records) {
        // A twin that cannot be made (a full table) costs that twin only.
        try {
            CreateBackendNode(record);
        } catch (const std::exception& e) {
            const std::string text = std::string("A back-end node could not be created: ") + e.what();
            detail::lyr_EngineWarning(text.c_str(), __FILE__, __LINE__);
        } catch (...) {
            detail::lyr_EngineWarning("A back-end node could not be created", __FILE__, __LINE__);
        }
    }
}

// ---- AbsLyrixComponent -----------------------------------------------------------------

AbsLyrixComponent::AbsLyrixComponent(Object* parent) : AbsLyrixComponent(*new AbsLyrixComponentPrivate, parent) {}

AbsLyrixComponent::AbsLyrixComponent(AbsLyrixComponentPrivate& d, Object* parent) : Object(d, parent) {}

AbsLyrixComponent::~AbsLyrixComponent() = default;

std::vector<std::shared_ptr<LyrixWork>> AbsLyrixComponent::WorksToExecute(std::int64_t)
{
    return {};
}

void AbsLyrixComponent::OnInstalled() {}
void AbsLyrixComponent::OnUninstalled() {}
void AbsLyrixComponent::OnEngineStarting() {}
void AbsLyrixComponent::OnEngineClosing() {}

void AbsLyrixComponent::InstallInternalKind(const MetaObject& meta, std::shared_ptr<InternalNodeMaps> maps)
{
    // The map is keyed by the address of meta, so the MetaObject must outlive its registration. To
    // replace maps, uninstall the class first, because emplace leaves an existing entry alone.
    lyr_d().m_nodeMaps.emplace(&meta, std::move(maps));
}

void AbsLyrixComponent::UninstallInternalKind(const MetaObject& meta)
{
    // Drops only this component's share of the maps; an unregistered class changes nothing.
    lyr_d().m_nodeMaps.erase(&meta);
}

ServiceLocator* AbsLyrixComponent::GetServiceLocator() const
{
    LyrixManager* manager = lyr_d().m_pManager;
    return manager ? manager->GetServiceLocator() : nullptr;
}

NodeKey AbsLyrixComponent::GetTopEssenceKey() const
{
    return lyr_d().m_rootKey;
}

AbsLyrixComponentPrivate& AbsLyrixComponent::lyr_d()
{
    // The cast is unchecked but holds, because the constructors only accept or create an
    // AbsLyrixComponentPrivate to pass to Object.
    return static_cast<AbsLyrixComponentPrivate&>(Object::lyr_d());
}

const AbsLyrixComponentPrivate& AbsLyrixComponent::lyr_d() const
{
    return static_cast<const AbsLyrixComponentPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(AbsLyrixComponent)

} // namespace LYR
