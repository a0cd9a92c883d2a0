#pragma once

// The works of one input tick: a dispatcher work hands the tick's events to one mouse handler;
// an update work recomputes the commands and coordinates of one command container.

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/resources/lyr_handlemanagerprivate.h"

#include <cstdint>
#include <vector>

namespace LYR {

class InputHandler;

class LYR_API MouseEventDispatcherWork : public LyrixWork
{
public:
    MouseEventDispatcherWork(NodeKey handlerKey, std::vector<MouseEvent> mouseEvents,
                             std::vector<WheelEvent> wheelEvents);
    ~MouseEventDispatcherWork() override;

    void SetInputHandler(InputHandler* handler) { m_pInputHandler = handler; }
    // Each event, in order, to the handler's twin as a new event object; nothing when the
    // twin is gone.
    void Run() override;

    [[nodiscard]] NodeKey GetMouseHandlerKey() const { return m_handlerKey; }

private:
    InputHandler* m_pInputHandler = nullptr;
    NodeKey m_handlerKey;
    std::vector<MouseEvent> m_mouseEvents;
    std::vector<WheelEvent> m_wheelEvents;
};

class LYR_API UpdateCoordinateActionWork : public LyrixWork
{
public:
    UpdateCoordinateActionWork(std::int64_t time, InputHandler* handler, Handle containerHandle);
    ~UpdateCoordinateActionWork() override;

    // Every command's flag (the OR of all its inputs), then every coordinate's clamped sum. A
    // container, command or coordinate that no longer resolves is skipped.
    void Run() override;

    [[nodiscard]] Handle GetContainerHandle() const { return m_containerHandle; }

private:
    std::int64_t m_time;
    InputHandler* m_pInputHandler;
    Handle m_containerHandle;
};

} // namespace LYR
