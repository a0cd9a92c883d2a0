/*
 * Calls ProcessFrame synchronously, so the work ends only when the manager has finished with the
 * frame.
 */
#include "logic/lyr_callbackwork.h"

#include "corelib/lyr_global.h"
#include "logic/lyr_logicmanager.h"

namespace LYR {

CallbackWork::~CallbackWork() = default;

void CallbackWork::Run()
{
    if (!m_pLogicManager)
        lyr_Assert("m_pLogicManager", "src/logic/lyr_callbackwork", 32);
    m_pLogicManager->ProcessFrame();
}

} // namespace LYR
