#pragma once

// Interaction processes: small machines that turn a drag (activation, one motion per cursor
// move, deactivation) into changes of the view, and the registry that keeps them by id with
// at most one of them active. GUI thread only.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_essence.h"

#include <zyn/values3d.h>

#include <memory>

namespace LYR {

class ProcessEvent;
class ProcessManagerPrivate;
class ProcessPrivate;
class Viewport;

class LYR_API Process : public Essence
{
    LYR_OBJECT(Process, Essence)

public:
    ~Process() override;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The event that starts a drag.
    virtual void Activate(ProcessEvent* event) = 0;
    // One cursor move; true when the view changed.
    virtual bool Motion(ProcessEvent* event) = 0;
    // The end of the drag; nothing in the base.
    virtual void Deactivate();

    [[nodiscard]] Viewport* GetViewport() const;
    void SetViewport(Viewport* viewport);
    // The previous cursor position (or what a process derives from it); zero at first.
    [[nodiscard]] const MbCartPoint3D& GetLastPoint() const;
    void SetLastPoint(const MbCartPoint3D& point);

    [[nodiscard]] ProcessPrivate& lyr_d();
    [[nodiscard]] const ProcessPrivate& lyr_d() const;

protected:
    // Not part of a scene: processes are made without a parent node.
    Process(Viewport* viewport, Node* parent);
    Process(ProcessPrivate& d, Node* parent);
};

class LYR_API ProcessManager
{
public:
    enum IdProcess : int { PanProcess = 1, ZoomProcess = 2, RotateProcess = 3, OrbitProcess = 4 };

    // Empty, no process active (id 0).
    ProcessManager();
    // Deletes every registered process.
    virtual ~ProcessManager();
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    // Registers `process` under `id` and takes it over, unless the id is taken: then the
    // registered one stays and `process` stays with the caller. Ids are not 0.
    void AddProcess(Process* process, int id);
    // Forgets the id and hands its process back without deleting it; the active id becomes 0
    // when it was this one. An unknown id changes nothing.
    void RemoveProcess(int id);
    // Deletes every registered process and empties the registry; the active id stays.
    void Clear();
    // Makes the process of `id` the active one and calls its Activate. An id without a
    // process is ignored. A process active before is not deactivated.
    void ActivateProcess(int id, ProcessEvent* event);
    // The active process's Motion; false when there is none.
    bool MoveActivateProcess(ProcessEvent* event);
    // The active process's Deactivate, then none is active; nothing without one.
    void DeactivateProcess();

    [[nodiscard]] bool IsExistActiveProcess() const;
    [[nodiscard]] int GetActiveProcessId() const;
    // Null when the active id has no process.
    [[nodiscard]] Process* GetActiveProcess() const;
    // Null when the id is not registered.
    [[nodiscard]] Process* GetProcess(int id) const;

    [[nodiscard]] ProcessManagerPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const ProcessManagerPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<ProcessManagerPrivate> m_d;
};

} // namespace LYR
