#include "render/internal/lyr_renderthread.h"

#include "render/backend/lyr_renderer.h"

namespace LYR {

RenderThread::RenderThread(Renderer* renderer) : Thread(nullptr), m_pRenderer(renderer) {}

RenderThread::~RenderThread() = default;

void RenderThread::run()
{
    // Catches everything itself: nothing leaves the thread function.
    m_pRenderer->RunRenderThread(*this);
}

} // namespace LYR
