#pragma once

// The threaded renderer's own thread: it initialises the renderer's OpenGL side under the
// renderer mutex, tells the constructor it runs, then draws frames until shutdown.

#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"

namespace LYR {

class Renderer;

class LYR_API RenderThread final : public Thread
{
public:
    // No parent object; the renderer is not owned.
    explicit RenderThread(Renderer* renderer);
    ~RenderThread() override;

    [[nodiscard]] Renderer* GetRenderer() const { return m_pRenderer; }
    // Released once the thread holds the renderer mutex.
    [[nodiscard]] Semaphore& GetStartSemaphore() { return m_started; }

protected:
    void run() override;

private:
    Renderer* m_pRenderer;
    Semaphore m_started{0};
};

} // namespace LYR
