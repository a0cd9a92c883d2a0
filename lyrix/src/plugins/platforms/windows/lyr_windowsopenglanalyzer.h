#pragma once

// The choice of the OpenGL implementation on Windows: what the application or the user asked
// for, which implementations this GPU may use (cached per GPU for the life of the process), and
// the compiled-in GPU driver blacklist that decides the latter.

#include "corelib/global/lyr_versionnumber.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <cstdint>
#include <iosfwd>

namespace LYR {

// One value for a request, several bits for a supported set.
enum WindowsOpenGLRenderer : std::uint32_t {
    RendererNone = 0x000, // automatic choice
    RendererDesktopGL = 0x001,
    RendererAngleD3D11 = 0x002,
    RendererAngleD3D9 = 0x004,
    RendererAngleWarp = 0x008,
    RendererAngle = 0x010, // ANGLE with no particular back end
    RendererSoftware = 0x020,
    RendererRotationDisabled = 0x100, // set only in a supported set
    RendererAngleBackendMask = 0x00E,
    RendererAngleMask = 0x01E,
};

// The default adapter as the Direct3D 9 probe reports it; all zero and empty when it fails.
struct LYR_API GpuDescription {
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    VersionNumber driverVersion;
    String description;
};

LYR_API void PrintTo(const GpuDescription& gpu, std::ostream* os);

class LYR_API WindowsOpenGLAnalyzer
{
public:
    WindowsOpenGLAnalyzer() = delete;

    // An application attribute beats LYR_OPENGL; values compare case-sensitively. Any ANGLE
    // request answers RendererAngle: every ANGLE back end runs on the one EGL library here, and
    // a named one must not leave the process without OpenGL (RequestedAngleBackend still tells
    // which one was named).
    [[nodiscard]] static std::uint32_t RequestedRenderer();
    // RendererAngleD3D11, RendererAngleD3D9 or RendererAngleWarp from LYR_ANGLE_PLATFORM, else 0.
    [[nodiscard]] static std::uint32_t RequestedAngleBackend();
    // The supported set of the current GPU. The first of the two calls to run for a GPU fixes
    // the answer of both for the rest of the process.
    [[nodiscard]] static std::uint32_t SupportedRenderers();
    // The same without the desktop test: RendererDesktopGL is never added by this call.
    [[nodiscard]] static std::uint32_t SupportedAngleRenderers();
    [[nodiscard]] static GpuDescription DetectGpu();
    // Whether the system's desktop OpenGL offers OpenGL 2.0 entry points; makes (and removes) a
    // window and a context on the calling thread.
    [[nodiscard]] static bool TestDesktopOpenGL();
};

// Registers the compiled-in GPU driver blacklist (again, when the library did already); 1.
LYR_API int RegisterOpenGLBlacklistResource();

} // namespace LYR
