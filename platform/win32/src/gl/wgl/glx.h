// GLX as WGL needs it: its entry points, resolved at run time from the OpenGL module's library
// (libGL.so.1), the layer's X connection, and the table of framebuffer configurations that pixel
// formats index. Free of Xlib's and GLX's headers, whose global names clash with the layer's.
#pragma once

#include <cstdint>
#include <vector>

namespace w32::detail {

using GlxDisplay = void*; // Display*
using GlxConfig = void*;  // GLXFBConfig
using GlxContext = void*; // GLXContext
using GlxDrawable = unsigned long;

struct GlxApi {
    GlxConfig* (*getFBConfigs)(GlxDisplay, int, int*) = nullptr;
    int (*getFBConfigAttrib)(GlxDisplay, GlxConfig, int, int*) = nullptr;
    GlxContext (*createNewContext)(GlxDisplay, GlxConfig, int, GlxContext, int) = nullptr;
    GlxContext (*createContextAttribs)(GlxDisplay, GlxConfig, GlxContext, int, const int*) = nullptr;
    void (*destroyContext)(GlxDisplay, GlxContext) = nullptr;
    int (*makeContextCurrent)(GlxDisplay, GlxDrawable, GlxDrawable, GlxContext) = nullptr;
    void (*swapBuffers)(GlxDisplay, GlxDrawable) = nullptr;
    GlxDrawable (*createPbuffer)(GlxDisplay, GlxConfig, const int*) = nullptr;
    void (*destroyPbuffer)(GlxDisplay, GlxDrawable) = nullptr;
    void (*(*getProcAddress)(const unsigned char*))() = nullptr;
    const unsigned char* (*getString)(unsigned) = nullptr;
    void (*getIntegerv)(unsigned, int*) = nullptr;
    void (*finish)() = nullptr;
    // Optional: what GLX itself holds current in this thread.
    GlxContext (*getCurrentContext)() = nullptr;
};

// A framebuffer configuration's attributes, read once.
struct FbConfig {
    GlxConfig config = nullptr;
    int drawableTypes = 0; // GLX_WINDOW_BIT 1, GLX_PIXMAP_BIT 2, GLX_PBUFFER_BIT 4
    unsigned long visualId = 0;
    int visualDepth = 0;
    bool rgba = false;
    int red = 0, green = 0, blue = 0, alpha = 0;
    int redShift = 0, greenShift = 0, blueShift = 0, alphaShift = 0;
    int accumRed = 0, accumGreen = 0, accumBlue = 0, accumAlpha = 0;
    int depth = 0, stencil = 0, aux = 0;
    int sampleBuffers = 0, samples = 0;
    bool doubleBuffer = false, stereo = false;
    bool slow = false; // GLX_SLOW_CONFIG
    bool renderable = false;
    bool srgb = false;
};

// The GLX entry points; null when the library or one of them is missing.
[[nodiscard]] const GlxApi* glxApi();
// The layer's X connection; null when headless.
[[nodiscard]] GlxDisplay glxDisplay();
// The display's configurations in glXGetFBConfigs order (pixel format i is entry i - 1); empty
// without a display or GLX.
[[nodiscard]] const std::vector<FbConfig>& fbConfigs();
[[nodiscard]] const FbConfig* fbConfig(int pixelFormat);
// The default visual of the layer's screen.
[[nodiscard]] unsigned long defaultVisualId();

// Counts the glXMakeContextCurrent calls of the layer.
void countGlxMakeCurrent();
[[nodiscard]] std::uint64_t glxMakeCurrentCount();

} // namespace w32::detail
