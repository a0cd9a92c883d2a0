#pragma once

// Frame pacing by the renderer: each frame waits until the renderer releases one.

#include "corelib/lyr_export.h"
#include "corelib/services/lyr_abstractserviceprovider.h"

#include <memory>

namespace LYR {

class VSyncFrameAdvanceServicePrivate;

class LYR_API VSyncFrameAdvanceService : public AbstractFrameAdvanceService
{
public:
    VSyncFrameAdvanceService();
    ~VSyncFrameAdvanceService() override;

    // Waits for a frame released by ProceedToNextFrame; its time in nanoseconds.
    std::int64_t WaitForNextFrame() override;
    void Start() override;
    // From any thread.
    void ProceedToNextFrame() override;

private:
    std::unique_ptr<VSyncFrameAdvanceServicePrivate> m_d;
};

} // namespace LYR
