#pragma once

// The value records of WGL formats: what a pixel format offers beyond RenderingAreaFormat, and the
// format of a current context.

#include "corelib/lyr_export.h"
#include "viewer/lyr_renderingareaformat.h"

#include <cstdint>
#include <iosfwd>

namespace LYR {

// What a pixel format offers beyond RenderingAreaFormat. Contexts ask with DirectRendering and
// depth 0; the other flags only describe a format obtained.
struct LYR_API WglAdditionalFormat {
    enum Flag : std::uint32_t {
        DirectRendering = 0x1,
        Overlay = 0x2,
        RenderToBitmap = 0x4,
        AccumulationBuffer = 0x8,
    };

    std::uint32_t formatFlags = 0;
    int pixmapDepth = 0; // colour bits of a bitmap target

    [[nodiscard]] bool Has(Flag flag) const noexcept { return (formatFlags & flag) != 0; }
    friend bool operator==(const WglAdditionalFormat& a, const WglAdditionalFormat& b) noexcept
    {
        return a.formatFlags == b.formatFlags && a.pixmapDepth == b.pixmapDepth;
    }
};

LYR_API void PrintTo(const WglAdditionalFormat& additional, std::ostream* os);

// The format of a current context: version as major * 256 + minor, options as
// RenderingAreaFormat::FormatOption bits.
struct LYR_API WglContextFormat {
    RenderingAreaFormat::OpenGLContextProfile profile = RenderingAreaFormat::ProfileNone;
    int version = 0x200;
    unsigned options = 0;
};

} // namespace LYR
