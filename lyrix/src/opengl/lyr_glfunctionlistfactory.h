#pragma once

// Makes the versioned function table of a requested version and profile.

#include "corelib/lyr_export.h"
#include "opengl/lyr_absglfunctionlist.h"

namespace LYR {

class LYR_API GLFunctionListFactory
{
public:
    // A new, uninitialised table without owner that the caller owns, or null when no class
    // matches: up to 3.1 the version alone decides, above it profile 1 gives the core table and
    // profile 2 the compatibility table.
    [[nodiscard]] static AbsGLFunctionList* Create(const OpenGLVersionProfile& request);
};

} // namespace LYR
