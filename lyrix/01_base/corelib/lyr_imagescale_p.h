#pragma once

// The separable scaler behind Image::Scale (internal).

#include "corelib/lyr_image.h"

#include <cstddef>
#include <vector>

namespace LYR {
namespace detail {

// For each output index of one dimension: the source range [left, right) and its weights.
struct Contributions {
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
    std::vector<std::size_t> first; // index of the output's first weight in `weights`
    std::vector<double> weights;
};

// The contribution table for `src` source to `dst` output pixels: weights of the filter, made up
// at the borders (renormalised when their total is positive and not 1), trailing zeros dropped.
[[nodiscard]] LYR_API Contributions lyr_BuildContributions(std::size_t src, std::size_t dst,
                                                           const BaseScaleFilter& filter);

// Scales w x h pixels of n bytes (1, 3 or 4) into dst, which holds sw x sh pixels: the horizontal
// pass first when the width changes, then the vertical pass when the height changes, each value
// the weighted sum of its sources in order, truncated and clamped to 0..255. Every value is
// computed exactly so whatever the machine; large images are shared among threads by rows.
LYR_API void lyr_ScalePixels(const unsigned char* src, std::size_t w, std::size_t h, unsigned n, unsigned char* dst,
                             std::size_t sw, std::size_t sh, const BaseScaleFilter& filter);

// Makes every later scale take the portable kernels instead of the processor's vector ones
// (tests compare the two).
LYR_API void lyr_ScaleWithPortableKernelsOnly(bool portable);

} // namespace detail
} // namespace LYR
