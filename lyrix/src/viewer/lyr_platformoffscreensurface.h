#pragma once

// The platform's off-screen surface. No platform of the library makes one; off-screen areas then
// use a hidden window.

#include "corelib/lyr_export.h"
#include "viewer/lyr_platformrenderingarea.h"

namespace LYR {

class LYR_API PlatformOffscreenSurface : public PlatformRenderingArea
{
public:
    ~PlatformOffscreenSurface() override;
    // False by default.
    [[nodiscard]] virtual bool IsValid() const;

protected:
    explicit PlatformOffscreenSurface(RenderingArea* area) : PlatformRenderingArea(area) {}
};

} // namespace LYR
