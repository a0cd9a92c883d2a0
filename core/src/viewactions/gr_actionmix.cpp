/*
 * A one-shot tool: starting it triggers it at once, and the trigger stops it.
 */
#include "viewactions/gr_actionmix.h"

ActionMIX::ActionMIX(IEditorDocument* editor) : ActionBase(static_cast<int>(kType), L"ActionMIX", editor) {}

ActionMIX::~ActionMIX() = default;

LYR::ActionType ActionMIX::GetTypeAction()
{
    return kType;
}

void ActionMIX::Start(int state)
{
    // The base start comes first, so Stop acts on a started tool.
    ActionBase::Start(state);
    Trigger();
}

bool ActionMIX::IsAutoStop() const
{
    return true;
}

void ActionMIX::Trigger()
{
    Stop(false);
}
