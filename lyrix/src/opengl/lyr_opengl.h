#pragma once

// The one OpenGL header set of lyrix and its consumers: the system's gl.h with glext.h, as Qt
// includes them. Never add <GLES2/gl2.h> beside it.

#include <GL/gl.h>
#include <GL/glext.h>

namespace LYR {

// An entry point as a resolver hands it out; cast to the command's own type to call it.
using GLFunctionPointer = void (*)();

} // namespace LYR
