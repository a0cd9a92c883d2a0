#pragma once

// The engine loop on the engine thread: per frame it waits for the frame-advance service,
// distributes the queued change records and runs every component's works on the pool.
// Also the engine thread itself and the frame planner.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class AbsLyrixComponent;
class LyrixManager;
class LyrixWorkManager;
class ModificationMaster;
class NCreatedModificationBasic;
class Node;
class ServiceLocator;

// Asks every component for its works and runs them, waiting for all.
class LYR_API Planner : public Object
{
    LYR_OBJECT(Planner, Object)

public:
    explicit Planner(Object* parent = nullptr);
    ~Planner() override;
    void SetManager(LyrixManager* manager) { m_pManager = manager; }
    // Engine thread.
    virtual void RunFrame(std::int64_t time);

private:
    LyrixManager* m_pManager = nullptr;
};

class LYR_API LyrixManager : public Object
{
    LYR_OBJECT(LyrixManager, Object)

public:
    explicit LyrixManager(Object* parent = nullptr);
    // How many times this manager began to stop its simulation: a long work sees it change and
    // gives up, so that the stop (its view closing) need not wait for it. Shared, so that a work
    // may hold it past the manager; another view's stop leaves it alone.
    using StopCounter = std::shared_ptr<const std::atomic<std::uint64_t>>;
    [[nodiscard]] StopCounter StopCount() const { return m_stopCount; }
    // Deletes the arbiter, then the work manager with its pool, then the planner.
    ~LyrixManager() override;

    // Engine thread, once before the loop: gives every pool thread its change queue.
    void Initialize();
    // Creating thread, while the engine does not simulate.
    void InstallComponent(AbsLyrixComponent* component);
    void UninstallComponent(AbsLyrixComponent* component);
    // Creating thread, before the simulation starts: the components make the tree's twins.
    void SetRootNode(Node* root, const std::vector<std::shared_ptr<NCreatedModificationBasic>>& records);
    // Engine thread.
    void RunLoop();
    void RemoveSceneWatchers();
    // Creating thread only (they wait for the engine thread).
    void Stop();
    void StartSimulation();
    void StopSimulation();

    [[nodiscard]] bool IsSimulationStopped() const { return m_runSimulationLoop.load() == 0; }
    [[nodiscard]] ServiceLocator* GetServiceLocator() const { return m_serviceLocator.get(); }
    [[nodiscard]] const std::vector<AbsLyrixComponent*>& GetComponents() const { return m_components; }
    [[nodiscard]] LyrixWorkManager* GetWorkManager() const { return m_pWorkManager; }
    [[nodiscard]] ModificationMaster* GetArbiter() const { return m_pArbiter; }
    // The engine thread, for waking its idle wait.
    void SetEngineThread(Thread* thread) { m_pEngineThread = thread; }

private:
    void WakeEngineThread();

    std::vector<AbsLyrixComponent*> m_components;
    Node* m_pRootNode = nullptr;
    Planner* m_pPlanner;
    LyrixWorkManager* m_pWorkManager;
    ModificationMaster* m_pArbiter;
    std::shared_ptr<std::atomic<std::uint64_t>> m_stopCount = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::atomic<std::int32_t> m_runSimulationLoop{0};
    std::atomic<std::int32_t> m_running{0};
    // Set by each start, taken by the loop once: every start it takes ends with one release
    // of simulation-stopped, even when the stop came before the loop saw the start.
    std::atomic<std::int32_t> m_startRequested{0};
    std::shared_ptr<ServiceLocator> m_serviceLocator;
    Semaphore m_simulationStopped{0};
    Semaphore m_loopExited{0};
    Semaphore m_stopAcknowledged{0};
    Thread* m_pEngineThread = nullptr;
};

class LYR_API LyrixThread : public Thread
{
    LYR_OBJECT(LyrixThread, Thread)

public:
    explicit LyrixThread(Object* parent = nullptr);
    ~LyrixThread() override;

    // Valid between the start handshake and the end of run.
    [[nodiscard]] LyrixManager* GetManager() const { return m_pManager; }
    [[nodiscard]] Semaphore& GetStartSemaphore() { return m_started; }

protected:
    void run() override;

private:
    LyrixManager* m_pManager = nullptr;
    Semaphore m_started{0};
};

} // namespace LYR
