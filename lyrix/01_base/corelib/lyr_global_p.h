#pragma once

// Internal to lyrix and its tests.

#include "corelib/lyr_export.h"

namespace LYR {

class Mutex;

namespace detail {

// The plain lock that every query of the run-time environment made through lyrix holds. Code
// that changes the environment while lyrix may read it takes this lock too.
[[nodiscard]] LYR_API Mutex* lyr_EnvironmentMutex();

} // namespace detail
} // namespace LYR
