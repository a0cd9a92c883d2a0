/*
 * Builds the per-frame event, taking the key list by value and moving it into the member.
 */
#include "logic/lyr_frameupdateevent.h"

#include <utility>

namespace LYR {

FrameUpdateEvent::FrameUpdateEvent(float dt, std::vector<NodeKey> keys, std::uint64_t run)
    : ProcessEvent(kType), m_dt(dt), m_keys(std::move(keys)), m_run(run)
{
}

FrameUpdateEvent::~FrameUpdateEvent() = default;

} // namespace LYR
