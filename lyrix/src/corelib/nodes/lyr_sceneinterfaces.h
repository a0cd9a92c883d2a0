#pragma once

// The interfaces through which change records travel between scene nodes, the change
// arbiter, the Messenger and the engine components. Their virtual order is fixed: every
// deliverable that implements or calls them sees this one declaration.

#include "corelib/lyr_export.h"

#include <memory>
#include <vector>

namespace LYR {

class SceneModification;
class SceneNodeTables;

// A receiver of change records.
class LYR_API WatcherInterface
{
public:
    virtual ~WatcherInterface();
    virtual void ReceiveModification(const std::shared_ptr<SceneModification>& record) = 0;
};

// A receiver that also takes batches, and single records under its own lock.
class LYR_API LockableWatcherInterface : public WatcherInterface
{
public:
    ~LockableWatcherInterface() override;
    virtual void ReceiveModifications(const std::vector<std::shared_ptr<SceneModification>>& records) = 0;
    virtual void ReceiveModificationLocked(const std::shared_ptr<SceneModification>& record) = 0;
};

// The Messenger as nodes and the arbiter see it.
class LYR_API AbsMessenger : public WatcherInterface
{
public:
    ~AbsMessenger() override;
    virtual void SetSceneTables(SceneNodeTables* tables) = 0;
    // Collects a front-end record for the next batch towards the arbiter.
    virtual void AddToPackage(const std::shared_ptr<SceneModification>& record) = 0;
};

// The change arbiter as nodes see it.
class LYR_API AbstractMaster : public LockableWatcherInterface
{
public:
    ~AbstractMaster() override;
    // Null until the engine gives the arbiter its Messenger.
    [[nodiscard]] virtual AbsMessenger* GetMessenger() = 0;
};

// The observable side of a node: front-end nodes and back-end twins that may send.
class LYR_API WatchedInterface
{
public:
    virtual ~WatchedInterface();
    virtual void SetWatcher(AbstractMaster* watcher) = 0;
    virtual void NotifyWatcher(const std::shared_ptr<SceneModification>& record) = 0;
};

// An engine component's view of nodes entering and leaving the scene.
class LYR_API SceneWatcherInterface
{
public:
    virtual ~SceneWatcherInterface();
    virtual void OnNodeCreated(const std::shared_ptr<SceneModification>& record) = 0;
    virtual void OnNodeDestroyed(const std::shared_ptr<SceneModification>& record) = 0;
};

} // namespace LYR
