#pragma once

// Warnings of the engine (a failed work, a dropped record, a dependency cycle). They go to
// Bugcheck::Warning; tests can also collect them here. Internal to the library and its tests.

#include "corelib/lyr_export.h"

#include <exception>
#include <string>

namespace LYR {
namespace detail {

LYR_API void lyr_EngineWarning(const char* message, const char* file, int line);

// Receives every engine warning while set; null removes it.
using EngineWarningCapture = void (*)(const char* message);
LYR_API void lyr_SetEngineWarningCapture(EngineWarningCapture capture);

// Runs f; what it throws becomes an engine warning naming `what`, so a failing receiver costs
// its own call only, never the engine thread.
template <class F>
void lyr_WarnOnThrow(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        const std::string text = std::string(what) + ": " + e.what();
        lyr_EngineWarning(text.c_str(), __FILE__, __LINE__);
    } catch (...) {
        lyr_EngineWarning(what, __FILE__, __LINE__);
    }
}

} // namespace detail
} // namespace LYR
