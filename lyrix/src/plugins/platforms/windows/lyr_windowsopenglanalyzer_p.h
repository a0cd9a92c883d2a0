#pragma once

// Internal to lyrix and its tests: the probes behind the supported set, replaceable so that the
// set can be computed for any adapter and desktop OpenGL outcome.

#include "opengl/lyr_opengl_p.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"

#include <functional>

namespace LYR::detail {

struct OpenGLAnalyzerProbes {
    std::function<GpuDescription()> detectGpu; // null: WindowsOpenGLAnalyzer::DetectGpu
    std::function<bool()> testDesktopOpenGL;   // null: WindowsOpenGLAnalyzer::TestDesktopOpenGL
};

// Installs `probes` for the following supported-set calls; returns the ones replaced.
LYR_API OpenGLAnalyzerProbes lyr_SetOpenGLAnalyzerProbes(OpenGLAnalyzerProbes probes);

// The cache key of an adapter: its identity and driver, with an empty GL vendor.
[[nodiscard]] LYR_API GpuInfo lyr_GpuInfoFromDescription(const GpuDescription& gpu);

// The supported set before the cache: the ANGLE back ends and software, the desktop bit when
// `desktopOpenGL`, then the blacklist's features applied.
[[nodiscard]] LYR_API std::uint32_t lyr_SupportedRendererSet(bool desktopOpenGL,
                                                             const OpenGLDriverBugList::FeatureSet& features);

// Where the compiled-in blacklist is read from.
constexpr const char* kOpenGLBlacklistResource = ":/orvane/windows/openglblacklists/default.json";

} // namespace LYR::detail
