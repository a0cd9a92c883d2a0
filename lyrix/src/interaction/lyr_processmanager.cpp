/*
 * Keeps what a drag process needs between events and passes those events to the process registered
 * under the active id. A process owns its representations and lets them read its own data block,
 * so its private part has to outlive them. The manager's calls follow the drag: activation stores
 * an id, motion and drawing look the process up through that id each time, and deactivation sets
 * it back to 0. Registered processes are deleted by Clear, unless RemoveProcess hands them back
 * first.
 */
#include "interaction/lyr_processmanager.h"

#include "interaction/lyr_processmanager_p.h"

namespace LYR {

// ---- SceneProcessRep -------------------------------------------------------------------

SceneProcessRep::SceneProcessRep() = default;
SceneProcessRep::SceneProcessRep(const SceneProcessRep& other) = default;
SceneProcessRep& SceneProcessRep::operator=(const SceneProcessRep& other) = default;
SceneProcessRep::~SceneProcessRep() = default;

ProcessRepresentationData* SceneProcessRep::GetData() const
{
    return m_pData;
}

void SceneProcessRep::SetData(ProcessRepresentationData* data)
{
    m_pData = data;
}

// ---- Process ---------------------------------------------------------------------------

ProcessPrivate::ProcessPrivate() = default;
ProcessPrivate::ProcessPrivate(NodeKey key) : EssencePrivate(key) {}
ProcessPrivate::~ProcessPrivate() = default;

LYR_OBJECT_IMPL(Process)

Process::Process(Viewport* viewport, Node* parent) : Process(*new ProcessPrivate, parent)
{
    lyr_d().m_pViewport = viewport;
}

Process::Process(ProcessPrivate& d, Node* parent) : Essence(d, parent) {}

// The new private part is made with the other's unique key and no parent. The representation list
// is left empty on purpose: sharing its pointers would make both destructors delete the same
// objects.
Process::Process(const Process& other) : Process(*new ProcessPrivate(other.GetUniqueKey()), nullptr)
{
    Object::operator=(other);
    ProcessPrivate& d = lyr_d();
    const ProcessPrivate& o = other.lyr_d();
    d.m_lastPoint = o.m_lastPoint;
    d.m_pViewport = o.m_pViewport;
    d.m_representationData = o.m_representationData;
}

Process::~Process()
{
    // Runs while the private part still exists, since the list lives there and the representations
    // point at data inside it.
    DeleteRepresentations();
}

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

void Process::SetRepresentations(const std::list<SceneProcessRep*>& representations)
{
    DeleteRepresentations();
    ProcessPrivate& d = lyr_d();
    for (const SceneProcessRep* given : representations) {
        // Null entries are skipped, so a list of A, null, B leaves two copies, A's before B's.
        if (!given)
            continue;
        std::unique_ptr<SceneProcessRep> copy(given->Duplicate());
        if (!copy)
            continue;
        // The copy is the one this process draws, so it is the one that reads this data; the
        // caller's own representation is left pointing where it did.
        copy->SetData(&d.m_representationData);
        // push_back may throw, so the unique_ptr lets go only once the list holds the pointer;
        // until then the copy would still be deleted.
        d.m_representations.push_back(copy.get());
        copy.release();
    }
}

void Process::InitRepresentation()
{
    for (SceneProcessRep* representation : lyr_d().m_representations)
        representation->Init();
}

void Process::UpdateRepresentation()
{
    for (SceneProcessRep* representation : lyr_d().m_representations)
        representation->Update();
}

void Process::DrawRepresentation()
{
    for (SceneProcessRep* representation : lyr_d().m_representations)
        representation->Draw();
}

ProcessRepresentationData& Process::GetRepresentationData()
{
    return lyr_d().m_representationData;
}

const ProcessRepresentationData& Process::GetRepresentationData() const
{
    return lyr_d().m_representationData;
}

void Process::DeleteRepresentations()
{
    std::list<SceneProcessRep*> representations;
    // The member list is emptied before the first delete, so a destructor that reaches back to the
    // process finds no entry that is already gone.
    representations.swap(lyr_d().m_representations);
    for (SceneProcessRep* representation : representations)
        delete representation;
}

ProcessPrivate& Process::lyr_d()
{
    // The downcast holds because the constructors give the base a ProcessPrivate or something
    // derived from it.
    return static_cast<ProcessPrivate&>(Essence::lyr_d());
}

const ProcessPrivate& Process::lyr_d() const
{
    return static_cast<const ProcessPrivate&>(Essence::lyr_d());
}

// ---- ProcessManager --------------------------------------------------------------------

ProcessManager::ProcessManager() : m_d(std::make_unique<ProcessManagerPrivate>()) {}

ProcessManager::ProcessManager(const ProcessManager&) : ProcessManager() {}

ProcessManager& ProcessManager::operator=(const ProcessManager& other)
{
    // The other's active id would name a process this manager does not hold.
    if (this != &other)
        Clear();
    return *this;
}

ProcessManager::~ProcessManager()
{
    Clear();
}

void ProcessManager::AddProcess(Process* process, int id)
{
    // emplace leaves an existing entry alone. A caller who must know whether the process was taken
    // over can compare GetProcess(id) with its own pointer.
    m_d->m_processes.emplace(id, process);
}

void ProcessManager::RemoveProcess(int id)
{
    // erase returns 0 for an unknown id, so the active id is touched only when an entry really
    // went. Deactivate is not called on the process handed back.
    if (m_d->m_processes.erase(id) != 0 && m_d->m_activeId == id)
        m_d->m_activeId = 0;
}

void ProcessManager::Clear()
{
    // Taken out first: a process's destructor must not find itself still registered. The active
    // id goes with its process, or a process registered under it later would get motions
    // without an activation.
    std::unordered_map<int, Process*> processes;
    processes.swap(m_d->m_processes);
    m_d->m_activeId = 0;
    for (const auto& entry : processes)
        delete entry.second;
}

void ProcessManager::ActivateProcess(int id, ProcessEvent* event)
{
    Process* process = GetProcess(id);
    if (!process)
        return;
    // Set before Activate runs, so a process that asks the manager from inside Activate already
    // finds itself active. An unknown id has returned above and leaves the earlier active id in
    // place.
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
    // The id is cleared only afterwards, so the process still counts as active during its own
    // Deactivate.
    process->Deactivate();
    m_d->m_activeId = 0;
}

void ProcessManager::DrawActiveProcess()
{
    if (Process* process = GetActiveProcess())
        process->DrawRepresentation();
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
    // 0 stands for no active process and is tested first, so an entry registered under 0 would not
    // be returned here.
    return m_d->m_activeId != 0 ? GetProcess(m_d->m_activeId) : nullptr;
}

Process* ProcessManager::GetProcess(int id) const
{
    const auto it = m_d->m_processes.find(id);
    return it != m_d->m_processes.end() ? it->second : nullptr;
}

} // namespace LYR
