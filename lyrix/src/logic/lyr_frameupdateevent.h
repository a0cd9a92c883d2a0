#pragma once

// The event that carries one logic frame from the pool thread to the executor: its dt, the
// keys of the frame actions to trigger and the run it belongs to, so that a frame posted
// before a stop can be told apart from one of the next run.

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <cstdint>
#include <vector>

namespace LYR {

class LYR_API FrameUpdateEvent : public ProcessEvent
{
public:
    static constexpr EventType kType = ProcessEvent::User; // 500

    explicit FrameUpdateEvent(float dt, std::vector<NodeKey> keys = {}, std::uint64_t run = 0);
    ~FrameUpdateEvent() override;

    [[nodiscard]] float GetDt() const { return m_dt; }
    [[nodiscard]] const std::vector<NodeKey>& GetKeys() const { return m_keys; }
    [[nodiscard]] std::vector<NodeKey>& GetKeys() { return m_keys; }
    [[nodiscard]] std::uint64_t GetRun() const { return m_run; }

private:
    float m_dt;
    std::vector<NodeKey> m_keys;
    std::uint64_t m_run;
};

} // namespace LYR
