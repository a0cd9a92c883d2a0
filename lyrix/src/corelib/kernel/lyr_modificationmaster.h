#pragma once

// The change arbiter: collects the change records of every thread in one queue per thread
// and, once per frame on the engine thread, hands each to the components' scene watchers,
// to the back-end twins observing its key, and (for the front end) to the Messenger.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_threadstorage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace LYR {

class AbsLyrixWorkManager;
class SceneModification;

class LYR_API ModificationMaster : public Object, public AbstractMaster
{
    LYR_OBJECT(ModificationMaster, Object)

public:
    using Queue = std::vector<std::shared_ptr<SceneModification>>;

    explicit ModificationMaster(Object* parent = nullptr);
    // Takes the pool threads' queues away (on the pool); every other thread must have
    // unregistered before.
    ~ModificationMaster() override;

    // Appends to the calling thread's queue without a lock: for pool threads while the
    // frame's works run. A thread without a queue here has its record dropped (reported).
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override;
    // Under the arbiter's mutex.
    void ReceiveModifications(const std::vector<std::shared_ptr<SceneModification>>& records) override;
    void ReceiveModificationLocked(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] AbsMessenger* GetMessenger() override;

    // Gives every pool thread of `workManager` its queue (Bugcheck::nullPointer for null).
    // The pool must be idle.
    void SetWorkManager(AbsLyrixWorkManager* workManager);
    // Engine thread, while no work runs: every queue, worker queues first.
    void Distribute();
    void DeliverQueue(Queue& queue);

    void AddObserver(WatcherInterface* watcher, NodeKey key, std::int32_t mask);
    void RemoveObserver(WatcherInterface* watcher, NodeKey key);
    // Only while the engine does not simulate (no lock).
    void AddSceneWatcher(SceneWatcherInterface* watcher);
    void RemoveSceneWatcher(SceneWatcherInterface* watcher);

    void SetMessenger(AbsMessenger* messenger);
    void SetSceneTables(SceneNodeTables* tables);
    [[nodiscard]] SceneNodeTables* GetSceneTables() const;

    // The calling thread's queue here, or null.
    [[nodiscard]] Queue* GetThreadQueue() const;
    [[nodiscard]] Mutex& GetArbiterMutex() { return m_mutex; }

private:
    friend LYR_API void RegisterThread(ModificationMaster* pModificationMaster);
    friend LYR_API void UnregisterThread(ModificationMaster* changeArbiter);
    Queue* AppendQueue(bool worker);
    void DropThreadQueue(bool worker);

    Mutex m_mutex{Mutex::Recursive};
    AbsLyrixWorkManager* m_pWorkManager = nullptr;
    std::map<NodeKey, std::vector<std::pair<std::int32_t, WatcherInterface*>>> m_observers;
    std::vector<SceneWatcherInterface*> m_sceneWatchers;
    ThreadStorageData m_queueSlot;
    std::vector<Queue*> m_workerQueues;
    std::vector<Queue*> m_otherQueues;
    AbsMessenger* m_pMessenger = nullptr;
    SceneNodeTables* m_pSceneTables = nullptr;
};

// Gives the calling thread a queue in the arbiter (lyr_Assert "pModificationMaster != nullptr").
LYR_API void RegisterThread(ModificationMaster* pModificationMaster);
// Takes it away with the records still in it (lyr_Assert "changeArbiter").
LYR_API void UnregisterThread(ModificationMaster* changeArbiter);

} // namespace LYR
