/*
 * Runs the frame loop on the engine thread and lets the creating thread start, stop and end it.
 * Atomic flags carry the requests, and semaphores tell the creating thread when the loop has
 * really closed or left. A frame waits for the frame service, distributes changes, runs the
 * components' works to completion and handles pending events. A stop must be complete before the
 * thread is asked to end, and the manager lives only inside LyrixThread::run.
 */
#include "corelib/visual/lyr_lyrixmanager.h"

#include <atomic>

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/engine/lyr_lyrixworkmanager.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_modificationmaster.h"
#include "corelib/lyr_global.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/thread/lyr_thread_p.h"

#include <algorithm>
#include <exception>
#include <string>

namespace LYR {

namespace {

// Limit for the event wait at the top of each outer turn of RunLoop; the idle wait at its end has
// none.
constexpr int kPassMilliseconds = 16;

} // namespace

// ---- Planner ---------------------------------------------------------------------------

Planner::Planner(Object* parent) : Object(parent) {}
Planner::~Planner() = default;

// Collects the works of the components into one batch, in installation order. A component that
// throws in CollectWorks adds nothing, because the insertion follows the call.
void Planner::RunFrame(std::int64_t time)
{
    std::vector<std::shared_ptr<LyrixWork>> works;
    for (AbsLyrixComponent* component : m_pManager->GetComponents()) {
        detail::lyr_WarnOnThrow("A component failed to give its works", [&] {
            std::vector<std::shared_ptr<LyrixWork>> own = component->lyr_d().CollectWorks(time);
            works.insert(works.end(), own.begin(), own.end());
        });
    }
    LyrixWorkManager* workManager = m_pManager->GetWorkManager();
    workManager->ScheduleWorks(works);
    // Keeps frames apart: the next Distribute cannot begin while works of this frame still run.
    workManager->WaitForAll();
}

// ---- LyrixManager ----------------------------------------------------------------------

LyrixManager::LyrixManager(Object* parent)
    : Object(parent), m_pPlanner(new Planner()), m_pWorkManager(new LyrixWorkManager()),
      m_pArbiter(new ModificationMaster(this)), m_serviceLocator(std::make_shared<ServiceLocator>())
{
    m_runSimulationLoop.exchange(0);
    m_running.exchange(1);
}

LyrixManager::~LyrixManager()
{
    // Deleted by hand although it is a child of this object: left to the Object base it would go
    // after the work manager it was given in Initialize.
    delete m_pArbiter;
    delete m_pWorkManager;
    delete m_pPlanner;
}

void LyrixManager::Initialize()
{
    m_pPlanner->SetManager(this);
    m_pArbiter->SetWorkManager(m_pWorkManager);
}

void LyrixManager::InstallComponent(AbsLyrixComponent* component)
{
    m_components.push_back(component);
    AbsLyrixComponentPrivate& d = component->lyr_d();
    // The private part is filled before OnInstalled is called, so the component can already reach
    // the manager, pool and arbiter there.
    d.m_pManager = this;
    d.m_pWorkManager = m_pWorkManager;
    d.m_pArbiter = m_pArbiter;
    m_pArbiter->AddSceneWatcher(&d);
    component->OnInstalled();
}

// Only detaches the component; LyrixEngine deletes it afterwards.
void LyrixManager::UninstallComponent(AbsLyrixComponent* component)
{
    const auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
    m_pArbiter->RemoveSceneWatcher(&component->lyr_d());
}

void LyrixManager::SetRootNode(Node* root, const std::vector<std::shared_ptr<NCreatedModificationBasic>>& records)
{
    if (root == m_pRootNode)
        return;
    m_pRootNode = root;
    for (AbsLyrixComponent* component : m_components)
        component->lyr_d().SetRoot(root, records);
}

void LyrixManager::WakeEngineThread()
{
    if (m_pEngineThread)
        ThreadData::Get(m_pEngineThread)->WakeUp();
}

// Each outer turn takes at most one start request, simulates until the run flag drops, closes the
// components and reports the stop. A start followed at once by a stop still passes through:
// started is true, the inner loop makes 0 frames, and the closing steps and the release follow, so
// StopSimulation does not wait forever.
void LyrixManager::RunLoop()
{
    EventLoop loop;
    while (m_running.load() != 0) {
        loop.ProcessEvents(EventLoop::WaitForMoreEvents, kPassMilliseconds);
        AbstractFrameAdvanceService* service = nullptr;
        bool started = false;
        if (m_startRequested.exchange(0) != 0) {
            started = true;
            // Looked up once per start, after the start was taken: the locator has no lock,
            // and the host registers services while the engine is idle.
            service = static_cast<AbstractFrameAdvanceService*>(
                m_serviceLocator->GetService(ServiceLocator::FrameAdvanceService));
            service->Start();
            for (AbsLyrixComponent* component : m_components)
                detail::lyr_WarnOnThrow("A component failed to start", [&] { component->OnEngineStarting(); });
        }
        // The test of started also protects service, which is null in a turn that took no request.
        // If the run flag is already 1 but the request is not yet set, this turn skips the loop
        // and a later one takes the start.
        while (started && m_runSimulationLoop.load() != 0) {
            const std::int64_t time = service->WaitForNextFrame();
            // Before the works are collected, so they are chosen from the state that includes the
            // queued changes.
            m_pArbiter->Distribute();
            m_pPlanner->RunFrame(time);
            loop.ProcessEvents(EventLoop::AllEvents);
        }
        if (started) {
            // Delivers what was queued before the stop, such as the package SetTopEssence submits,
            // before the components close.
            m_pArbiter->Distribute();
            for (AbsLyrixComponent* component : m_components)
                detail::lyr_WarnOnThrow("A component failed to close", [&] { component->OnEngineClosing(); });
            m_simulationStopped.release(1);
            continue;
        }
        // Idle: sleep in the dispatcher until an event arrives or a start or a stop wakes
        // it, rather than polling a core. The wake is a posted message, so one sent before
        // this wait begins is not lost. No pass timer: each expiry costs CPU while idle.
        if (m_running.load() != 0 && m_startRequested.load() == 0)
            loop.ProcessEvents(EventLoop::WaitForMoreEvents);
    }
    m_loopExited.release(1);
    // Run deletes the manager once this method returns, so the thread waits here until Stop, which
    // still uses the semaphores, has reached its last step.
    m_stopAcknowledged.acquire(1);
}

// Finds an empty list when the engine is destroyed, since its destructor uninstalls the components
// before Stop.
void LyrixManager::RemoveSceneWatchers()
{
    for (AbsLyrixComponent* component : m_components)
        m_pArbiter->RemoveSceneWatcher(&component->lyr_d());
}

// Needs a finished simulation: the inner loop looks only at m_runSimulationLoop, so clearing
// m_running would not end it and the wait below would block.
void LyrixManager::Stop()
{
    if (m_runSimulationLoop.load() != 0)
        lyr_Assert_X("m_runSimulationLoop.load() == 0", __FILE__, __LINE__, "LyrixManagr::Stop()",
                     "Inner loop is still running");
    m_running.exchange(0);
    WakeEngineThread();
    m_loopExited.acquire(1);
    m_stopAcknowledged.release(1);
}

void LyrixManager::StartSimulation()
{
    // The run flag goes up before the request. In the other order the loop could take the request
    // while the flag is still 0, close after 0 frames and release m_simulationStopped with no stop
    // waiting for it.
    m_runSimulationLoop.exchange(1);
    m_startRequested.exchange(1);
    WakeEngineThread();
}

void LyrixManager::StopSimulation()
{
    std::int32_t expected = 1;
    // Only the call that turns 1 into 0 goes on. A second stop, or one without a start, returns at
    // once, as no release would come for it.
    if (!m_runSimulationLoop.compare_exchange_strong(expected, 0))
        return;
    // Raised before the wait below, so works that watch the counter can give up while this thread
    // waits.
    m_stopCount->fetch_add(1, std::memory_order_relaxed);
    auto* service = static_cast<AbstractFrameAdvanceService*>(
        m_serviceLocator->GetService(ServiceLocator::FrameAdvanceService));
    // Meant for a loop that sits in WaitForNextFrame, where it cannot see the cleared flag.
    service->ProceedToNextFrame();
    for (AbsLyrixComponent* component : m_components)
        component->lyr_d().SimulationStopped();
    // Returns only after the last distribution and the OnEngineClosing calls.
    m_simulationStopped.acquire(1);
}

// ---- LyrixThread -----------------------------------------------------------------------

LyrixThread::LyrixThread(Object* parent) : Thread(parent) {}

LyrixThread::~LyrixThread() = default;

void LyrixThread::run()
{
    // Created and deleted inside run, so the manager, its loop and its destruction all belong to
    // the engine thread.
    m_pManager = new LyrixManager();
    m_pManager->SetEngineThread(this);
    m_pManager->Initialize();
    m_started.release(1);
    m_pManager->RunLoop();
    m_pManager->RemoveSceneWatchers();
    delete m_pManager;
    m_pManager = nullptr;
}

LYR_OBJECT_IMPL(Planner)
LYR_OBJECT_IMPL(LyrixManager)
LYR_OBJECT_IMPL(LyrixThread)

} // namespace LYR
