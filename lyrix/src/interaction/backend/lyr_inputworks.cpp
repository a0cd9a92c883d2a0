/*
 * Recomputes input state and hands out input events on worker threads. Both works hold keys or
 * handles, not node pointers, and resolve them through the input handler's tables in Run, so a
 * node destroyed after the work was set up is skipped. The update work pulls values from the input
 * commands and listeners and pushes results into the command and coordinate twins, whose setters
 * send a record only on a change. The dispatcher work needs SetInputHandler before Run; the update
 * work gets its handler in the constructor.
 */
#include "interaction/backend/lyr_inputworks_p.h"

#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalcommand_p.h"
#include "interaction/backend/lyr_internalcoordinate_p.h"
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"
#include "interaction/frontend/lyr_mouseeventobject.h"

#include <memory>
#include <utility>

namespace LYR {

MouseEventDispatcherWork::MouseEventDispatcherWork(NodeKey handlerKey, std::vector<MouseEvent> mouseEvents,
                                                   std::vector<WheelEvent> wheelEvents)
    : m_handlerKey(handlerKey), m_mouseEvents(std::move(mouseEvents)), m_wheelEvents(std::move(wheelEvents))
{
}

MouseEventDispatcherWork::~MouseEventDispatcherWork() = default;

void MouseEventDispatcherWork::Run()
{
    if (!m_pInputHandler)
        return;
    InternalMouseEventHandler* handler = m_pInputHandler->GetMouseHandlerManager().LookupResource(m_handlerKey);
    if (!handler)
        return;
    // All mouse events go out before the first wheel event, so order holds within each kind but
    // not between the two.
    for (const MouseEvent& event : m_mouseEvents)
        handler->SendMouseEvent(std::make_shared<MouseEventObject>(event));
    for (const WheelEvent& event : m_wheelEvents)
        handler->SendWheelEvent(std::make_shared<WheelEventObject>(event));
}

UpdateCoordinateActionWork::UpdateCoordinateActionWork(std::int64_t time, InputHandler* handler,
                                                       Handle containerHandle)
    : m_time(time), m_pInputHandler(handler), m_containerHandle(containerHandle)
{
}

UpdateCoordinateActionWork::~UpdateCoordinateActionWork() = default;

void UpdateCoordinateActionWork::Run()
{
    InputHandler* handler = m_pInputHandler;
    if (!handler)
        return;
    const InternalCommandContainer* container = handler->GetCommandContainerManager().GetData(m_containerHandle);
    if (!container)
        return;
    ActionManager& commands = handler->GetActionManager();
    for (const NodeKey commandKey : container->GetCommands()) {
        InternalCommand* command = commands.LookupResource(commandKey);
        if (!command)
            continue;
        // Starts false, so a command without inputs ends inactive.
        bool active = false;
        for (const NodeKey inputKey : command->GetInputs()) {
            AbsInternalInputCommand* input = handler->LookupInputCommand(inputKey);
            if (!input)
                lyr_Assert("actionInput", "interaction/backend/lyr_inputworks", __LINE__);
            // Every input is asked: a device may count its reads.
            active = input->Process(handler, m_time) || active;
        }
        command->SetActive(active);
    }
    AxisManager& coordinates = handler->GetAxisManager();
    AnalogAxisInputManager& listeners = handler->GetAnalogAxisInputManager();
    for (const NodeKey coordinateKey : container->GetCoordinates()) {
        InternalCoordinate* coordinate = coordinates.LookupResource(coordinateKey);
        if (!coordinate)
            continue;
        // The sum stays unclamped until the last listener, which keeps the result independent of
        // listener order: 0.8 + 0.7 - 0.6 gives 0.9, while clamping at each step would give 0.4.
        // Without listeners the value is 0.
        float sum = 0.0f;
        for (const NodeKey listenerKey : coordinate->GetInputs()) {
            if (AbsInternalCoordListener* listener = listeners.LookupResource(listenerKey))
                sum += listener->Process(handler, m_time);
        }
        coordinate->SetValue(detail::lyr_ClampAxis(sum));
    }
}

} // namespace LYR
