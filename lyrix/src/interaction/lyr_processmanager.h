#pragma once

// Interaction processes: small machines that turn a drag (activation, one motion per cursor
// move, deactivation) into changes of the view, and the registry that keeps them by id with
// at most one of them active. GUI thread only.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_essence.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace LYR {

class ProcessEvent;
class ProcessManagerPrivate;
class ProcessPrivate;
class Viewport;

// Values a process shares with its representations; the process owns it, each representation
// holds a pointer to it.
struct ProcessRepresentationData {
    std::list<MbMatrix3D> m_matrices;
    std::list<MbCartPoint3D> m_points;
    std::list<double> m_doubles;
    std::list<std::int32_t> m_integers;
    std::list<std::string> m_strings;
};

// What a process shows of itself while it runs. A process owns copies of the representations it
// is given, made by Duplicate.
class LYR_API SceneProcessRep
{
public:
    SceneProcessRep();
    // Shares the other's data pointer.
    SceneProcessRep(const SceneProcessRep& other);
    SceneProcessRep& operator=(const SceneProcessRep& other);
    virtual ~SceneProcessRep();

    // A new copy; the caller owns it.
    [[nodiscard]] virtual SceneProcessRep* Duplicate() const = 0;
    virtual void Init() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;

    // The data of the process that owns the representation; null before one takes it.
    [[nodiscard]] ProcessRepresentationData* GetData() const;
    void SetData(ProcessRepresentationData* data);

private:
    ProcessRepresentationData* m_pData = nullptr;
};

class LYR_API Process : public Essence
{
    LYR_OBJECT(Process, Essence)

public:
    ~Process() override;
    // The node part, the last point, the viewport and the representation data; no
    // representations, which belong to one process each.
    Process(const Process& other);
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

    // Replaces the representations by copies of the given ones, in order, each given this
    // process's data; the given ones stay with the caller.
    void SetRepresentations(const std::list<SceneProcessRep*>& representations);
    // Init, Update or Draw of every representation, in order.
    void InitRepresentation();
    void UpdateRepresentation();
    void DrawRepresentation();
    [[nodiscard]] ProcessRepresentationData& GetRepresentationData();
    [[nodiscard]] const ProcessRepresentationData& GetRepresentationData() const;

    [[nodiscard]] ProcessPrivate& lyr_d();
    [[nodiscard]] const ProcessPrivate& lyr_d() const;

protected:
    // Not part of a scene: processes are made without a parent node.
    Process(Viewport* viewport, Node* parent);
    Process(ProcessPrivate& d, Node* parent);

private:
    void DeleteRepresentations();
};

class LYR_API ProcessManager
{
public:
    enum IdProcess : int { PanProcess = 1, ZoomProcess = 2, RotateProcess = 3, OrbitProcess = 4 };

    // Empty, no process active (id 0).
    ProcessManager();
    // Deletes every registered process.
    virtual ~ProcessManager();
    // Processes belong to one manager: a copy starts empty with no process active, and an
    // assignment clears this one (assigning a manager to itself changes nothing).
    ProcessManager(const ProcessManager& other);
    ProcessManager& operator=(const ProcessManager& other);

    // Registers `process` under `id` and takes it over, unless the id is taken: then the
    // registered one stays and `process` stays with the caller. Ids are not 0; a null process is
    // registered, and activating it is ignored.
    void AddProcess(Process* process, int id);
    // Forgets the id and hands its process back without deleting it; the active id becomes 0
    // when it was this one. An unknown id changes nothing.
    void RemoveProcess(int id);
    // Deletes every registered process and empties the registry; no process is active after it.
    void Clear();
    // Makes the process of `id` the active one and calls its Activate. An id without a
    // process is ignored. A process active before is not deactivated.
    void ActivateProcess(int id, ProcessEvent* event);
    // The active process's Motion; false when there is none.
    bool MoveActivateProcess(ProcessEvent* event);
    // The active process's Deactivate, then none is active; nothing without one.
    void DeactivateProcess();
    // The active process's representations drawn; nothing without one.
    void DrawActiveProcess();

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
