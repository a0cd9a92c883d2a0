/*
 * Holds the state behind Process and ProcessManager, which reach it through lyr_d and m_d.
 */
#pragma once

#include "corelib/nodes/lyr_essence_p.h"
#include "interaction/lyr_processmanager.h"

#include <unordered_map>

namespace LYR {

class LYR_API ProcessPrivate : public EssencePrivate
{
public:
    ProcessPrivate();
    explicit ProcessPrivate(NodeKey key);
    ~ProcessPrivate() override;

    // Owned.
    std::list<SceneProcessRep*> m_representations;
    MbCartPoint3D m_lastPoint{0.0, 0.0, 0.0};
    // Not owned; the process only stores and returns it.
    Viewport* m_pViewport = nullptr;
    ProcessRepresentationData m_representationData;
};

class LYR_API ProcessManagerPrivate
{
public:
    // 0 while no process is active.
    int m_activeId = 0;
    // Owned, except what RemoveProcess hands back.
    std::unordered_map<int, Process*> m_processes;
};

} // namespace LYR
