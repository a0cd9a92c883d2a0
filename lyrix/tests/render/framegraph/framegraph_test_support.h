#pragma once

// A surface object for the frame-graph tests: an Object that is an off-screen rendering area.

#include "corelib/kernel/lyr_object.h"
#include "viewer/lyr_renderingarea.h"

namespace lyr_test {

class OffscreenSurface : public LYR::Object, public LYR::RenderingArea
{
public:
    OffscreenSurface() : LYR::RenderingArea(AreaOffscreen) {}
    [[nodiscard]] LYR::RenderingAreaFormat GetFormat() const override { return {}; }
    [[nodiscard]] LYR::PlatformRenderingArea* GetRenderingAreaHandle() const override { return nullptr; }
    [[nodiscard]] RenderingAreaType GetRenderingAreaType() const override { return OpenGLArea; }
    [[nodiscard]] LYR::Size GetSize() const override { return LYR::Size(64, 64); }
    void Update() override {}
    void UpdateSelectionGL() override {}
};

} // namespace lyr_test
