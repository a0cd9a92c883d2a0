/*
 * Supplies the neutral answers that platform areas inherit when they override none of these
 * virtuals.
 */
#include "viewer/lyr_platformrenderingarea.h"

namespace LYR {

void* PlatformRenderingArea::GetWindowId() const
{
    return nullptr;
}

RenderingAreaFormat PlatformRenderingArea::GetFormat() const
{
    return RenderingAreaFormat();
}

void PlatformRenderingArea::InvalidateRenderingArea() {}

} // namespace LYR
