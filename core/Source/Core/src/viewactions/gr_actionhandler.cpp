/*
 * Maps the main window's slots to action codes and hands each to the inherited SetCurrentAction,
 * which starts the process and drops the request when no scene is open.
 */
#include "viewactions/gr_actionhandler.h"

namespace {

// Codes from 0x80000000 up do not fit a signed 32-bit value, so the bits are reinterpreted:
// 0xF000001C becomes -268435428.
ActionTypeUse handlerCode(unsigned int value)
{
    return static_cast<ActionTypeUse>(static_cast<std::int32_t>(value));
}

} // namespace

ActionHandler::ActionHandler(IEditorGetter* getter, MainWindowInterface* window)
    : ActionHandlerBase(getter), m_host(window)
{
}

ActionHandler::~ActionHandler() = default;

ActionInterfaceEx* ActionHandler::CreateAction(ActionTypeUse type)
{
    // The main window's own tools join the base's here.
    return ActionHandlerBase::CreateAction(type);
}

void ActionHandler::slotScreenshot()
{
    SetCurrentAction(handlerCode(0xF000001C));
}

void ActionHandler::slotAnimation()
{
    SetCurrentAction(handlerCode(0xF000001D));
}

void ActionHandler::slotMIX()
{
    SetCurrentAction(handlerCode(0xF000001E));
}

void ActionHandler::slotCrossSection()
{
    SetCurrentAction(handlerCode(0xF0000021));
}

void ActionHandler::slotCrossSectionMode()
{
    SetCurrentAction(handlerCode(0xF0000022));
}

void ActionHandler::slotLinearDimension()
{
    SetCurrentAction(handlerCode(0xF0000023));
}
