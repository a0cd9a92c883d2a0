#include "interaction/lyr_processmanager.h"

#include "interaction/lyr_processmanager_p.h"

namespace LYR {

// ---- Process ---------------------------------------------------------------------------

ProcessPrivate::ProcessPrivate() = default;
ProcessPrivate::~ProcessPrivate() = default;

LYR_OBJECT_IMPL(Process)

Process::Process(Viewport* viewport, Node* parent) : Process(*new ProcessPrivate, parent)
{
    lyr_d().m_pViewport = viewport;
}

Process::Process(ProcessPrivate& d, Node* parent) : Essence(d, parent) {}

Process::~Process() = default;

void Process::Deactivate() {}

Viewport* Process::GetViewport() const
{
    return lyr_d().m_pViewport;
}

void Process::SetViewport(Viewport* viewport)
{
    lyr_d().m_pViewport = viewport;
}

const MbCartPoint3D& Process::GetLastPoint() const
{
    return lyr_d().m_lastPoint;
}

void Process::SetLastPoint(const MbCartPoint3D& point)
{
    lyr_d().m_lastPoint = point;
}

ProcessPrivate& Process::lyr_d()
{
    return static_cast<ProcessPrivate&>(Essence::lyr_d());
}

const ProcessPrivate& Process::lyr_d() const
{
    return static_cast<const ProcessPrivate&>(Essence::lyr_d());
}

// ---- ProcessManager --------------------------------------------------------------------

ProcessManager::ProcessManager() : m_d(std::make_unique<ProcessManagerPrivate>()) {}

ProcessManager::~ProcessManager()
{
    Clear();
}

void ProcessManager::AddProcess(Process* process, int id)
{
    m_d->m_processes.emplace(id, process);
}

void ProcessManager::RemoveProcess(int id)
{
    if (m_d->m_processes.erase(id) != 0 && m_d->m_activeId == id)
        m_d->m_activeId = 0;
}

void ProcessManager::Clear()
{
    // Taken out first: a process's destructor must not find itself still registered.
    std::unordered_map<int, Process*> processes;
    processes.swap(m_d->m_processes);
    for (const auto& entry : processes)
        delete entry.second;
}

void ProcessManager::ActivateProcess(int id, ProcessEvent* event)
{
    Process* process = GetProcess(id);
    if (!process)
        return;
    m_d->m_activeId = id;
    process->Activate(event);
}

bool ProcessManager::MoveActivateProcess(ProcessEvent* event)
{
    Process* process = GetActiveProcess();
    return process ? process->Motion(event) : false;
}

void ProcessManager::DeactivateProcess()
{
    Process* process = GetActiveProcess();
    if (!process)
        return;
    process->Deactivate();
    m_d->m_activeId = 0;
}

bool ProcessManager::IsExistActiveProcess() const
{
    return m_d->m_activeId != 0;
}

int ProcessManager::GetActiveProcessId() const
{
    return m_d->m_activeId;
}

Process* ProcessManager::GetActiveProcess() const
{
    return m_d->m_activeId != 0 ? GetProcess(m_d->m_activeId) : nullptr;
}

Process* ProcessManager::GetProcess(int id) const
{
    const auto it = m_d->m_processes.find(id);
    return it != m_d->m_processes.end() ? it->second : nullptr;
}

} // namespace LYR
