#pragma once

// The factory of the input twins kept in one table of the input handler: a reused element is
// reset before it serves a new node.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <memory>

namespace LYR {

template <class NodeT, class Manager>
class InputNodeFunctor : public InternalNodeMaps
{
public:
    explicit InputNodeFunctor(Manager* manager) : m_pManager(manager) {}
    ~InputNodeFunctor() override = default;

    // A full table fails through the handle table's assertion.
    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override
    {
        NodeT* node = m_pManager->GetData(m_pManager->GetOrAcquireHandle(record->GetSubjectKey()));
        if (node)
            node->Reset();
        return node;
    }
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override { return m_pManager->LookupResource(key); }
    void Destroy(NodeKey key) override { m_pManager->ReleaseResource(key); }

private:
    Manager* m_pManager;
};

} // namespace LYR
