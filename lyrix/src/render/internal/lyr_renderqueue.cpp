/*
 * Collects a frame's render views in numbered places and tells when the frame is complete. A frame
 * starts with either a target count or the skip mark, since each asserts that the other is not
 * set. Views may then arrive in any order, and Reset must run before the next frame.
 */
#include "render/internal/lyr_renderqueue.h"

#include "corelib/lyr_global.h"
#include "render/internal/lyr_renderview.h"

namespace LYR {

RenderQueue::RenderQueue() = default;

RenderQueue::~RenderQueue() = default;

bool RenderQueue::IsFrameQueueComplete() const
{
    // A target of 0 means none is set yet, so 0 queued of 0 does not complete a frame.
    return m_noRender || (m_targetRenderViewCount != 0 && m_targetRenderViewCount == m_currentRenderViewCount);
}

bool RenderQueue::QueueRenderView(RenderView* view, int submitOrder)
{
    if (m_noRender)
        lyr_Assert("!m_noRender", "src/render/internal/lyr_renderqueue", __LINE__);
    // A place outside the frame, or one taken twice, would break the count that completes it.
    if (submitOrder < 0 || submitOrder >= static_cast<int>(m_queue.size()) || m_filled[submitOrder])
        lyr_Assert("submitOrder < m_targetRenderViewCount", "src/render/internal/lyr_renderqueue", __LINE__);
    m_queue[submitOrder] = view;
    // A null view also takes its place, so the pointer alone could not show that it is taken.
    m_filled[submitOrder] = true;
    ++m_currentRenderViewCount;
    return IsFrameQueueComplete();
}

void RenderQueue::SetNoRender()
{
    if (m_targetRenderViewCount != 0)
        lyr_Assert("m_targetRenderViewCount == 0", "src/render/internal/lyr_renderqueue", __LINE__);
    m_noRender = true;
}

void RenderQueue::SetTargetRenderViewCount(int n)
{
    if (m_noRender)
        lyr_Assert("!m_noRender", "src/render/internal/lyr_renderqueue", __LINE__);
    // The queued count is not cleared here; one left from an earlier frame would complete this one
    // too soon.
    m_targetRenderViewCount = n < 0 ? 0 : n;
    m_queue.assign(static_cast<std::size_t>(m_targetRenderViewCount), nullptr);
    m_filled.assign(static_cast<std::size_t>(m_targetRenderViewCount), false);
}

void RenderQueue::Reset()
{
    m_currentRenderViewCount = 0;
    m_targetRenderViewCount = 0;
    m_queue.clear();
    m_filled.clear();
    m_noRender = false;
}

} // namespace LYR
