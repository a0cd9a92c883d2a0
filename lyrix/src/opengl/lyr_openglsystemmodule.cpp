// The system OpenGL module's exports, for the 1.0 and 1.1 backends. Kept apart from the OpenGL
// headers, which define APIENTRY differently from the Win32 layer.

#include "corelib/lyr_export.h"

#include <w32/libloader.h>

namespace LYR {
namespace detail {

LYR_API void* lyr_SystemOpenGLModule()
{
    // Only a module already loaded: this does not load it.
    return ::GetModuleHandleA("opengl32.dll");
}

LYR_API void (*lyr_SystemOpenGLProc(void* module, const char* name))()
{
    return reinterpret_cast<void (*)()>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

} // namespace detail
} // namespace LYR
