#pragma once

// Turns the back-end frame graph into the threaded renderer's jobs of one frame: every leaf, in
// depth-first order of attachment, becomes a render view whose submit order is its number. A
// value used for one visit, on the engine thread.

#include "corelib/lyr_export.h"

#include <memory>
#include <vector>

namespace LYR {

class FrameGraphManager;
class FrameGraphNodeImpl;
class LyrixWork;
class Renderer;

class LYR_API FrameGraphVisitor
{
public:
    FrameGraphVisitor(Renderer* renderer, FrameGraphManager* manager);

    // Expects a renderer, a job vector and a root (lyr_Assert "m_renderer", "m_jobs", "root").
    // Appends per leaf a RenderViewInitializerJob and then the job that enqueues its view,
    // which depends on it.
    void Traverse(FrameGraphNodeImpl* root, std::vector<std::shared_ptr<LyrixWork>>* jobs);
    // The leaves of the last visit: the frame's number of render views.
    [[nodiscard]] int GetLeafCount() const { return m_leafCount; }

private:
    void Visit(FrameGraphNodeImpl* node, int depth);

    Renderer* m_renderer;
    FrameGraphManager* m_pManager;
    std::vector<std::shared_ptr<LyrixWork>>* m_jobs = nullptr;
    int m_leafCount = 0;
};

} // namespace LYR
