#pragma once

// Private part of LYR::AbsLyrixComponent: the component's factory of back-end twins, its
// scene watcher and its work provider. Internal to the library and its tests.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

#include <map>
#include <memory>
#include <vector>

namespace LYR {

class LyrixManager;
class LyrixWorkManager;
class ModificationMaster;
class NCreatedModificationBasic;
class Node;

class LYR_API QBackendNodeFactory
{
public:
    virtual ~QBackendNodeFactory();
    virtual InternalNodeBasic* CreateBackendNode(const std::shared_ptr<SceneModification>& record) = 0;
};

class LYR_API LyrixWorkProviderInterface
{
public:
    virtual ~LyrixWorkProviderInterface();
    virtual std::vector<std::shared_ptr<LyrixWork>> CollectWorks(std::int64_t time) = 0;
};

class LYR_API AbsLyrixComponentPrivate : public ObjectPrivate,
                                         public QBackendNodeFactory,
                                         public SceneWatcherInterface,
                                         public LyrixWorkProviderInterface
{
public:
    AbsLyrixComponentPrivate();
    ~AbsLyrixComponentPrivate() override;
    // Told when the simulation stops, before the loop has left it.
    virtual void SimulationStopped();

    // Finds the twin of the record's key or makes it (key, enabled state, its own
    // initialisation, observer and read-write registration); null without maps.
    InternalNodeBasic* CreateBackendNode(const std::shared_ptr<SceneModification>& record) override;
    void OnNodeCreated(const std::shared_ptr<SceneModification>& record) override;
    void OnNodeDestroyed(const std::shared_ptr<SceneModification>& record) override;
    std::vector<std::shared_ptr<LyrixWork>> CollectWorks(std::int64_t time) override;

    void SetRoot(Node* root, const std::vector<std::shared_ptr<NCreatedModificationBasic>>& records);
    // The maps of the class or its closest registered base; null when none.
    [[nodiscard]] InternalNodeMaps* FindMaps(const MetaObject* meta) const;

    [[nodiscard]] AbsLyrixComponent& lyr_p() const { return *static_cast<AbsLyrixComponent*>(m_pObject); }

    Node* m_pRootNode = nullptr;
    NodeKey m_rootKey;
    LyrixWorkManager* m_pWorkManager = nullptr;
    ModificationMaster* m_pArbiter = nullptr;
    std::map<const MetaObject*, std::shared_ptr<InternalNodeMaps>> m_nodeMaps;
    LyrixManager* m_pManager = nullptr;
};

} // namespace LYR
