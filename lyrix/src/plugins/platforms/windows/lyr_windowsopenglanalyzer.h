#pragma once

// The choice of the OpenGL implementation on Windows. So far: the blacklist resource it reads.

#include "corelib/lyr_export.h"

namespace LYR {

// Registers the compiled-in GPU driver blacklist (again, when the library did already); 1.
LYR_API int RegisterOpenGLBlacklistResource();

} // namespace LYR
