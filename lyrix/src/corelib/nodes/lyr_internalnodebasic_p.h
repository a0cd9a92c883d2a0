#pragma once

#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

namespace LYR {

class LYR_API InternalNodeBasicPrivate : public WatcherInterface, public WatchedInterface
{
public:
    explicit InternalNodeBasicPrivate(InternalNodeBasic::AccessMode mode);
    ~InternalNodeBasicPrivate() override;

    // As the arbiter's observer of the node's key: hands the record to the node.
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override;
    virtual void SetEnabled(bool enabled);

    // Both expect the ReadWrite mode (lyr_Assert "m_mode == InternalNodeBasic::ReadWrite").
    void SetWatcher(AbstractMaster* watcher) override;
    void NotifyWatcher(const std::shared_ptr<SceneModification>& record) override;

    InternalNodeBasic* m_pOwner = nullptr;
    std::int32_t m_mode;
    AbstractMaster* m_pWatcher = nullptr;
    NodeKey m_nodeKey;
    bool m_enabled = false;
};

} // namespace LYR
