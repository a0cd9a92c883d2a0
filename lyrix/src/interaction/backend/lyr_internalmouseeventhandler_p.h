#pragma once

// The twin of a mouse-event handler: it sends each event of its device to the front end as a
// "mouse" record holding the event object.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_internalnodebasic.h"

#include <memory>

namespace LYR {

class InputHandler;
class MouseEventObject;
class WheelEventObject;

class LYR_API InternalMouseEventHandler : public InternalNodeBasic
{
public:
    InternalMouseEventHandler();
    ~InternalMouseEventHandler() override;

    // "sourceDevice" (or "device") sets the source device key from a node key (anything else
    // clears it); then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] NodeKey GetSourceDeviceKey() const { return m_sourceDevice; }
    void SetInputHandler(InputHandler* handler) { m_pInputHandler = handler; }
    // Worker thread: one "mouse" (or "wheel") record to the front end, delivery flags 3.
    void SendMouseEvent(const std::shared_ptr<MouseEventObject>& event);
    void SendWheelEvent(const std::shared_ptr<WheelEventObject>& event);
    // A reused slot starts here.
    void Reset();

private:
    NodeKey m_sourceDevice;
    InputHandler* m_pInputHandler = nullptr;
};

class LYR_API InternalMouseEventHandlerFunctor : public InternalNodeMaps
{
public:
    explicit InternalMouseEventHandlerFunctor(InputHandler* handler);
    ~InternalMouseEventHandlerFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    InputHandler* m_pInputHandler;
};

} // namespace LYR
