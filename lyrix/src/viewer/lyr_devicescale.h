#pragma once

// Logical pixels to device pixels, per axis. Both factors are fixed at 1.0 on first use.

#include "corelib/lyr_export.h"

namespace LYR {

[[nodiscard]] LYR_API double ScaleToDeviceX(double v);
[[nodiscard]] LYR_API double ScaleToDeviceY(double v);

} // namespace LYR
