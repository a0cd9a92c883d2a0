/*
 * Connects the back-end twins to the logic manager, which stores them: creating, finding and
 * destroying a twin by key all end in a call to the manager.
 */
#include "logic/lyr_logichandler.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "logic/lyr_logicmanager.h"

namespace LYR {

LogicHandler::LogicHandler() : InternalNodeBasic(ReadOnly) {}

LogicHandler::~LogicHandler() = default;

void LogicHandler::InitFromCreatedRecord(const std::shared_ptr<SceneModification>&)
{
    if (m_pManager)
        m_pManager->AddHandler(this);
}

InternalNodeBasic* LogicHandlerFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    LogicHandler* handler = m_pManager->GetOrCreateHandler(record->GetSubjectKey());
    // InitFromCreatedRecord registers nothing while the manager is null, so it is set here.
    handler->SetManager(m_pManager);
    return handler;
}

InternalNodeBasic* LogicHandlerFunctor::Lookup(NodeKey key)
{
    return m_pManager->LookupHandler(key);
}

void LogicHandlerFunctor::Destroy(NodeKey key)
{
    m_pManager->RemoveHandler(key);
}

} // namespace LYR
