#include "logic/lyr_logicmanager.h"

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/lyr_global.h"
#include "corelib/visual/lyr_lyrixmanager.h"
#include "logic/lyr_executor.h"
#include "logic/lyr_frameupdateevent.h"
#include "logic/lyr_logiclyrix.h"
#include "logic/lyr_logiclyrix_p.h"
#include "viewer/lyr_base_application.h"

#include <cstddef>

namespace LYR {

LogicManager::LogicManager()
{
    m_semaphore.acquire(1);
}

LogicManager::~LogicManager() = default;

void LogicManager::SetExecutor(Executor* executor)
{
    m_executor = executor;
    if (executor)
        executor->SetSemaphore(&m_semaphore);
}

LogicHandler* LogicManager::GetOrCreateHandler(NodeKey key)
{
    return m_resources.GetData(m_resources.GetOrCreateHandle(key));
}

LogicHandler* LogicManager::LookupHandler(NodeKey key) const
{
    return m_resources.LookupResource(key);
}

void LogicManager::AddHandler(LogicHandler* handler)
{
    const NodeKey key = handler->GetNodeKey();
    m_handles.push_back(m_resources.GetOrCreateHandle(key));
    m_keys.push_back(key);
}

void LogicManager::RemoveHandler(NodeKey key)
{
    // Keys and handles are kept in step, so the key's positions are its handle's too.
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            continue;
        m_keys[out] = m_keys[i];
        m_handles[out] = m_handles[i];
        ++out;
    }
    m_keys.resize(out);
    m_handles.resize(out);
    m_resources.RemoveResource(key);
}

bool LogicManager::IsSimulationStopped() const
{
    LyrixManager* manager = m_pComponent ? m_pComponent->lyr_d().m_pManager : nullptr;
    return !manager || manager->IsSimulationStopped();
}

void LogicManager::ProcessFrame()
{
    if (!m_executor)
        lyr_Assert("m_executor", "src/logic/lyr_logicmanager", 52);
    // The run first: a frame that reads the run after a stop ended it sees the stop too.
    const std::uint64_t run = m_executor->GetRun();
    if (IsSimulationStopped())
        return;
    // The keys and dt travel in the event: the executor's own list is written on its thread.
    BaseApplication::OnProcessPostEvent(m_executor, new FrameUpdateEvent(m_dt, m_keys, run), 0);
    m_semaphore.acquire(1);
}

} // namespace LYR
