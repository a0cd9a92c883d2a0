// Extension of the layer: the Khronos registry's table of OpenGL commands that wglGetProcAddress
// and eglGetProcAddress answer from (see system-services.md, OpenGL), for code that decides about
// contexts of its own the same way.
#pragma once

#include <w32/windef.h>

// What the registry says of one command. Versions are major * 10 + minor, 0 for none.
struct W32GLCOMMANDINFO {
    int desktopVersion;         // first desktop OpenGL version that has it
    int removedFromCoreVersion; // the version whose core profile removed it
    int esVersion;              // first OpenGL ES 2+ version that has it
    LPCSTR extensions;          // the extensions that add it, space-separated; static storage
};

extern "C" {
// Fills `info` for a command the registry knows. FALSE, with `info` untouched, for a name it does
// not know, a null name or a null `info`.
BOOL WINAPI w32GetGLCommandInfo(LPCSTR name, W32GLCOMMANDINFO* info);
}
