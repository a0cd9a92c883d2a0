#pragma once

// The logic component's one work per frame: it hands the frame to the logic manager.

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/lyr_export.h"

namespace LYR {

class LogicManager;

class LYR_API CallbackWork : public LyrixWork
{
public:
    explicit CallbackWork(LogicManager* manager = nullptr) : m_pLogicManager(manager) {}
    ~CallbackWork() override;

    // Asserts "m_pLogicManager" without a manager.
    void Run() override;

private:
    LogicManager* m_pLogicManager;
};

} // namespace LYR
