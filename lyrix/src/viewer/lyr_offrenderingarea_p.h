#pragma once

// Private part of LYR::OffRenderingArea. Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_renderingareaformat.h"

namespace LYR {

class Window;

class LYR_API OffRenderingAreaPrivate : public ObjectPrivate
{
public:
    OffRenderingAreaPrivate();
    ~OffRenderingAreaPrivate() override;

    RenderingArea::RenderingAreaType m_renderingAreaType = RenderingArea::OpenGLArea;
    PlatformOffscreenSurface* m_pPlatformOffscreenSurface = nullptr; // owned
    Window* m_pOffscreenWindow = nullptr;                            // owned, hidden
    RenderingAreaFormat m_requestedFormat;
    Screen* m_pScreen = nullptr;
    Size m_size{1, 1};
};

} // namespace LYR
