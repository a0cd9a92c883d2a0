#pragma once

// The logic component's emitter on the application thread: it receives each frame's
// event, makes the frame actions of the frame emit `triggered` and then lets the waiting
// frame go on. Events posted before the last stop are dropped without emitting or letting
// anything go, so a stop can never leave a spare permit for a later frame.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace LYR {

class ProcessEvent;
class SceneNodeTables;
class Semaphore;

class LYR_API Executor : public Object
{
    LYR_OBJECT(Executor, Object)

public:
    LYR_SLOT("void EnqueueLogicFrameUpdates(const std::vector<NodeKey>& nodeKeys)", EnqueueLogicFrameUpdates)

public:
    // Belongs to the constructing thread.
    explicit Executor(Object* parent = nullptr);
    ~Executor() override;

    // Replaces the queued keys by a copy.
    void EnqueueLogicFrameUpdates(const std::vector<NodeKey>& nodeKeys);
    [[nodiscard]] std::vector<NodeKey> GetQueuedKeys() const;

    // Type 500 only (a frame of the current run is emitted, a stale one dropped); false for
    // every other type, without the object's default handling.
    bool OnEvent(ProcessEvent* event) override;
    // Emits `triggered` with dt on every frame action of the queued keys, in key order, then
    // releases one permit. Asserts "m_pScene != nullptr" before the first start and
    // "m_pSemaphore != nullptr" without a semaphore.
    void OnFrameUpdate(float dt);
    // The simulation stopped: clears the queued keys, ends the current run and lets a frame
    // that waits go on.
    void Cancel();

    // Engine thread, at each start: the node table, and no permit left over.
    void StartRun(SceneNodeTables* scene);
    void SetSemaphore(Semaphore* semaphore) { m_pSemaphore = semaphore; }
    [[nodiscard]] SceneNodeTables* GetScene() const { return m_pScene.load(); }
    // The run a frame being posted belongs to; read before the stop check.
    [[nodiscard]] std::uint64_t GetRun() const { return m_run.load(); }

private:
    void EmitFrame(float dt);
    void EmitKeys(const std::vector<NodeKey>& keys, float dt);

    mutable std::mutex m_mutex; // keys, run changes and the permit decisions
    std::vector<NodeKey> m_keys;
    std::atomic<SceneNodeTables*> m_pScene{nullptr};
    Semaphore* m_pSemaphore = nullptr;
    std::atomic<std::uint64_t> m_run{0};
};

} // namespace LYR
