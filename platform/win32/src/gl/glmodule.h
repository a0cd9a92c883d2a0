// The modules whose exports are partly the layer's own: "opengl32.dll" and "opengl32sw.dll" (WGL
// here, the 1.0/1.1 gl* commands from libGL.so.1) and "libEGL.dll"/"libEGLd.dll" (three EGL calls
// here, the rest from libEGL.so.1). The module loader hands these names to this file.
#pragma once

#include <w32/windef.h>

#include <string>

namespace w32::detail {

enum class GLModule { None, OpenGL, OpenGLSoftware, Egl };

// The module of a lower-case Windows name without ".dll"; None for any other name.
[[nodiscard]] GLModule glModuleNamed(const std::string& key);
// Opens the module's library (once for the process; it is never unloaded). False, with the last
// error set, when the library can not be opened.
[[nodiscard]] bool glModuleLoad(GLModule module);
// Whether the module is loaded: through LoadLibrary, or because its library is already in the
// process (linked in).
[[nodiscard]] bool glModuleLoaded(GLModule module);
// An export of a loaded module; null with ERROR_PROC_NOT_FOUND.
[[nodiscard]] FARPROC glModuleProc(GLModule module, const char* name);

// The opened OpenGL and EGL libraries (null when they can not be opened); each is opened at the
// first call that needs it.
[[nodiscard]] void* glLibrary();
[[nodiscard]] void* eglLibrary();

// Opens a library by soname from the dynamic linker's trusted folders only (the module loader's
// system-directory rule); null with the last error set. Defined by the module loader.
[[nodiscard]] void* openTrustedLibrary(const std::string& soname);

// For tests, before anything opened them: the sonames behind the OpenGL and EGL modules.
void glUseLibrariesForTest(const char* glSoname, const char* eglSoname);

} // namespace w32::detail
