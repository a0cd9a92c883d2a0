#pragma once

// The rendering subsystem's process-wide state, built and freed by the library's load sequence.

#include "corelib/lyr_export.h"

namespace LYR {
class OpenGLShaderProgram;
}

namespace LYR::detail {

// The active shader's program when shading-language drawing is on, else null: what materials
// send their texture uniforms to. A direct call for the per-draw path.
[[nodiscard]] __attribute__((visibility("hidden"))) OpenGLShaderProgram* lyr_ActiveProgramForUniforms();

// The shader registry with the active-id stack.
LYR_API void lyr_LoadShaderRegistry();
LYR_API void lyr_UnloadShaderRegistry();
// The selection material's colours, flags, replacement and per-context programs. Unloading
// deletes the programs (OpenGL objects go only through a context of their group).
LYR_API void lyr_LoadSelectionMaterial();
LYR_API void lyr_UnloadSelectionMaterial();
// The pool of light numbers per context.
LYR_API void lyr_LoadLightPool();
LYR_API void lyr_UnloadLightPool();

} // namespace LYR::detail
