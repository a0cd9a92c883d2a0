#pragma once

// The logic component's back-end twin of a frame action, and the maps that make, find and
// destroy those twins. A twin only registers its key with the logic manager; it never
// sends records.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_internalnodebasic.h"

namespace LYR {

class LogicManager;

class LYR_API LogicHandler : public InternalNodeBasic
{
public:
    // Read-only, no manager (the bucket allocator's construction).
    LogicHandler();
    ~LogicHandler() override;

    // Registers the twin with its manager (expects one; the key is set first).
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    void SetManager(LogicManager* manager) { m_pManager = manager; }
    [[nodiscard]] LogicManager* GetManager() const { return m_pManager; }

private:
    LogicManager* m_pManager = nullptr;
};

class LYR_API LogicHandlerFunctor : public InternalNodeMaps
{
public:
    explicit LogicHandlerFunctor(LogicManager* manager) : m_pManager(manager) {}

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    LogicManager* m_pManager;
};

} // namespace LYR
