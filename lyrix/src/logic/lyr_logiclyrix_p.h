#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "logic/lyr_logiclyrix.h"

#include <cstdint>
#include <memory>

namespace LYR {

class CallbackWork;

class LYR_API LogicLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    LogicLyrixPrivate();
    ~LogicLyrixPrivate() override;
    // Drops the callback work, then deletes the executor, then the manager.
    void ReleaseParts();
    // The simulation stops: the executor lets a waiting frame go.
    void SimulationStopped() override;

    std::int64_t m_previousFrameTime = 0;
    LogicManager* m_pLogicManager;
    Executor* m_pExecutor;
    std::shared_ptr<CallbackWork> m_callbackWork;
};

} // namespace LYR
