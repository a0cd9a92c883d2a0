#pragma once

// Pixel formats and context attributes of WGL contexts, kept apart from the calls that need a
// device context: those come in as functions, so every choice can also run against a table.

#include "corelib/global/lyr_windowsversion.h"
#include "corelib/lyr_export.h"
#include "plugins/platforms/windows/lyr_wglformat.h"
#include "viewer/lyr_renderingareaformat.h"

#include <w32/wgl.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

namespace LYR {

class OpenGLStaticContext;

// The device-context calls a pixel-format choice makes, bound to one device context.
struct WglPixelFormatCalls {
    // "wglChoosePixelFormatARB" asked for one format; false when the call fails.
    std::function<bool(const int* attributes, int* format, UINT* count)> chooseArb;
    // DescribePixelFormat with 40 bytes: non-zero on success; format 0 and a null descriptor
    // give the number of formats.
    std::function<int(int format, PIXELFORMATDESCRIPTOR* descriptor)> describe;
    // ChoosePixelFormat.
    std::function<int(const PIXELFORMATDESCRIPTOR& descriptor)> chooseGdi;
};

// The zero-terminated attribute list for "wglChoosePixelFormatARB". `sampleBuffers`: the driver
// has GL_ARB_multisample; samples are asked only above 1.
[[nodiscard]] LYR_API std::vector<int> lyr_WglPixelFormatAttributes(const RenderingAreaFormat& format,
                                                                    const WglAdditionalFormat& additional,
                                                                    bool sampleBuffers);

// Calls `chooseArb` with `attributes` until it finds a format. A list asking for samples retries
// with half the samples while above 1, then with sample buffers alone, then with no sample
// buffers, so that a driver without multisample formats still gives one. The format, or 0.
[[nodiscard]] LYR_API int
lyr_WglChooseWithRetries(std::vector<int> attributes,
                         const std::function<bool(const int* attributes, int* format, UINT* count)>& chooseArb);

// The ARB choice: 0 without the extensions, for a bitmap target, or when the format found is not
// acceptable (GL support not checked). The found format's description goes to `descriptor`.
[[nodiscard]] LYR_API int ChoosePixelFormatArb(const WglPixelFormatCalls& calls, bool hasExtensions,
                                               bool sampleBuffers, const RenderingAreaFormat& format,
                                               const WglAdditionalFormat& additional,
                                               PIXELFORMATDESCRIPTOR* descriptor);

// The GDI choice: 0 at once with the software library. ChoosePixelFormat's answer when it is
// acceptable, else the best-scoring acceptable format (ties keep the lower index), else that
// answer. The description of the format returned goes to `descriptor`.
[[nodiscard]] LYR_API int ChoosePixelFormatGdi(const WglPixelFormatCalls& calls, bool softwareLibrary,
                                               const RenderingAreaFormat& format,
                                               const WglAdditionalFormat& additional,
                                               PIXELFORMATDESCRIPTOR* descriptor,
                                               unsigned windowsVersion = lyr_WindowsVersion());

// The score the GDI scan gives one acceptable format.
[[nodiscard]] LYR_API int lyr_WglGdiScore(const RenderingAreaFormat& format, const WglAdditionalFormat& additional,
                                          const PIXELFORMATDESCRIPTOR& descriptor);

// The descriptor asked of ChoosePixelFormat and passed to SetPixelFormat. `windowsVersion`: a
// lyr_WindowsVersion code; from Vista on the descriptor asks for composition, not OpenGL.
[[nodiscard]] LYR_API PIXELFORMATDESCRIPTOR
PixelFormatDescriptorFromFormat(const RenderingAreaFormat& format, const WglAdditionalFormat& additional,
                                unsigned windowsVersion = lyr_WindowsVersion());

[[nodiscard]] LYR_API bool IsAcceptablePixelFormat(const WglAdditionalFormat& additional,
                                                   const PIXELFORMATDESCRIPTOR& descriptor, bool ignoreGlSupport);

// What a described pixel format provides. `additional` may be null.
[[nodiscard]] LYR_API RenderingAreaFormat FormatFromPixelFormatDescriptor(const PIXELFORMATDESCRIPTOR& descriptor,
                                                                          WglAdditionalFormat* additional);

// What a pixel format provides, read through `query` ("wglGetPixelFormatAttribivARB" for the
// format on layer 0: `count` attributes into `values`; false when it fails). Defaults (OpenGL)
// without the extensions or when the query fails. `additional` may be null.
[[nodiscard]] LYR_API RenderingAreaFormat
FormatFromPixelFormatArb(const std::function<bool(UINT count, const int* attributes, int* values)>& query,
                         bool hasExtensions, bool sampleBuffers, WglAdditionalFormat* additional);

// The zero-terminated list for "wglCreateContextAttribsARB": the requested version capped at the
// default context's, forward compatible from 3.0 unless the deprecated functions are asked for.
[[nodiscard]] LYR_API std::vector<int> lyr_WglContextAttributes(const RenderingAreaFormat& format,
                                                                const WglContextFormat& defaultFormat);

// The device-context calls of the choosers on `hdc`, with the static context's ARB chooser.
[[nodiscard]] LYR_API WglPixelFormatCalls lyr_WglCallsFor(const OpenGLStaticContext& staticContext, HDC hdc);

} // namespace LYR
