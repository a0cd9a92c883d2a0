#pragma once

// The threaded renderer's frame in the making: the render views queued so far by submit order,
// the number the frame will have, and whether the frame is skipped. Plain data; its renderer
// changes it under the renderer mutex only, and owns the views it holds.

#include "corelib/lyr_export.h"

#include <vector>

namespace LYR {

struct RenderView;

class LYR_API RenderQueue
{
public:
    RenderQueue();
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Skipped, or a non-zero target that the queued count reached.
    [[nodiscard]] bool IsFrameQueueComplete() const;
    // Expects a frame that is not skipped (lyr_Assert "!m_noRender") and a submit order below the
    // target whose place is free; stores the view there (a null view counts too). True when the
    // frame is now complete.
    bool QueueRenderView(RenderView* view, int submitOrder);
    // Expects no target (lyr_Assert "m_targetRenderViewCount == 0").
    void SetNoRender();
    // Expects a frame that is not skipped (lyr_Assert "!m_noRender"); n places, all empty.
    void SetTargetRenderViewCount(int n);
    // The views by submit order.
    [[nodiscard]] std::vector<RenderView*> NextFrameQueue() const { return m_queue; }
    // Counts to 0, no views, not skipped. The views are not deleted: the caller took them.
    void Reset();

    [[nodiscard]] bool IsNoRender() const { return m_noRender; }
    [[nodiscard]] int GetTargetRenderViewCount() const { return m_targetRenderViewCount; }
    [[nodiscard]] int GetCurrentRenderViewCount() const { return m_currentRenderViewCount; }

private:
    bool m_noRender = false;
    int m_targetRenderViewCount = 0;
    int m_currentRenderViewCount = 0;
    std::vector<RenderView*> m_queue;
    std::vector<bool> m_filled;
};

} // namespace LYR
