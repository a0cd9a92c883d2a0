#pragma once

// What the library builds when it is loaded and undoes when it is unloaded. The shared library
// runs these itself as it is loaded and unloaded; tests call them to watch the steps.

#include "corelib/lyr_export.h"

namespace LYR::detail {

// Builds the library's process-wide state in its fixed order. Does nothing when loaded already.
LYR_API void lyr_LibraryLoad();
// Undoes lyr_LibraryLoad in reverse order. Does nothing when not loaded. The resource registry
// is retired with the bundles, so a later load registers no bundle.
LYR_API void lyr_LibraryUnload();
[[nodiscard]] LYR_API bool lyr_IsLibraryLoaded();

} // namespace LYR::detail
