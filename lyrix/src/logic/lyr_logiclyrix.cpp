/*
 * Ties the per-frame logic together by owning the manager, the executor and one callback work that
 * serves every frame. When the engine asks for works, the frame's dt goes into the manager before
 * the work is returned. An engine start resets the time base and opens a new executor run; a
 * simulation stop cancels the executor.
 */
#include "logic/lyr_logiclyrix.h"

#include "corelib/kernel/lyr_modificationmaster.h"
#include "corelib/lyr_string.h"
#include "logic/lyr_callbackwork.h"
#include "logic/lyr_executor.h"
#include "logic/lyr_frameaction.h"
#include "logic/lyr_logichandler.h"
#include "logic/lyr_logiclyrix_p.h"
#include "logic/lyr_logicmanager.h"

namespace LYR {

// The work takes the manager's pointer, so the manager has to stay declared before it.
LogicLyrixPrivate::LogicLyrixPrivate()
    : m_pLogicManager(new LogicManager), m_pExecutor(new Executor),
      m_callbackWork(std::make_shared<CallbackWork>(m_pLogicManager))
{
    m_pLogicManager->SetExecutor(m_pExecutor);
}

LogicLyrixPrivate::~LogicLyrixPrivate()
{
    ReleaseParts();
}

// Runs twice on destruction, from the component's destructor and from the private part's; the
// nulled pointers make the second call do nothing.
void LogicLyrixPrivate::ReleaseParts()
{
    m_callbackWork.reset();
    delete m_pExecutor;
    m_pExecutor = nullptr;
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
}

void LogicLyrixPrivate::SimulationStopped()
{
    m_pExecutor->Cancel();
}

LogicLyrix::LogicLyrix(Object* parent) : AbsLyrixComponent(*new LogicLyrixPrivate, parent)
{
    SetObjectName(String("Logic Feature"));
    InstallInternalKind(FrameAction::GetStaticMetaObject(),
                        std::make_shared<LogicHandlerFunctor>(lyr_d().m_pLogicManager));
    lyr_d().m_pLogicManager->SetComponent(this);
}

LogicLyrix::~LogicLyrix()
{
    // Not from the private part's destructor: the object base holds its own connection lock
    // then, and the executor's teardown may need the same lock.
    lyr_d().ReleaseParts();
}

std::vector<std::shared_ptr<LyrixWork>> LogicLyrix::WorksToExecute(std::int64_t time)
{
    LogicLyrixPrivate& d = lyr_d();
    // The subtraction stays in integers and only the difference is converted: 16,000,000 ns give
    // 0.016 s. In a run's first frame the previous time is 0, so dt is `time` itself.
    const float dt = float(double(time - d.m_previousFrameTime)) / 1.0e9f;
    d.m_pLogicManager->SetDt(dt);
    d.m_previousFrameTime = time;
    return {d.m_callbackWork};
}

void LogicLyrix::OnEngineStarting()
{
    LogicLyrixPrivate& d = lyr_d();
    // The frame-advance service counts from its start again: so does the first dt.
    d.m_previousFrameTime = 0;
    d.m_pExecutor->StartRun(d.m_pArbiter ? d.m_pArbiter->GetSceneTables() : nullptr);
}

LogicManager* LogicLyrix::GetLogicManager() const
{
    return lyr_d().m_pLogicManager;
}

Executor* LogicLyrix::GetExecutor() const
{
    return lyr_d().m_pExecutor;
}

LogicLyrixPrivate& LogicLyrix::lyr_d()
{
    return static_cast<LogicLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

const LogicLyrixPrivate& LogicLyrix::lyr_d() const
{
    return static_cast<const LogicLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

LYR_OBJECT_IMPL(LogicLyrix)

} // namespace LYR
