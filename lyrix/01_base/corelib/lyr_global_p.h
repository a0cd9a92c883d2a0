#pragma once

// Internal to lyrix and its tests.

#include "corelib/lyr_export.h"

namespace LYR {

class Mutex;

namespace detail {

// The plain lock that every query of the run-time environment made through lyrix holds. Code
// that changes the environment while lyrix may read it takes this lock too.
[[nodiscard]] LYR_API Mutex* lyr_EnvironmentMutex();

// For tests: a function that also receives every message handed to Bugcheck::debugger (the
// message may be null); null removes it.
using DebuggerCapture = void (*)(const char* message, const char* file, int line);
LYR_API void lyr_SetDebuggerCapture(DebuggerCapture capture);

} // namespace detail
} // namespace LYR
