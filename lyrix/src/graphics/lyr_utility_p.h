#pragma once

// The clock of the camera animation, replaceable for tests.

#include "corelib/lyr_export.h"

#include <cstdint>

namespace LYR::detail {

// Monotonic time in nanoseconds.
using AnimationClock = std::int64_t (*)();

// Makes the animation read clock (null: the default monotonic clock); returns the previous one.
LYR_API AnimationClock lyr_SetAnimationClock(AnimationClock clock);

} // namespace LYR::detail
