/*
 * Blocks WaitForNextFrame on a semaphore until ProceedToNextFrame releases a permit, then returns
 * the time elapsed since Start, which therefore has to be called first.
 */
#include "corelib/services/lyr_vsyncframeadvanceservice.h"

#include "corelib/thread/lyr_semaphore.h"
#include "corelib/tools/lyr_elapsedtimer.h"

namespace LYR {

class VSyncFrameAdvanceServicePrivate
{
public:
    // Starts at 0, so the first wait blocks until a release; two releases before a wait let two
    // waits through.
    Semaphore m_semaphore{0};
    ElapsedTimer m_timer;
    std::int64_t m_elapsed = 0;
};

VSyncFrameAdvanceService::VSyncFrameAdvanceService()
    : AbstractFrameAdvanceService(3, String("Renderer Aspect Frame Advance Service - aligned with vsync")),
      m_d(std::make_unique<VSyncFrameAdvanceServicePrivate>())
{
}

VSyncFrameAdvanceService::~VSyncFrameAdvanceService() = default;

std::int64_t VSyncFrameAdvanceService::WaitForNextFrame()
{
    m_d->m_semaphore.acquire(1);
    // Read after the acquire, so the time includes the wait.
    m_d->m_elapsed = m_d->m_timer.NsecsElapsed();
    return m_d->m_elapsed;
}

void VSyncFrameAdvanceService::Start()
{
    m_d->m_timer.Start();
}

void VSyncFrameAdvanceService::ProceedToNextFrame()
{
    m_d->m_semaphore.release(1);
}

} // namespace LYR
