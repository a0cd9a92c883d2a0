/*
 * Adds further tools to the base's factory and the slots that start them. A slot passes its code
 * to the inherited SetCurrentAction, whose maker calls back into the virtual CreateAction here.
 */
#include "viewactions/gr_actionhandler.h"

#include "viewactions/gr_actionmix.h"
#include "viewactions/gr_animationmaker.h"
#include "viewactions/gr_lineardimension.h"
#include "viewactions/gr_screenshotmaker.h"

namespace {

// Goes through the signed 32-bit value: 0xF000001C becomes -268435428.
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

// Public way to the protected factory; it makes the tool without starting it.
ActionInterfaceEx* ActionHandler::createTool(ActionTypeUse code)
{
    return CreateAction(code);
}

ActionInterfaceEx* ActionHandler::CreateAction(ActionTypeUse type)
{
    // The base is asked first, so a code it knows never reaches the switch below.
    if (ActionInterfaceEx* tool = ActionHandlerBase::CreateAction(type))
        return tool;
    IEditorDocument* current = editor();
    switch (static_cast<std::uint32_t>(type)) {
    case 0xF000001C:
        return new ScreenshotMaker(current, m_host);
    case 0xF000001D:
        return new AnimationMaker(current, m_host);
    case 0xF000001E:
        return new ActionMIX(current);
    case 0xF0000023:
        return new LinearDimension(current, m_host);
    default:
        return nullptr;
    }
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

// The tools for this code and for the section mode come from the base's factory, not from the
// switch above.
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
