#pragma once

// The logic component's back end: the twins of the frame actions with their handles and
// keys in creation order, the executor, the semaphore a frame waits on, and the frame's
// dt. No lock guards the lists: they change only when a top essence is set and when the
// change arbiter distributes records, never while a frame's works run.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "corelib/thread/lyr_semaphore.h"
#include "logic/lyr_logichandler.h"

#include <vector>

namespace LYR {

class Executor;
class LogicLyrix;

class LYR_API LogicManager
{
public:
    // The semaphore starts with no permit.
    LogicManager();
    ~LogicManager();
    LogicManager(const LogicManager&) = delete;
    LogicManager& operator=(const LogicManager&) = delete;

    void SetExecutor(Executor* executor);
    [[nodiscard]] Executor* GetExecutor() const { return m_executor; }
    void SetComponent(LogicLyrix* component) { m_pComponent = component; }

    // Appends the twin's handle and key (the twin's key is set).
    void AddHandler(LogicHandler* handler);
    // Drops every occurrence of the key and its handle, keeping the order of the rest, and
    // releases the twin.
    void RemoveHandler(NodeKey key);
    // Pool thread, once per frame: unless the simulation stops, posts the frame's event to
    // the executor and waits until the executor has handled it (or a stop lets it go).
    // Asserts "m_executor" without an executor.
    void ProcessFrame();

    // The twin of a key: made on the first call.
    [[nodiscard]] LogicHandler* GetOrCreateHandler(NodeKey key);
    [[nodiscard]] LogicHandler* LookupHandler(NodeKey key) const;

    [[nodiscard]] const std::vector<NodeKey>& GetFrameActionKeys() const { return m_keys; }
    [[nodiscard]] Semaphore& GetSemaphore() { return m_semaphore; }
    void SetDt(float dt) { m_dt = dt; }
    [[nodiscard]] float GetDt() const { return m_dt; }

private:
    [[nodiscard]] bool IsSimulationStopped() const;

    ResourceManager<LogicHandler> m_resources;
    std::vector<Handle> m_handles;
    std::vector<NodeKey> m_keys;
    LogicLyrix* m_pComponent = nullptr;
    Executor* m_executor = nullptr;
    Semaphore m_semaphore{1};
    float m_dt = 0.0f;
};

} // namespace LYR
