#pragma once

#include "render/framegraph/lyr_forwardrenderer.h"
#include "render/framegraph/lyr_framegraphnode_p.h"

namespace LYR {

class RenderSurfaceSelector;
class Viewport;

class LYR_API ForwardRendererPrivate : public FrameGraphNodePrivate
{
public:
    // The selector and the viewport exist before the node base is built.
    ForwardRendererPrivate();
    // Deletes the viewport; the node tree deletes the selector.
    ~ForwardRendererPrivate() override;

    Object* m_surface = nullptr;
    RenderSurfaceSelector* m_surfaceSelector;
    Viewport* m_viewport;
};

} // namespace LYR
