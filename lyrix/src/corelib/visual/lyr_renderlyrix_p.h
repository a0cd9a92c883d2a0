#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/visual/lyr_renderlyrix.h"

#include <memory>

namespace LYR {

class VSyncFrameAdvanceService;

class LYR_API RenderLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    RenderLyrixPrivate();
    ~RenderLyrixPrivate() override;

    RenderingArea* m_pRenderingArea = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<NodeManagers> m_nodeManagers;
    std::shared_ptr<RenderContainer> m_renderContainer;
    bool m_installed = false;
    // The frame-advance service registered with the engine at the first installation; every
    // later renderer paces through it too, and it outlives them all.
    std::shared_ptr<VSyncFrameAdvanceService> m_frameAdvance;
};

} // namespace LYR
